// Two entities of two databases (the `medio` sample: suppliers with repeated
// names and tax numbers, entities whose row keys and account numbers collide)
// consolidated into one database: every incorporated commitment and payment
// order points at the supplier the file names (by tax number or name); the
// second entity's incorporation and disincorporation leave the first
// entity's rows unchanged in every column.
#include "common/Texto.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Transacao.h"
#include "incorporation/Incorpora.h"
#include "support/AmostraIncorporacao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

struct Amostra {
    exemplo::BasesExemplo bases;
    std::string xml; // the first quarter
};

// Builds one medium-size sample under a temporary folder and exports its detailed incorporation
// file from the sample's entity database. The folder name joins `nome` with the process id, so two
// test processes running at once never clear each other's folder. Any folder left by an earlier
// run is removed first.
Amostra gera(const std::string& nome, uint64_t semente, int entidade, const std::string& nomeEntidade) {
    Amostra a;
    const std::string raiz = pastaTemporaria() + "/consolidacao_" + nome + "_" + std::to_string(::getpid());
    fs::remove_all(raiz);
    exemplo::OpcoesExemplo o;
    o.pasta = raiz;
    o.tamanho = exemplo::Tamanho::Medio;
    o.semente = semente;
    o.entidade = entidade;
    o.nomeEntidade = nomeEntidade;
    o.script = pastaFontes() + "/schema/kimb.sql";
    // The generator creates every database the sample needs from the schema script. It fills them
    // using the given seed, entity code and entity name.
    a.bases = exemplo::geraExemplo(o);
    const std::string saida = raiz + "/INCORP_DETALHADA/";
    fs::create_directories(saida);
    InteracaoSilenciosa ui(true);
    // The exporter needs a data module connected to the entity database. Its connection is closed
    // before returning, so it does not outlive this function.
    TDM dm(ui, false);
    dm.conectaEm(a.bases.entidade);
    exporta::GeradorArquivo(dm, ui).executa(3, saida);
    dm.Conexao.fecha();
    // The exporter writes INCORP_DETALHADA.XML into the output folder, so the path is built from
    // that same folder.
    a.xml = saida + "INCORP_DETALHADA.XML";
    return a;
}

// Only the database path is set. Every other connection parameter keeps its default.
bd::Conexao conecta(const std::string& banco) {
    bd::ParametrosConexao p;
    p.banco = banco;
    return bd::Conexao(p);
}

// When some incorporation step has no routine, QUORVEL_ETAPAS='*' is added to the command's
// environment; otherwise nothing is added. The trailing space keeps it apart from the next
// assignment.
std::string etapas() {
    return incorp::passosSemRotina(incorp::passosIncorporacao()).empty() ? "" : "QUORVEL_ETAPAS='*' ";
}
// This environment prefix goes on every CLI run: one program folder shared by all runs, plus the
// steps setting.
std::string ambiente() { return "QUORVEL_PASTA_PROGRAMA=" + pastaTemporaria() + "/consolidacao_programa/ " + etapas(); }

// Relations for every allocation `relacionar` leaves without a target: new
// allocations numbered from `base` (extra revenue from `baseExtra`).
std::string relacoesNovas(const std::string& banco, const std::string& xml, int entidade, int base, int baseExtra) {
    // The `relacionar` output is read as semicolon-separated lines, and stderr is discarded. Only
    // lines with at least four fields whose fourth field is "sem" become relations.
    const Saida s = roda("tools/quorvel-cli", "--base " + banco + " relacionar --arquivo " + xml + " --entidade " +
                                                  std::to_string(entidade) + " --criar-entidade 2>/dev/null",
                         ambiente());
    std::stringstream in(s.texto), out;
    out << "classe;ficha_origem;ficha_destino\n";
    std::string linha;
    int n = 0;
    while (std::getline(in, linha)) {
        std::vector<std::string> c;
        std::stringstream l(linha);
        for (std::string x; std::getline(l, x, ';');) c.push_back(x);
        if (c.size() < 4 || c[3] != "sem") continue;
        // One counter serves both classes, so every new allocation in the file gets its own
        // offset. With base 5000 and baseExtra 7900, the lines despesa, receita-extra, despesa
        // give 5001, 7902 and 5003.
        ++n;
        out << c[0] << ';' << c[1] << ';' << (c[0] == "receita-extra" ? baseExtra : base) + n << '\n';
    }
    // The file name carries the entity, so the two entities' relations do not overwrite each other
    // within one run.
    const std::string arquivo = pastaTemporaria() + "/consolidacao_relacoes_" + std::to_string(entidade) + ".csv";
    std::ofstream(arquivo) << out.str();
    return arquivo;
}

