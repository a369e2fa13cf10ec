// The export run: the 59 steps into the exchange packet, the file, the lock
// dates, cancellation and failures, on real databases.
#include "common/Texto.h"
#include "config/Caminhos.h"
#include "data/Comando.h"
#include "dm/BaseDados.h"
#include "data/Consulta.h"
#include "data/Transacao.h"
#include "exchange/Pacote.h"
#include "export/GeraArquivo.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

// The person of the tests, who may ask to cancel once a given status text
// has been shown, and who keeps every bar movement.
class Pessoa : public InteracaoTeste {
public:
    std::string cancelaApos; // status text after which Cancel is pressed
    std::function<void(const std::string&)> aoMostrar; // what happens elsewhere when a status text shows
    struct Barra { long atual, total; int barra; };
    std::vector<Barra> barras;
    void status(const std::string& t) override {
        InteracaoTeste::status(t);
        if (!cancelaApos.empty() && t == cancelaApos) cancelar = true;
        if (aoMostrar) aoMostrar(t);
    }
    void progresso(long atual, long total, int barra) override { barras.push_back({atual, total, barra}); }
};

std::string le(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// An entity's database of 2024 (a leap year) with a few rows around the month
// boundaries: commitments of December 2023, January, 31 March late in the
// day and 1 April; contracts of February and April; payment orders issued in
// March and April...
const char* const kLinhas[] = {
    "UPDATE TABEMPRESA SET TIPO = 2 WHERE EMPRESA = 1",
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, MOSTRA_WEB) VALUES (9, 'PREFEITURA', 1, 'S')",
    "INSERT INTO TABEMPRESA (EMPRESA, NOME, TIPO, MOSTRA_WEB) VALUES (2, 'CAMARA', 2, 'S')",
    "INSERT INTO TABFUNCAO (FUNCAO, NOME) VALUES ('01', 'Legislativa')",
    "INSERT INTO TABFUNCAO (FUNCAO, NOME) VALUES ('04', 'Administração & \"Gestão\"')",
    "INSERT INTO EVENTOGRUPO (EVGRUPO, EVGRUPONOME) VALUES ('001', 'Grupo')",
    "INSERT INTO TABCATEGORIA (CATEGORIA, NOME, VALIDO) VALUES ('3', 'Correntes', 'S')",
    "INSERT INTO TABCATEGORIA (CATEGORIA, NOME, VALIDO) VALUES ('9', 'Antiga', 'N')",
    "INSERT INTO TABPODER (PODER, NOME) VALUES ('01', 'Legislativo')",
    "INSERT INTO TABORGAO (PODER, ORGAO, NOME) VALUES ('01', '001', 'Câmara')",
    "INSERT INTO TABUNIDADE (PODER, ORGAO, UNIDADE, NOME) VALUES ('01', '001', '01', 'Secretaria')",
    "INSERT INTO DESFOR (CODIF, NOME) VALUES (1, 'Fornecedor')",
    "INSERT INTO DESDIS (FICHA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EXTRA, EMPRESA, BALCO) "
    "VALUES (1, '01', '001', '01', '001', '000', 'N', 1, '331390')",
    "INSERT INTO CONTRATOS (CODIGO, TIPOCO, VIGENI, VIGENF, DTASSI) VALUES ('C1', '01', '2024-01-01', '2024-12-31', '2024-02-01')",
    "INSERT INTO CONTRATOS (CODIGO, TIPOCO, VIGENI, VIGENF, DTASSI) VALUES ('C2', '01', '2024-01-01', '2024-12-31', '2024-04-01')",
    "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO, FICHA) "
    "VALUES (1, 1, 'OR', '2024-01-15', 1, '001', '000', 1)",
    "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO, FICHA) "
    "VALUES (2, 2, 'OR', '2024-03-31 23:59:59', 1, '001', '000', 1)",
    "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO, FICHA) "
    "VALUES (3, 3, 'OR', '2024-04-01', 1, '001', '000', 1)",
    "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO, FICHA) "
    "VALUES (4, 4, 'OR', '2023-12-20', 1, '001', '000', 1)",
    "INSERT INTO DESPESITEM (PKEMP, ITEM) VALUES (1, 1)",
    "INSERT INTO DESPESITEM (PKEMP, ITEM) VALUES (3, 1)",
    "INSERT INTO DESPESITEM (PKEMP, ITEM) VALUES (4, 1)",
    "INSERT INTO VIEWLIQ (PKEMP, NUMSUB, DATAE) VALUES (1, 1, '2024-02-10')",
    "INSERT INTO VIEWLIQ (PKEMP, NUMSUB, DATAE) VALUES (3, 1, '2024-04-05')",
    "INSERT INTO VIEWLIQ (PKEMP, NUMSUB, DATAE) VALUES (4, 1, '2023-12-21')",
    "INSERT INTO DESSUB (PKEMP, NUMSUB, NUMLIQ, PARCELA, DATAE) VALUES (1, 1, 1, 1, '2024-03-01')",
    "INSERT INTO DESSUB (PKEMP, NUMSUB, NUMLIQ, PARCELA, DATAE) VALUES (3, 1, 1, 1, '2024-04-10')",
    "INSERT INTO DESSUB (PKEMP, NUMSUB, NUMLIQ, PARCELA, DATAE) VALUES (4, 1, 1, 1, '2023-12-22')",
    "INSERT INTO ORDPAG (ORDPG, CODIF, DATAE, DTPAG) VALUES (1, 1, '2024-03-15', '2024-03-15')",
    "INSERT INTO ORDPAG (ORDPG, CODIF, DATAE, DTPAG) VALUES (2, 1, '2024-04-02', '2024-04-02')",
    "INSERT INTO SUBORD (PKEMP, NUMSUB, ORDPG) VALUES (1, 1, 1)",
};

