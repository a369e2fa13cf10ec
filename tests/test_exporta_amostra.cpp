// The export run on the sample fiscal year (the "mini" entity database): every
// packet table against its statement run on its own, the month boundary, the
// earlier years' commitments, the lock dates, and the consistency check that
// stops the export on the inconsistent variant.
#include "dm/BaseDados.h"
#include "data/Consulta.h"
#include "exchange/Pacote.h"
#include "export/GeraArquivo.h"
#include "export/Inconsistencia.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"
#include "tools/exemplo/Exemplo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

constexpr int kAno = 2024;
constexpr int kMes = 3;

exemplo::BasesExemplo geraMini(const std::string& nome, bool inconsistente) {
    exemplo::OpcoesExemplo o;
    o.pasta = pastaTemporaria() + "/" + nome;
    fs::remove_all(o.pasta);
    o.tamanho = exemplo::Tamanho::Mini;
    o.ano = kAno;
    o.inconsistente = inconsistente;
    o.script = pastaFontes() + "/schema/kimb.sql";
    return exemplo::geraExemplo(o);
}

std::string le(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The sample is made once; the run for March is made once and its file loaded.
// The tests read the packet and the database; only the lock-date test runs
// the export again.
class ExportaAmostra : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bases_ = new exemplo::BasesExemplo(geraMini("exporta_amostra", false));
        ui_ = new InteracaoTeste;
        dm_ = new TDM(*ui_, false);
        dm_->conectaEm(bases_->entidade);
        pasta_ = new std::string(pastaTemporaria() + "/exporta_amostra_saida/");
        fs::remove_all(*pasta_);
        fs::create_directories(*pasta_);
        exporta::GeradorArquivo g(*dm_, *ui_);
        resultado_ = new exporta::ResultadoExportacao(g.executa(kMes, *pasta_));
        lido_ = new troca::Pacote;
        troca::carregaPacote(*lido_, arquivo());
    }
    static void TearDownTestSuite() {
        delete lido_;
        delete resultado_;
        delete pasta_;
        delete dm_;
        delete ui_;
        delete bases_;
    }
    void SetUp() override {
        if (!lido_) GTEST_FAIL() << "a exportação da amostra não foi feita";
    }

    static std::string arquivo() { return *pasta_ + troca::kNomeArquivoPacote; }
    static std::vector<Valor> parametros(const exporta::Passo& p, int mes) {
        std::vector<Valor> r;
        for (auto x : p.parametros) r.emplace_back(x == exporta::Parametro::Mes ? mes : kAno);
        return r;
    }
    static std::string trava(const char* coluna) {
        Valor v = dm_->Conexao.valor(std::string("SELECT ") + coluna + " FROM CADCLI");
        return v.nulo() ? "null" : v.comoTexto();
    }

    static exemplo::BasesExemplo* bases_;
    static InteracaoTeste* ui_;
    static TDM* dm_;
    static std::string* pasta_;
    static exporta::ResultadoExportacao* resultado_;
    static troca::Pacote* lido_;
};
exemplo::BasesExemplo* ExportaAmostra::bases_ = nullptr;
InteracaoTeste* ExportaAmostra::ui_ = nullptr;
TDM* ExportaAmostra::dm_ = nullptr;
std::string* ExportaAmostra::pasta_ = nullptr;
exporta::ResultadoExportacao* ExportaAmostra::resultado_ = nullptr;
troca::Pacote* ExportaAmostra::lido_ = nullptr;

} // namespace

// The run ends well and says so; the year is the sample's.
TEST_F(ExportaAmostra, ExecucaoConcluida) {
    EXPECT_EQ(exporta::leExercicio(*dm_), std::to_string(kAno));
    EXPECT_EQ(resultado_->fim, exporta::FimExportacao::Concluida);
    EXPECT_EQ(resultado_->passosExecutados, 59u);
    EXPECT_EQ(resultado_->dataTrava, "31/03/" + std::to_string(kAno));
    ASSERT_FALSE(ui_->mensagens.empty());
    EXPECT_EQ(ui_->mensagens.back().tipo, TipoMensagem::Aviso);
    EXPECT_EQ(ui_->mensagens.back().titulo, "Atenção");
    EXPECT_EQ(ui_->mensagens.back().texto, "XML Gerado com Sucesso!");
    EXPECT_TRUE(dm_->cdsPrincipalAux.vazio());
}