// Incorporation and disincorporation both use the same period, so the second run undoes exactly
// what the first wrote.
std::string periodo() { return " --de 01/01/2024 --ate 31/03/2024"; }

// Who a supplier is: tax number and name, trimmed, the name in capitals.
std::pair<std::string, std::string> quem(const bd::Comando& q, size_t insmf, size_t nome) {
    // Trimming both fields and putting the name in Win1252 capitals makes the comparison ignore
    // case and surrounding spaces.
    return {aparar(q.texto(insmf)), maiusculasWin1252(aparar(q.texto(nome)))};
}

// Incorporated rows of source entity `origem` whose supplier is neither the
// file's tax number nor its name: "TABELA chave: arquivo -> base".
std::vector<std::string> fornecedoresTrocados(const std::string& prefeitura, const std::string& entidade, int origem) {
    // Each table pairs a query on the source database, keyed by the row's own key, with a query on
    // the consolidated database keyed by the provenance column. Both queries are filtered by the
    // source entity's code.
    struct Tabela {
        const char* nome;
        const char* daEntidade; // key, tax number, name of the source's rows
        const char* daBase;     // the same of the incorporated rows (by provenance key)
    };
    const Tabela tabelas[] = {
        {"DESPES",
         "SELECT D.PKEMP, F.INSMF, F.NOME FROM DESPES D JOIN DESDIS S ON S.FICHA = D.FICHA JOIN DESFOR F ON F.CODIF = D.CODIF "
         "WHERE S.EMPRESA = ?",
         "SELECT D.PKEMP_UG, F.INSMF, F.NOME FROM DESPES D JOIN DESFOR F ON F.CODIF = D.CODIF WHERE D.EMPRESA_UG = ?"},
        {"ORDPAG",
         "SELECT O.ORDPG, F.INSMF, F.NOME FROM ORDPAG O JOIN DESFOR F ON F.CODIF = O.CODIF WHERE O.EMPRESA = ?",
         "SELECT O.ORDPG_UG, F.INSMF, F.NOME FROM ORDPAG O JOIN DESFOR F ON F.CODIF = O.CODIF WHERE O.EMPRESA_UG = ?"},
    };
    std::vector<std::string> r;
    bd::Conexao e = conecta(entidade), p = conecta(prefeitura);
    // Each database is read through its own snapshot transaction.
    bd::Transacao te(e, bd::ModoTransacao::LeituraInstantanea), tp(p, bd::ModoTransacao::LeituraInstantanea);
    for (const Tabela& t : tabelas) {
        // Maps each source row key to the supplier the file gives it.
        std::map<int64_t, std::pair<std::string, std::string>> doArquivo;
        bd::Comando qe(te, t.daEntidade);
        qe.abre({Valor(int64_t{origem})});
        while (qe.proxima()) doArquivo[qe.inteiro(0)] = quem(qe, 1, 2);
        bd::Comando qp(tp, t.daBase);
        qp.abre({Valor(int64_t{origem})});
        size_t vistas = 0;
        while (qp.proxima()) {
            ++vistas;
            const auto it = doArquivo.find(qp.inteiro(0));
            // Consolidated rows with no source counterpart are not compared.
            if (it == doArquivo.end()) continue;
            const auto base = quem(qp, 1, 2);
            // A row is reported only when both the tax number and the name differ. A supplier with
            // the same tax number but a different name still counts as the file's supplier.
            if (base.first != it->second.first && base.second != it->second.second)
                r.push_back(std::string(t.nome) + " " + std::to_string(qp.inteiro(0)) + ": " + it->second.second + " -> " +
                            base.second);
        }
        // `vistas` counts every consolidated row, matched or not. It guards against an empty query
        // passing with nothing checked.
        EXPECT_GT(vistas, 0u) << t.nome;
    }
    return r;
}

