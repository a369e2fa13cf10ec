// The layers read one way: common -> config -> data -> exchange -> data module
// -> export / incorporation / report engines -> windows and programs.
// Checked on what the build links (no cycle between the project's libraries,
// no Qt Widgets under an engine library) and on what the sources include (no
// folder includes a folder of a layer above it, no cycle between folders, no
// Qt header in an engine).
#include "support/BaseTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using Grafo = std::map<std::string, std::set<std::string>>;

// A cycle of `g` as "a -> b -> a", or empty.
std::string ciclo(const Grafo& g) {
    std::map<std::string, int> estado; // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> caminho;
    std::string achado;
    std::function<bool(const std::string&)> visita = [&](const std::string& n) {
        estado[n] = 1;
        caminho.push_back(n);
        auto it = g.find(n);
        if (it != g.end())
            for (const auto& m : it->second) {
                if (estado[m] == 1) {
                    auto ini = std::find(caminho.begin(), caminho.end(), m);
                    for (auto p = ini; p != caminho.end(); ++p) achado += *p + " -> ";
                    achado += m;
                    return true;
                }
                if (estado[m] == 0 && visita(m)) return true;
            }
        caminho.pop_back();
        estado[n] = 2;
        return false;
    };
    for (const auto& [n, _] : g)
        if (estado[n] == 0 && visita(n)) return achado;
    return {};
}

// What the build links, as written by CMake at configure time.
Grafo ligacoes() {
    Grafo g;
    std::ifstream f(std::string(QUORVEL_BINARY_DIR) + "/camadas.txt");
    std::string linha;
    while (std::getline(f, linha)) {
        size_t p = linha.find(':');
        if (p == std::string::npos) continue;
        std::istringstream in(linha.substr(p + 1));
        std::string d;
        auto& deps = g[linha.substr(0, p)];
        while (in >> d) deps.insert(d);
    }
    return g;
}

// The incorporation engine keeps its parts in subfolders (execucao, etapas,
// conferencia...): they are one layer, the windows apart.
std::string grupo(const std::string& pasta) {
    const std::string raiz = "incorporation/";
    if (pasta.rfind(raiz, 0) == 0 && pasta != "incorporation/janelas") return "incorporation";
    return pasta;
}

// Layer of a source folder (relative to the source root); -1 for folders the
// check leaves alone (tests, benchmarks).
int camada(const std::string& pasta) {
    static const std::map<std::string, int> camadas = {
        {"common", 0}, {"config", 1},        {"data", 2},   {"exchange", 3},      {"dm", 4},
        {"export", 5}, {"incorporation", 5}, {"report", 5}, {"tools/exemplo", 5}, {"ui", 6},
        {"export/janelas", 6}, {"incorporation/janelas", 6}, {"report/janelas", 6}, {"app/janelas", 6},
        {"app", 7},    {"tools", 7},
    };
    auto it = camadas.find(pasta);
    return it == camadas.end() ? -1 : it->second;
}

} // namespace

TEST(Camadas, DetectaCiclo) {
    EXPECT_EQ(ciclo({{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}}), "a -> b -> c -> a");
    EXPECT_EQ(ciclo({{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}}), "");
}

TEST(Camadas, BibliotecasSemCicloEMotoresSemQtWidgets) {
    Grafo g = ligacoes();
    ASSERT_TRUE(g.count("kimb_data") && g.count("kimb_dm") && g.count("kimb_ui")) << "camadas.txt incompleto";
    Grafo projeto;
    for (const auto& [lib, deps] : g)
        for (const auto& d : deps)
            if (g.count(d)) projeto[lib].insert(d);
    EXPECT_EQ(ciclo(projeto), "");
    // everything an engine library reaches, transitively
    for (const auto& [lib, _] : g) {
        if (lib == "kimb_ui" || lib == "kimb_teste") continue;
        std::set<std::string> vistos;
        std::function<void(const std::string&)> alcanca = [&](const std::string& n) {
            if (!vistos.insert(n).second) return;
            if (g.count(n))
                for (const auto& d : g.at(n)) alcanca(d);
        };
        alcanca(lib);
        for (const char* qt : {"Qt6::Widgets", "Qt6::PrintSupport", "Qt6::Gui"})
            EXPECT_FALSE(vistos.count(qt)) << lib << " chega a " << qt;
    }
    EXPECT_FALSE(g["kimb_config"].count("kimb_data"));
}

TEST(Camadas, IncludesSoDescemDeCamada) {
    const fs::path raiz = kimb::teste::pastaFontes();
    const std::regex include(R"re(^\s*#\s*include\s*"([a-z_]+(?:/[a-z_]+)?)/[^"/]+")re");
    const std::regex qt(R"re(^\s*#\s*include\s*<Q)re");
    Grafo pastas;
    std::vector<std::string> erros;
    for (const auto& e : fs::recursive_directory_iterator(raiz)) {
        if (!e.is_regular_file()) continue;
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string pasta = grupo(fs::relative(e.path().parent_path(), raiz).generic_string());
        const int minha = camada(pasta);
        if (minha < 0) continue;
        std::ifstream f(e.path());
        std::string linha;
        while (std::getline(f, linha)) {
            std::smatch m;
            if (minha < 6 && std::regex_search(linha, qt))
                erros.push_back(pasta + ": " + e.path().filename().string() + " usa Qt");
            if (!std::regex_search(linha, m, include)) continue;
            const std::string alvo = grupo(m[1]);
            const int dela = camada(alvo);
            if (dela < 0 || alvo == pasta) continue;
            pastas[pasta].insert(alvo);
            if (dela > minha)
                erros.push_back(pasta + "/" + e.path().filename().string() + " inclui " + alvo + " (camada acima)");
        }
    }
    for (const auto& e : erros) ADD_FAILURE() << e;
    EXPECT_EQ(ciclo(pastas), "");
    EXPECT_TRUE(pastas.count("dm") && pastas["dm"].count("data"));
}
