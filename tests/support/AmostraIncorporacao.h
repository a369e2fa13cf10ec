#pragma once
// The incorporation's tests on the sample fiscal year: the "mini" sample made
// once per test program, its first quarter exported once into an
// INCORP_DETALHADA.XML, and a fresh copy of the consolidated database for
// each test. Only for the test_*_amostra programs (they link the generator).
#include "common/Interacao.h"
#include "dm/BaseDados.h"
#include "export/GeraArquivo.h"
#include "BaseTeste.h"
#include "tools/exemplo/Exemplo.h"

#include <filesystem>
#include <string>

namespace kimb::teste {

struct AmostraIncorporacao {
    std::string raiz;       // folder of the sample
    std::string entidade;   // the entity's database
    std::string prefeitura; // the consolidated database (never written: tests use copies)
    std::string xml;        // the exported file of January to March
};

inline const AmostraIncorporacao& amostraIncorporacao() {
    static const AmostraIncorporacao a = [] {
        namespace fs = std::filesystem;
        AmostraIncorporacao r;
        r.raiz = pastaTemporaria() + "/amostra_incorporacao_" + std::to_string(::getpid());
        fs::remove_all(r.raiz);
        exemplo::OpcoesExemplo o;
        o.pasta = r.raiz;
        o.tamanho = exemplo::Tamanho::Mini;
        o.ano = 2024;
        o.script = pastaFontes() + "/schema/kimb.sql";
        const exemplo::BasesExemplo b = exemplo::geraExemplo(o);
        r.entidade = b.entidade;
        r.prefeitura = b.prefeitura;
        const std::string saida = r.raiz + "/INCORP_DETALHADA/";
        fs::create_directories(saida);
        InteracaoSilenciosa ui(true);
        TDM dm(ui, false);
        dm.conectaEm(r.entidade);
        exporta::GeradorArquivo(dm, ui).executa(3, saida);
        dm.Conexao.fecha();
        r.xml = saida + "INCORP_DETALHADA.XML";
        return r;
    }();
    return a;
}

// A copy of the consolidated database for test `nome`.
inline std::string copiaPrefeitura(const std::string& nome) {
    namespace fs = std::filesystem;
    const std::string destino = pastaTemporaria() + "/" + nome + ".fdb";
    fs::copy_file(amostraIncorporacao().prefeitura, destino, fs::copy_options::overwrite_existing);
    return destino;
}

} // namespace kimb::teste