// Every column of the rows of target entity `alvo` in the tables a run
// writes, one text line per row, sorted.
std::vector<std::string> linhasDaEntidade(const std::string& banco, int alvo) {
    // Each query starts with its table name, so equal column values in different tables stay
    // distinct lines. Tables without an entity column reach it through DESDIS, DESPES or RECDIS,
    // and CONDIA_TCE is filtered by UG.
    const char* const consultas[] = {
        "SELECT 'DESDIS', A.* FROM DESDIS A WHERE A.EMPRESA = ?",
        "SELECT 'RECDIS', A.* FROM RECDIS A WHERE A.EMPRESA = ?",
        "SELECT 'DESPES', A.* FROM DESPES A JOIN DESDIS B ON B.FICHA = A.FICHA WHERE B.EMPRESA = ?",
        "SELECT 'DESSUB', A.* FROM DESSUB A JOIN DESPES C ON C.PKEMP = A.PKEMP JOIN DESDIS B ON B.FICHA = C.FICHA "
        "WHERE B.EMPRESA = ?",
        "SELECT 'VIEWLIQ', A.* FROM VIEWLIQ A JOIN DESPES C ON C.PKEMP = A.PKEMP JOIN DESDIS B ON B.FICHA = C.FICHA "
        "WHERE B.EMPRESA = ?",
        "SELECT 'ORDPAG', A.* FROM ORDPAG A WHERE A.EMPRESA = ?",
        "SELECT 'RECEIT', A.* FROM RECEIT A JOIN RECDIS B ON B.FICHA = A.FICHA WHERE B.EMPRESA = ?",
        "SELECT 'DESALD', A.* FROM DESALD A JOIN DESDIS B ON B.FICHA = A.FICHA WHERE B.EMPRESA = ?",
        "SELECT 'CONDIA_TCE', A.* FROM CONDIA_TCE A WHERE A.UG = ?",
    };
    std::vector<std::string> r;
    bd::Conexao c = conecta(banco);
    bd::Transacao t(c, bd::ModoTransacao::LeituraInstantanea);
    for (const char* sql : consultas) {
        bd::Comando q(t, sql);
        q.abre({Valor(int64_t{alvo})});
        while (q.proxima()) {
            std::string l;
            // A NULL becomes "<null>" and every column ends in "|". This keeps an empty text apart
            // from a NULL, and keeps column boundaries visible.
            for (size_t i = 0; i < q.quantidadeColunas(); ++i) l += (q.nulo(i) ? std::string("<null>") : q.texto(i)) + "|";
            r.push_back(l);
        }
    }
    // Sorting is required, because `diferencas` runs set_symmetric_difference, which needs sorted
    // ranges.
    std::sort(r.begin(), r.end());
    return r;
}

// Returns an empty string when both lists are equal. Otherwise it gives the count of differing
// lines and the first five of them, each cut to 300 characters. Duplicates count by multiplicity:
// a line present twice in one list and once in the other is one difference.
std::string diferencas(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> so;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(so));
    std::string t = std::to_string(so.size()) + " linhas diferentes";
    for (size_t i = 0; i < so.size() && i < 5; ++i) t += "\n" + so[i].substr(0, 300);
    return so.empty() ? "" : t;
}

} // namespace