// Each of the 62 tables of the file holds exactly the rows of its step's
// statement run on its own (count and first column, in order); the three
// tables no step fills are described in the file and carry no rows.
TEST_F(ExportaAmostra, CadaTabelaTemAsLinhasDoSeuPasso) {
    std::map<std::string, const exporta::Passo*> porTabela;
    for (const auto& p : exporta::passos()) {
        EXPECT_TRUE(porTabela.emplace(p.tabela, &p).second) << p.tabela;
    }
    ASSERT_EQ(lido_->quantidadeTabelas(), 62u);
    const std::string xml = le(arquivo());
    std::set<std::string> semPasso;
    size_t linhas = 0, naoVazias = 0;
    for (size_t i = 0; i < lido_->quantidadeTabelas(); ++i) {
        const std::string nome = lido_->definicaoDe(i).tabela;
        const RecordSet& t = lido_->tabela(i);
        EXPECT_NE(xml.find("attrname=\"" + nome + "\""), std::string::npos) << nome;
        auto it = porTabela.find(nome);
        if (it == porTabela.end()) {
            semPasso.insert(nome);
            EXPECT_EQ(t.linhas(), 0u) << nome;
            EXPECT_EQ(xml.find("<ROW" + nome + " "), std::string::npos) << nome;
            continue;
        }
        const exporta::Passo& p = *it->second;
        RecordSet esperado;
        bd::abreConsulta(dm_->Conexao, esperado, p.sql, parametros(p, kMes));
        ASSERT_EQ(t.linhas(), esperado.linhas()) << p.numero << " " << nome;
        linhas += esperado.linhas();
        naoVazias += esperado.linhas() > 0;
        const std::string chave = esperado.campos()[0].nome;
        const int k = t.campo(chave);
        ASSERT_GE(k, 0) << nome << "." << chave;
        for (size_t l = 0; l < t.linhas(); ++l)
            ASSERT_EQ(t.valor(l, k).comoTexto(), esperado.valor(l, 0).comoTexto()) << nome << " linha " << l;
    }
    EXPECT_EQ(semPasso, (std::set<std::string>{"CONPLA", "ORDCAI", "EXTRA"}));
    EXPECT_EQ(resultado_->linhas, linhas);
    EXPECT_EQ(resultado_->tabelasCopiadas, naoVazias);
    // The sample is meant to feed the export: most tables carry rows by March.
    EXPECT_GE(naoVazias, 40u);
}

// Commitments of the earlier year travel with those of January to March.
TEST_F(ExportaAmostra, EmpenhosDoAnoAnteriorVao) {
    const RecordSet& d = lido_->tabela("DESPES");
    const int k = d.campo("DATAE");
    size_t anteriores = 0, doAno = 0;
    for (size_t l = 0; l < d.linhas(); ++l) {
        int a, m, dia;
        d.valor(l, k).comoData().paraAMD(a, m, dia);
        anteriores += a < kAno;
        doAno += a == kAno;
    }
    EXPECT_GT(anteriores, 0u);
    EXPECT_GT(doAno, 0u);
    EXPECT_EQ(static_cast<int64_t>(anteriores),
              dm_->Conexao.valor("SELECT COUNT(*) FROM DESPES A INNER JOIN DESDIS B ON B.FICHA = A.FICHA "
                                 "INNER JOIN TABUNIDADE C ON C.CODLO = B.CODLO WHERE EXTRACT(YEAR FROM A.DATAE) < ?",
                                 {kAno})
                  .comoInteiro());
}

// Nothing dated after March in the tables the month filters, although the
// database holds such rows.
TEST_F(ExportaAmostra, NadaDepoisDeMarco) {
    struct Caso { const char *tabela, *coluna; bool soDoAno; };
    const Caso casos[] = {
        {"CONTRATOS", "DTASSI", false},
        {"DESPES", "DATAE", true},
        {"ORDPAG", "DATAE", false},
        {"CONDIA_TCE", "DATAE", false},
    };
    const Data fimMarco = Data::deAMD(kAno, 3, 31);
    for (const Caso& c : casos) {
        EXPECT_GT(dm_->Conexao
                      .valor(std::string("SELECT COUNT(*) FROM ") + c.tabela + " WHERE CAST(" + c.coluna +
                                 " AS DATE) > ?",
                             {Valor(fimMarco)})
                      .comoInteiro(),
                  0)
            << c.tabela << ": a amostra não tem linhas depois de março";
        const RecordSet& t = lido_->tabela(c.tabela);
        const int k = t.campo(c.coluna);
        ASSERT_GE(k, 0) << c.tabela;
        size_t doAno = 0;
        for (size_t l = 0; l < t.linhas(); ++l) {
            const Data d = t.valor(l, k).comoData();
            int a, m, dia;
            d.paraAMD(a, m, dia);
            if (c.soDoAno && a != kAno) continue;
            ++doAno;
            EXPECT_LE(d, fimMarco) << c.tabela << "." << c.coluna << " " << t.valor(l, k).comoTexto();
        }
        EXPECT_GT(doAno, 0u) << c.tabela;
    }
}

// The run closes the period up to 31 March of the year; a later run for
// February does not move the lock dates back.
TEST_F(ExportaAmostra, TravasFechamMarcoENaoRecuam) {
    const std::string marco = "31/03/" + std::to_string(kAno);
    EXPECT_EQ(trava("TRAVA"), marco);
    EXPECT_EQ(trava("TRAVADIARIO"), marco);
    exporta::GeradorArquivo g(*dm_, *ui_);
    auto r = g.executa(2, *pasta_);
    EXPECT_EQ(r.fim, exporta::FimExportacao::Concluida);
    EXPECT_EQ(trava("TRAVA"), marco);
    EXPECT_EQ(trava("TRAVADIARIO"), marco);
}

// The sample passes the pre-export check; its inconsistent variant does not.
TEST_F(ExportaAmostra, VarianteInconsistenteFalhaNaVerificacao) {
    EXPECT_TRUE(exporta::verifica_inconsistencia(*dm_, kMes).empty());

    const exemplo::BasesExemplo ruim = geraMini("exporta_amostra_inconsistente", true);
    InteracaoTeste ui;
    TDM dm(ui, false);
    dm.conectaEm(ruim.entidade);
    const auto linhas = exporta::verifica_inconsistencia(dm, kMes);
    EXPECT_FALSE(linhas.empty());
}