struct Exporta : ::testing::Test {
    Pessoa ui;
    std::unique_ptr<TDM> dm;
    std::string pasta;

    void SetUp() override {
        const std::string nome = std::string("exporta_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(criaBaseTeste(nome, 2, 2024));
        for (const char* s : kLinhas) dm->Conexao.executa(s);
        pasta = pastaTemporaria() + "/" + nome + "/";
        fs::remove_all(pasta);
        fs::create_directories(pasta);
    }
    void TearDown() override {}

    std::string arquivo() const { return pasta + troca::kNomeArquivoPacote; }
    Valor trava(const char* coluna) { return dm->Conexao.valor(std::string("SELECT ") + coluna + " FROM CADCLI"); }
    void defineTravas(Valor trava, Valor diario) {
        dm->Conexao.executa("UPDATE CADCLI SET TRAVA = ?, TRAVADIARIO = ?", {trava, diario});
    }
    static std::string dma(const Valor& v) { return v.nulo() ? "null" : v.comoTexto(); }

    // Values of the first column of `tabela` in the packet, in order.
    static std::vector<std::string> chaves(const troca::Pacote& p, const char* tabela, const char* campo) {
        const RecordSet& t = p.tabela(tabela);
        std::vector<std::string> r;
        for (size_t i = 0; i < t.linhasArmazenadas(); ++i) r.push_back(t.valor(i, t.campo(campo)).comoTexto());
        return r;
    }
};

} // namespace

TEST_F(Exporta, PassosSaoOsCinquentaENove) {
    const auto& l = exporta::passos();
    ASSERT_EQ(l.size(), 59u);
    for (size_t i = 0; i < l.size(); ++i) {
        EXPECT_EQ(l[i].numero, static_cast<int>(i + 1));
        EXPECT_NE(troca::definicao(l[i].tabela), nullptr) << l[i].tabela;
        EXPECT_EQ(troca::definicao(l[i].tabela)->recordSet, l[i].recordSet);
        size_t interrogacoes = 0;
        for (const char* c = l[i].sql; *c; ++c) interrogacoes += *c == '?';
        EXPECT_EQ(interrogacoes, l[i].parametros.size()) << l[i].numero;
    }
    EXPECT_EQ(l[42].sql, std::string("SELECT A.*, B.EMPRESA, B.BALCO, B.RPROC AS PROCESSADO, C.CODLO, C.NOME AS "
                                     "NOMECODLO FROM DESPES A INNER JOIN DESDIS B ON B.FICHA = A.FICHA INNER JOIN "
                                     "TABUNIDADE C ON C.CODLO = B.CODLO WHERE  ((EXTRACT(MONTH FROM A.DATAE) <= ? AND "
                                     "EXTRACT(YEAR FROM A.DATAE) = ?)        OR ( EXTRACT(YEAR FROM A.DATAE) < ?)) "
                                     "ORDER BY A.DATAE, A.PKEMP"));
    using P = exporta::Parametro;
    EXPECT_EQ(l[42].parametros, (std::vector<P>{P::Mes, P::Ano, P::Ano}));
    EXPECT_EQ(exporta::sqlContagem(l[15]), "SELECT COUNT(*) FROM CONTRATOS WHERE EXTRACT(MONTH FROM DTASSI) <= ?");
    EXPECT_EQ(exporta::sqlContagem(l[35]).rfind("SELECT COUNT(*) FROM (SELECT DISTINCT A.*, B.NOME FROM DESDIS", 0), 0u);
}

