// The user manual (docs/manual.md) names its pictures; every one must exist
// in docs/, where the window tests put them (scripts/telas).
#include "support/BaseTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

TEST(Manual, CadaFiguraCitadaExiste) {
    const std::string docs = kimb::teste::pastaFontes() + "/docs/";
    std::ifstream f(docs + "manual.md");
    ASSERT_TRUE(f) << "docs/manual.md";
    std::stringstream s;
    s << f.rdbuf();
    const std::string texto = s.str();
    const std::regex figura(R"(!\[[^\]]*\]\(([^)\s]+)\))");
    size_t figuras = 0;
    for (auto it = std::sregex_iterator(texto.begin(), texto.end(), figura); it != std::sregex_iterator(); ++it) {
        ++figuras;
        const std::string arquivo = (*it)[1];
        EXPECT_TRUE(std::filesystem::is_regular_file(docs + arquivo)) << "figura citada no manual e ausente: " << arquivo;
    }
    EXPECT_GT(figuras, 0u) << "o manual não cita nenhuma figura";
}