TEST(ConsolidacaoEntidades, FornecedoresDoArquivoEEntidadesQueNaoSeMisturam) {
    const Amostra a = gera("camara", 1, exemplo::kCamara, "");
    const Amostra b = gera("fundo", 2, 4, "FUNDO MUNICIPAL DE SAÚDE");
    const std::string banco = pastaTemporaria() + "/consolidacao_entidades.fdb";
    // The consolidated database starts as a copy of the first sample's prefeitura database.
    // Overwriting replaces a copy left by an earlier run.
    fs::copy_file(a.bases.prefeitura, banco, fs::copy_options::overwrite_existing);

    // The council's new allocations are numbered from 5001 and the fund's from 5501, with extra
    // revenue from 7901 and 7951. The ranges stay apart while the council's unmatched lines number
    // fewer than 500 for allocations and fewer than 50 for extra revenue.
    const std::string relA = relacoesNovas(banco, a.xml, exemplo::kCamara, 5000, 7900);
    Saida s = roda("tools/quorvel-cli", "--base " + banco + " incorporar --arquivo " + a.xml + " --entidade 1" + periodo() +
                                            " --relacao " + relA,
                   ambiente());
    ASSERT_EQ(s.rc, 0) << s.texto;
    const int alvoA = exemplo::kCamaraNaPrefeitura;
    // This snapshot of the council's rows, taken right after its own incorporation, is the
    // baseline for every later comparison. It must not be empty, or those comparisons would prove
    // nothing.
    const auto camara = linhasDaEntidade(banco, alvoA);
    ASSERT_FALSE(camara.empty());

    const std::string relB = relacoesNovas(banco, b.xml, 4, 5500, 7950);
    const std::string incorporaB =
        "--base " + banco + " incorporar --arquivo " + b.xml + " --entidade 4" + periodo() + " --relacao " + relB;
    s = roda("tools/quorvel-cli", incorporaB, ambiente());
    ASSERT_EQ(s.rc, 0) << s.texto;
    // The fund's code in the consolidated database is looked up by its source code. It must differ
    // from the council's, or `linhasDaEntidade` would mix both entities' rows.
    const int alvoB = static_cast<int>(conecta(banco).valor("SELECT EMPRESA FROM TABEMPRESA WHERE EMPRESA_UG = 4").comoInteiro());
    ASSERT_NE(alvoB, alvoA);

    // Every commitment and order points at the file's supplier, for both entities.
    EXPECT_EQ(fornecedoresTrocados(banco, a.bases.entidade, exemplo::kCamara), std::vector<std::string>{});
    EXPECT_EQ(fornecedoresTrocados(banco, b.bases.entidade, 4), std::vector<std::string>{});
    // The other entity's rows are untouched by the second's incorporation and disincorporation.
    EXPECT_EQ(diferencas(camara, linhasDaEntidade(banco, alvoA)), "");
    // Removing the fund's period must leave the council's baseline rows unchanged.
    s = roda("tools/quorvel-cli", "--base " + banco + " desincorporar --arquivo " + b.xml + " --entidade 4" + periodo() + " --sim",
             ambiente());
    ASSERT_EQ(s.rc, 0) << s.texto;
    EXPECT_EQ(diferencas(camara, linhasDaEntidade(banco, alvoA)), "");
    // Running the same command and relation file again after the removal checks that a second
    // incorporation also leaves the council alone and links the right suppliers.
    s = roda("tools/quorvel-cli", incorporaB, ambiente());
    ASSERT_EQ(s.rc, 0) << s.texto;
    EXPECT_EQ(diferencas(camara, linhasDaEntidade(banco, alvoA)), "");
    EXPECT_EQ(fornecedoresTrocados(banco, b.bases.entidade, 4), std::vector<std::string>{});
}