// Month 03: every packet table holds exactly the rows of its step's statement,
// in its order; the file loads back to the same rows; the lock dates close
// 31/03/2024.
TEST_F(Exporta, MarcoLevaOsMesesUmATresEOsAnosAnteriores) {
    exporta::GeradorArquivo g(*dm, ui);
    auto r = g.executa(3, pasta);
    EXPECT_EQ(r.fim, exporta::FimExportacao::Concluida);
    EXPECT_EQ(r.passosExecutados, 59u);
    EXPECT_EQ(r.dataTrava, "31/03/2024");
    ASSERT_TRUE(fs::exists(arquivo()));
    EXPECT_TRUE(dm->cdsPrincipalAux.vazio()); // emptied after the save
    ASSERT_FALSE(ui.mensagens.empty());
    EXPECT_EQ(ui.mensagens.back().tipo, TipoMensagem::Aviso);
    EXPECT_EQ(ui.mensagens.back().titulo, "Atenção");
    EXPECT_EQ(ui.mensagens.back().texto, "XML Gerado com Sucesso!");

    troca::Pacote lido;
    troca::carregaPacote(lido, arquivo());
    size_t naoVazias = 0, linhas = 0;
    for (const auto& p : exporta::passos()) {
        RecordSet esperado;
        std::vector<Valor> params;
        for (auto x : p.parametros) params.emplace_back(x == exporta::Parametro::Mes ? 3 : 2024);
        bd::abreConsulta(dm->Conexao, esperado, p.sql, params);
        const RecordSet& t = lido.tabela(p.tabela);
        ASSERT_EQ(t.linhas(), esperado.linhas()) << p.numero << " " << p.tabela;
        naoVazias += esperado.linhas() > 0;
        linhas += esperado.linhas();
        // The first column of the statement is the table's key in every step.
        const std::string chave = esperado.campos()[0].nome;
        int k = t.campo(chave);
        for (size_t i = 0; i < t.linhas(); ++i)
            EXPECT_EQ(t.valor(i, k).comoTexto(), esperado.valor(i, 0).comoTexto()) << p.tabela << " " << i;
    }
    EXPECT_EQ(r.tabelasCopiadas, naoVazias);
    EXPECT_EQ(r.linhas, linhas);

    // The rows the month decides, spelled out.
    EXPECT_EQ(chaves(lido, "TABEMPRESA", "EMPRESA"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(chaves(lido, "CONTRATOS", "CODIGO"), (std::vector<std::string>{"C1"}));
    EXPECT_EQ(chaves(lido, "DESPES", "PKEMP"), (std::vector<std::string>{"4", "1", "2"}));
    EXPECT_EQ(chaves(lido, "DESPESITEM", "PKEMP"), (std::vector<std::string>{"4", "1"}));
    EXPECT_EQ(chaves(lido, "VIEWLIQ", "PKEMP"), (std::vector<std::string>{"4", "1"}));
    EXPECT_EQ(chaves(lido, "DESSUB", "PKEMP"), (std::vector<std::string>{"4", "1"}));
    EXPECT_EQ(chaves(lido, "ORDPAG", "ORDPG"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(chaves(lido, "SUBORD", "ORDPG"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(chaves(lido, "TABCATEGORIA", "CATEGORIA"), (std::vector<std::string>{"3"}));
    // Columns joined in by the statement travel with the row.
    const RecordSet& despes = lido.tabela("DESPES");
    EXPECT_EQ(despes.valor(0, despes.campo("EMPRESA")).comoInteiro(), 1);
    EXPECT_EQ(despes.valor(0, despes.campo("NOMECODLO")).comoTexto(), "Secretaria");
    EXPECT_EQ(despes.valor(0, despes.campo("CODLO")).comoTexto(), "0100101");
    EXPECT_EQ(lido.tabela("TABFUNCAO").valor(1, 1).comoTexto(), utf8ParaWin1252("Administração & \"Gestão\""));

    // An empty table is described but carries no rows; so are the three the
    // export never fills.
    const std::string xml = le(arquivo());
    for (const char* vazia : {"RESERVA", "CONPLA", "ORDCAI", "EXTRA"}) {
        EXPECT_NE(xml.find(std::string("attrname=\"") + vazia + "\""), std::string::npos) << vazia;
        EXPECT_EQ(xml.find(std::string("<ROW") + vazia), std::string::npos) << vazia;
    }

    // Overall bar: 56 parts, one per table copied; both bars at rest at the end.
    ASSERT_FALSE(ui.barras.empty());
    EXPECT_EQ(ui.barras.front().barra, 0);
    EXPECT_EQ(ui.barras.front().total, 56);
    long geral = 0;
    for (const auto& b : ui.barras)
        if (b.barra == 0 && b.total == 56) geral = std::max(geral, b.atual);
    EXPECT_EQ(geral, static_cast<long>(naoVazias));
    EXPECT_EQ(ui.estados.back(), "...");

    EXPECT_EQ(dma(trava("TRAVA")), "31/03/2024");
    EXPECT_EQ(dma(trava("TRAVADIARIO")), "31/03/2024");
}

// The lock dates move only forward; December closes 31/12 and February of a
// leap year 29/02.
TEST_F(Exporta, TravasAvancamSoParaFrente) {
    struct Caso { int mes; Valor trava, diario; const char *travaDepois, *diarioDepois; };
    const Caso casos[] = {
        {12, Valor(), Valor(), "31/12/2024", "31/12/2024"},
        {2, Valor(Data::deAMD(2024, 1, 31)), Valor(), "29/02/2024", "29/02/2024"},
        {3, Valor(Data::deAMD(2024, 6, 30)), Valor(Data::deAMD(2024, 2, 29)), "30/06/2024", "31/03/2024"},
        {3, Valor(Data::deAMD(2024, 3, 31)), Valor(Data::deAMD(2024, 12, 31)), "31/03/2024", "31/12/2024"},
    };
    exporta::GeradorArquivo g(*dm, ui);
    for (const Caso& c : casos) {
        defineTravas(c.trava, c.diario);
        EXPECT_EQ(g.executa(c.mes, pasta).fim, exporta::FimExportacao::Concluida);
        EXPECT_EQ(dma(trava("TRAVA")), c.travaDepois) << c.mes;
        EXPECT_EQ(dma(trava("TRAVADIARIO")), c.diarioDepois) << c.mes;
    }
}

// Cancel pressed during step 10: the run stops after it, says so, leaves no
// file (not even the previous one) and does not touch the lock dates. The
// next run starts from an empty packet.
TEST_F(Exporta, CancelarNoPassoDez) {
    { std::ofstream(arquivo()) << "antigo"; }
    defineTravas(Valor(Data::deAMD(2024, 1, 31)), Valor());
    const exporta::Passo& dez = exporta::passos()[9];
    ui.cancelaApos = dez.status;
    exporta::GeradorArquivo g(*dm, ui);
    auto r = g.executa(3, pasta);
    EXPECT_EQ(r.fim, exporta::FimExportacao::Cancelada);
    EXPECT_EQ(r.passosExecutados, 10u);
    EXPECT_EQ(ui.estados.back(), "...");
    EXPECT_EQ(std::count(ui.estados.begin(), ui.estados.end(), std::string(exporta::passos()[10].status)), 0);
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_EQ(ui.mensagens[0].tipo, TipoMensagem::Informacao);
    EXPECT_EQ(ui.mensagens[0].titulo, "Atenção");
    EXPECT_EQ(ui.mensagens[0].texto, "Cancelado pelo Usuário!");
    EXPECT_FALSE(fs::exists(arquivo()));
    EXPECT_EQ(dma(trava("TRAVA")), "31/01/2024");
    EXPECT_EQ(dma(trava("TRAVADIARIO")), "null");
    // Both bars at rest.
    ASSERT_GE(ui.barras.size(), 2u);
    auto fim = ui.barras.end();
    EXPECT_EQ((fim - 2)->total, 0);
    EXPECT_EQ((fim - 1)->total, 0);
    EXPECT_NE((fim - 2)->barra, (fim - 1)->barra);
    EXPECT_TRUE(dm->cdsPrincipalAux.vazio());

    // A second run (the window resets its Cancel) gives the whole packet once.
    ui.cancelaApos.clear();
    ui.cancelar = false;
    auto r2 = g.executa(3, pasta);
    EXPECT_EQ(r2.fim, exporta::FimExportacao::Concluida);
    troca::Pacote lido;
    troca::carregaPacote(lido, arquivo());
    EXPECT_EQ(lido.tabela("DESPES").linhas(), 3u);
    EXPECT_EQ(lido.tabela("TABFUNCAO").linhas(), 2u);
}

// Cancel pressed during the last step is not acted on.
TEST_F(Exporta, CancelarNoUltimoPassoNaoPara) {
    ui.cancelaApos = exporta::passos().back().status;
    exporta::GeradorArquivo g(*dm, ui);
    EXPECT_EQ(g.executa(3, pasta).fim, exporta::FimExportacao::Concluida);
    EXPECT_TRUE(fs::exists(arquivo()));
    EXPECT_EQ(dma(trava("TRAVA")), "31/03/2024");
}

// An existing file is replaced; two runs in a row carry each row once.
TEST_F(Exporta, ArquivoExistenteSubstituidoESegundaExecucaoDoZero) {
    { std::ofstream(arquivo()) << "antigo"; }
    exporta::GeradorArquivo g(*dm, ui);
    g.executa(1, pasta);
    auto r = g.executa(4, pasta);
    troca::Pacote lido;
    troca::carregaPacote(lido, arquivo());
    EXPECT_EQ(chaves(lido, "DESPES", "PKEMP"), (std::vector<std::string>{"4", "1", "2", "3"}));
    EXPECT_EQ(chaves(lido, "CONTRATOS", "CODIGO"), (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(lido.tabela("TABFUNCAO").linhas(), 2u);
    size_t linhas = 0;
    for (size_t i = 0; i < lido.quantidadeTabelas(); ++i) linhas += lido.tabela(i).linhas();
    EXPECT_EQ(linhas, r.linhas);
    // No temporary file left beside it.
    size_t arquivos = 0;
    for (const auto& e : fs::directory_iterator(pasta)) arquivos += e.is_regular_file();
    EXPECT_EQ(arquivos, 1u);
}

// A database error in a step ends the run with that error: no file (the old
// one goes too), lock dates untouched, packet empty, bars at rest.
TEST_F(Exporta, ErroDoBancoNumPassoParaSemArquivo) {
    { std::ofstream(arquivo()) << "antigo"; }
    dm->Conexao.executa("ALTER TABLE CADCONV DROP DATA"); // step 17 orders by it
    exporta::GeradorArquivo g(*dm, ui);
    EXPECT_THROW(g.executa(3, pasta), bd::ErroBanco);
    EXPECT_EQ(ui.estados[ui.estados.size() - 2], exporta::passos()[16].status);
    EXPECT_EQ(ui.estados.back(), "...");
    EXPECT_FALSE(fs::exists(arquivo()));
    EXPECT_EQ(dma(trava("TRAVA")), "null");
    EXPECT_TRUE(dm->cdsPrincipalAux.vazio());
    EXPECT_TRUE(ui.mensagens.empty());
}

// A folder the file cannot go into is refused before any work: a folder that
// does not exist, a file name taken by a folder. Nothing is written and the
// period stays open. A folder text without the final separator names a file
// glued to the folder's name.
TEST_F(Exporta, PastaImpropriaRecusadaAntesDoTrabalho) {
    fs::create_directories(arquivo()); // the name is a folder's
    exporta::GeradorArquivo g(*dm, ui);
    struct Caso { std::string pasta, trecho; } casos[] = {
        {pasta + "nao_existe/", "não existe"},
        {pasta, "o nome pertence a uma pasta"},
    };
    for (const Caso& c : casos) {
        try {
            g.executa(3, c.pasta);
            ADD_FAILURE() << "sem erro";
        } catch (const Erro& e) {
            EXPECT_NE(std::string(e.what()).find(c.trecho), std::string::npos) << e.what();
        }
        EXPECT_TRUE(ui.estados.empty()); // no step ran
        EXPECT_TRUE(ui.mensagens.empty());
        EXPECT_EQ(dma(trava("TRAVA")), "null");
        EXPECT_EQ(dma(trava("TRAVADIARIO")), "null");
    }
    EXPECT_TRUE(fs::is_directory(arquivo()));

    std::string semBarra = pasta.substr(0, pasta.size() - 1);
    EXPECT_EQ(exporta::arquivoExportacao(semBarra), semBarra + "INCORP_DETALHADA.XML");
}

// Another session holds the client row uncommitted (it would let it go after
// a while): the run says so at once, before any work, and leaves the file
// and the lock dates as they were. Once the row is free the run goes through.
TEST_F(Exporta, CadastroDoClientePresoEmOutraSessao) {
    { std::ofstream(arquivo()) << "antigo"; }
    bd::Conexao outra(dm->Conexao.parametros());
    auto t = std::make_unique<bd::Transacao>(outra);
    bd::Comando(*t, "UPDATE CADCLI SET TRAVA = '2024-01-31'").executa();
    std::mutex m;
    std::condition_variable cv;
    bool fim = false, liberada = false;
    std::thread outraSessao([&] {
        std::unique_lock<std::mutex> l(m);
        cv.wait_for(l, std::chrono::seconds(20), [&] { return fim; });
        t->rollback();
        liberada = true;
    });
    exporta::GeradorArquivo g(*dm, ui);
    std::string erro;
    try {
        g.executa(3, pasta);
    } catch (const Erro& e) {
        erro = e.what();
    }
    {
        std::lock_guard<std::mutex> l(m);
        EXPECT_FALSE(liberada); // the run did not wait for the other session
        fim = true;
    }
    cv.notify_all();
    outraSessao.join();
    EXPECT_EQ(erro, exporta::kMsgCadastroEmUso);
    EXPECT_TRUE(ui.estados.empty());
    EXPECT_FALSE(fs::exists(arquivo()));
    EXPECT_EQ(dma(trava("TRAVA")), "null");

    EXPECT_EQ(g.executa(3, pasta).fim, exporta::FimExportacao::Concluida);
    EXPECT_EQ(dma(trava("TRAVA")), "31/03/2024");
}

// Another workstation moves a commitment from January to April while the run
// is between the commitments and their items: the packet is the picture of
// the database at the run's start, the commitment with its items.
TEST_F(Exporta, EdicaoConcorrenteEntrePassosNaoPartePacote) {
    bd::Conexao outra(dm->Conexao.parametros());
    const std::string itens = exporta::passos()[43].status;
    ASSERT_EQ(std::string(exporta::passos()[43].tabela), "DESPESITEM");
    ui.aoMostrar = [&](const std::string& status) {
        if (status != itens) return;
        outra.executa("UPDATE DESPES SET DATAE = '2024-04-02' WHERE PKEMP = 1");
        outra.executa("INSERT INTO DESPESITEM (PKEMP, ITEM) VALUES (2, 1)");
    };
    exporta::GeradorArquivo g(*dm, ui);
    ASSERT_EQ(g.executa(3, pasta).fim, exporta::FimExportacao::Concluida);
    troca::Pacote lido;
    troca::carregaPacote(lido, arquivo());
    EXPECT_EQ(chaves(lido, "DESPES", "PKEMP"), (std::vector<std::string>{"4", "1", "2"}));
    EXPECT_EQ(chaves(lido, "DESPESITEM", "PKEMP"), (std::vector<std::string>{"4", "1"}));
    // The edit itself was committed: the next run carries it.
    ui.aoMostrar = nullptr;
    g.executa(3, pasta);
    troca::carregaPacote(lido, arquivo());
    EXPECT_EQ(chaves(lido, "DESPES", "PKEMP"), (std::vector<std::string>{"4", "2"}));
    EXPECT_EQ(chaves(lido, "DESPESITEM", "PKEMP"), (std::vector<std::string>{"4", "2"}));
}

TEST_F(Exporta, MesForaDaFaixaRecusado) {
    exporta::GeradorArquivo g(*dm, ui);
    EXPECT_THROW(g.executa(0, pasta), Erro);
    EXPECT_THROW(g.executa(13, pasta), Erro);
    EXPECT_EQ(dma(trava("TRAVA")), "null");
}

// The copy of one statement: columns matched by name whatever their case,
// source-only columns dropped, packet-only columns null, texts cut to the
// packet column's width, values converted to the column's type.
TEST_F(Exporta, CopiaCasaColunasPeloNome) {
    const std::string longo(70, 'x');
    const std::string sql = "SELECT 7 AS \"codif\", 'a' AS SOBRA, '" + longo +
                            "' AS NOME, CAST('2024-02-29 13:00' AS TIMESTAMP) AS DTCAD, "
                            "CAST(12.5 AS NUMERIC(9,2)) AS VALOR, 123 AS CEP FROM RDB$DATABASE WHERE 1 <= ?";
    const exporta::Passo p{0, "teste", "DESFOR", "cdsDesforXML", sql.c_str(), {exporta::Parametro::Mes}};
    exporta::GeradorArquivo g(*dm, ui);
    ASSERT_EQ(g.copiaPasso(p, 3, 2024), 1u);
    const RecordSet& t = dm->cdsPrincipalAux.tabela("DESFOR");
    ASSERT_EQ(t.linhas(), 1u);
    EXPECT_EQ(t.valor(0, t.campo("CODIF")).comoInteiro(), 7);
    EXPECT_EQ(t.valor(0, t.campo("NOME")).comoTexto(), longo.substr(0, 50)); // string 50
    EXPECT_EQ(t.valor(0, t.campo("DTCAD")), Valor(Data::deAMD(2024, 2, 29)));  // date column
    EXPECT_TRUE(t.valor(0, t.campo("VALOR")).ehDouble());                       // r8 column
    EXPECT_DOUBLE_EQ(t.valor(0, t.campo("VALOR")).comoDouble(), 12.5);
    EXPECT_EQ(t.valor(0, t.campo("CEP")), Valor("123"));                        // string column
    EXPECT_TRUE(t.valor(0, t.campo("EMAIL")).nulo());
    EXPECT_EQ(t.indiceCampo("SOBRA"), -1);
}

// The export folder is remembered in QUORVELA.ini of the year's folder.
TEST(ExportaPasta, QuorvelaIniNaPastaDoAno) {
    const std::string raiz = pastaTemporaria() + "/exporta_ini";
    fs::remove_all(raiz);
    fs::create_directories(raiz + "/programa");
    fs::create_directories(raiz + "/c/base");
    definePastaPrograma(raiz + "/programa/");
    defineRaizUnidade('C', raiz + "/c");
    unsetenv("APPDATA");
    setenv("XDG_CONFIG_HOME", (raiz + "/xdg").c_str(), 1);
    std::ofstream(raiz + "/programa/Kimb.ini") << "[KIMB]\r\nAno=2024\r\nCaminho_Base_Dados=C:\\base\\\r\n";

    const std::string d = caminhoNativo(CaminhoDB("D"));
    fs::remove_all(d); // the year's folder does not exist yet: writing fails
    EXPECT_EQ(exporta::lePastaExportacao(), "");
    EXPECT_THROW(exporta::gravaPastaExportacao("C:\\dados\\"), Erro);

    fs::create_directories(d);
    exporta::gravaPastaExportacao("C:\\dados\\Exportação\\");
    EXPECT_EQ(exporta::lePastaExportacao(), "C:\\dados\\Exportação\\");
    EXPECT_TRUE(fs::exists(d + "QUORVELA.ini"));
    EXPECT_NE(le(d + "QUORVELA.ini").find("[QUORVELA]"), std::string::npos);
    exporta::gravaPastaExportacao("/srv/x/");
    EXPECT_EQ(exporta::lePastaExportacao(), "/srv/x/");

    definePastaPrograma("");
    defineRaizUnidade('C', "");
    unsetenv("XDG_CONFIG_HOME");
}
