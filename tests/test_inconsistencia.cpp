// Consistency check before the export: routine postings per month, suppliers
// sharing a tax number, the correction, the panel and the printed list.
#include "common/Erro.h"
#include "common/Texto.h"
#include "dm/BaseDados.h"
#include "data/Consulta.h"
#include "export/Inconsistencia.h"
#include "export/janelas/PainelErro.h"
#include "export/janelas/RelInconsistencia.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"
#include "support/Janelas.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace kimb;
using namespace kimb::teste;
using exporta::corrige_inconsistencia;
using exporta::verifica_inconsistencia;

namespace {

// Tests the pre-export consistency check and its correction against a fresh database per test,
// then the panel and printed list built on them. The fixture's helpers insert entities, routine
// postings, suppliers and commitments. verifica_inconsistencia returns the text lines of each
// section found, corrige_inconsistencia deletes duplicate suppliers and returns how many went, and
// the tests rerun the check afterwards to see what is left. PainelErro shows those lines and emits
// verificado with true only when none remain, and RelInconsistencia::salvaPdf prints them and
// returns the page count.
const std::string SEP(121, '*');
const std::string SOLUCAO_FORNECEDOR_2 =
    "SOLUÇÃO 2: Clicar no botão CORRIGIR INCONSISTÊNCIAS para que o sistema tente excluir automaticamente(Corrige "
    "apenas fornecedores que não estão relacionados com nenhum [convenio, diário, contrato, empenho, ficha extra, "
    "ordem de pagamento, receita, cadastro de entidades]). Se após clicar no botão CORRIGIR INCONSISTÊNCIAS tiver "
    "fornecedores na lista é porque este fornecedor tem algum relacionamento.";

// Opening block of the duplicate-supplier section: separator, title, the two solutions and a blank
// line; tests append the listed suppliers, then SEP and " " to close it.
std::vector<std::string> cabecalhoFornecedores() {
    return {SEP, "FORNECEDOR COM CPF/CNPJ DUPLICADO!",
            "SOLUÇÃO 1: Entrar no cadastro de fornecedores, localizar o fornecedor duplicado e excluir.",
            SOLUCAO_FORNECEDOR_2, " "};
}

// The test name goes into the database name, so each test starts from its own database and no rows
// leak between tests.
std::string nomeTeste() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

struct Inconsistencia : ::testing::Test {
    InteracaoTeste ui;
    std::unique_ptr<TDM> dm;
    // Incremented before each posting so every CONDIA_TCE row gets a distinct SEQUENCIA.
    int seq = 0;

    void SetUp() override {
        dm = std::make_unique<TDM>(ui, false);
        // An entity's own database: entity 1 exports (type 2).
        dm->conectaEm(criaBaseTeste("inc_" + nomeTeste(), 2));
    }
    void TearDown() override {}

    // Names are converted from UTF-8 to Windows-1252 before storage; the expected lines below
    // uppercase ASCII letters but keep accented ones in lower case.
    void entidade(int empresa, int tipo, const std::string& nomeUtf8) {
        dm->Conexao.executa("INSERT INTO TABEMPRESA (EMPRESA, TIPO, NOME, MOSTRA_WEB) VALUES (?, ?, ?, 'N')",
                            {Valor(empresa), Valor(tipo), Valor(utf8ParaWin1252(nomeUtf8))});
    }
    // Each posting is dated the 15th of `mes` 2024; the default ie 4 is the kind the check counts,
    // and the test with ie 3 shows other kinds are ignored.
    void lancamento(int ug, int mes, int ie = 4) {
        dm->Conexao.executa("INSERT INTO CONDIA_TCE (SEQUENCIA, UG, IE, DATAE) VALUES (?, ?, ?, ?)",
                            {Valor(++seq), Valor(ug), Valor(ie), Valor(DataHora{Data::deAMD(2024, mes, 15), Hora{}})});
    }
    // Routine postings of every month up to `ate` for the entity.
    void rotina(int ug, int ate) {
        for (int m = 1; m <= ate; ++m) lancamento(ug, m);
    }
    // The tests show BLOQ_OPCAO "N" keeps a supplier out of the duplicate count, while "S" and the
    // default still count.
    void fornecedor(int codif, const std::string& insmf, const std::string& nomeUtf8, Valor bloq = {}) {
        dm->Conexao.executa("INSERT INTO DESFOR (CODIF, INSMF, NOME, BLOQ_OPCAO) VALUES (?, ?, ?, ?)",
                            {Valor(codif), Valor(insmf), Valor(utf8ParaWin1252(nomeUtf8)), bloq});
    }
    // A DESPES row pointing at codif, whose PKEMP and NEMPG reuse the same number; it makes the
    // supplier referenced, so the correction keeps it.
    void empenho(int codif) {
        dm->Conexao.executa(
            "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO) VALUES (?, ?, 'O', ?, ?, "
            "'01', '001')",
            {Valor(codif), Valor(codif), Valor(DataHora{Data::deAMD(2024, 2, 1), Hora{}}), Valor(codif)});
    }
    // Remaining supplier codes in ascending order, used to see exactly which rows the correction
    // deleted.
    std::vector<int64_t> codigos() {
        RecordSet rs;
        bd::abreConsulta(dm->Conexao, rs, "SELECT CODIF FROM DESFOR ORDER BY CODIF");
        std::vector<int64_t> r;
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) r.push_back(rs.valor(i, 0).comoInteiro());
        return r;
    }
};

// Returns a copy of a with b appended.
std::vector<std::string> junta(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(Inconsistencia, MarcoListaOsMesesSemLancamentosDeRotina) {
    entidade(2, 3, "câmara municipal d'oeste");  // postings only in January
    entidade(3, 2, "Fundo de Saúde");            // January and March
    entidade(9, 1, "Prefeitura");                // the consolidating entity is not examined
    // Entity 1 has all twelve months, so it never appears in the list.
    rotina(1, 12);
    rotina(2, 1);
    lancamento(2, 2, 3);  // another kind of posting does not count
    lancamento(3, 1);
    lancamento(3, 3);
    lancamento(4, 2);     // posting of an entity that is not listed
    std::vector<std::string> esperado = {
        SEP,
        "LANÇAMENTOS DE ROTINA NÃO ENCONTRADOS!",
        "SOLUÇÃO 1: REALIZAR LANÇAMENTOS DE ROTINA NO MÓDULO DIÁRIO RAZÃO PARA OS MESES E ENTIDADES ABAIXO:",
        " ",
        "MÊS 2: 2 - CâMARA MUNICIPAL D'OESTE",
        "MÊS 3: 2 - CâMARA MUNICIPAL D'OESTE",
        "MÊS 2: 3 - FUNDO DE SAúDE",
        SEP,
        " "};
    // For month 3, entity 2 lacks months 2 and 3 and entity 3 lacks month 2; lines come grouped by
    // entity, then by month.
    EXPECT_EQ(verifica_inconsistencia(*dm, 3), esperado);
    // January alone: nothing missing.
    EXPECT_TRUE(verifica_inconsistencia(*dm, 1).empty());
    // December: the months run from 1 to 12, "MÊS 10" without padding.
    auto dez = verifica_inconsistencia(*dm, 12);
    EXPECT_EQ(std::count(dez.begin(), dez.end(), "MÊS 10: 3 - FUNDO DE SAúDE"), 1);
    // Month 12: 4 opening lines, 11 missing months of entity 2 (2 to 12), 10 of entity 3 (2 and 4
    // to 12), and 2 closing lines give 27.
    EXPECT_EQ(dez.size(), 4u + 11 + 10 + 2);
}

TEST_F(Inconsistencia, SemProblemaNadaListadoENadaCorrigido) {
    rotina(1, 3);
    fornecedor(10, "11.111.111/0001-11", "Alfa");
    fornecedor(11, "22.222.222/0001-22", "Beta");
    fornecedor(12, "22.222.222/0001-22", "Beta bloqueado", "N");  // not counted
    fornecedor(13, "", "Sem número");
    fornecedor(14, "", "Sem número também");
    dm->Conexao.executa("UPDATE DESFOR SET INSMF = NULL WHERE CODIF IN (13, 14)");  // no number: not compared
    // Supplier 12 is blocked, so 11 is alone with its number, and the two null numbers are not
    // compared, so nothing is listed.
    EXPECT_TRUE(verifica_inconsistencia(*dm, 3).empty());
    EXPECT_EQ(corrige_inconsistencia(*dm), 0);
    EXPECT_EQ(codigos(), (std::vector<int64_t>{10, 11, 12, 13, 14}));
}

TEST_F(Inconsistencia, CorrecaoApagaSoOsDuplicadosSemReferencia) {
    rotina(1, 1);
    const std::string cnpj = "12.345.678/0001-90";
    fornecedor(10, cnpj, "padaria são joão d'ávila");
    fornecedor(11, cnpj, "Padaria Sao Joao", "S");
    fornecedor(12, cnpj, "Padaria S. João");
    fornecedor(13, cnpj, "Padaria bloqueada", "N");  // outside the count: neither listed nor deleted
    empenho(12);
    fornecedor(20, "9'9", "Aspas");  // a quote in the number reaches the database as a value
    fornecedor(21, "9'9", "Aspas 2");
    std::vector<std::string> antes = junta(cabecalhoFornecedores(), {"10 - PADARIA SãO JOãO D'áVILA",
                                                                    "11 - PADARIA SAO JOAO", "12 - PADARIA S. JOãO",
                                                                    "20 - ASPAS", "21 - ASPAS 2", SEP, " "});
    // Supplier 13 is blocked and left out; 20 and 21 form a second group through the quoted
    // number.
    EXPECT_EQ(verifica_inconsistencia(*dm, 1), antes);

    // Two deletions: 11 and 21. Supplier 10 stays as the first of its group, 12 because of its
    // DESPES row, and 20 as the first of the quoted group.
    EXPECT_EQ(corrige_inconsistencia(*dm), 2);
    EXPECT_EQ(codigos(), (std::vector<int64_t>{10, 12, 13, 20}));
    std::vector<std::string> depois = junta(cabecalhoFornecedores(), {"10 - PADARIA SãO JOãO D'áVILA",
                                                                     "12 - PADARIA S. JOãO", SEP, " "});
    // 10 and 12 still share the number, so they are still listed even though neither can be
    // deleted.
    EXPECT_EQ(verifica_inconsistencia(*dm, 1), depois);
    // A second run finds nothing more to delete.
    EXPECT_EQ(corrige_inconsistencia(*dm), 0);
}

TEST_F(Inconsistencia, CadaTabelaDeReferenciaProtegeOFornecedor) {
    rotina(1, 1);
    // One tax number per referring table; the second supplier of each is referred to.
    struct Caso {
        const char* tabela;
        std::string insere;
    };
    const std::vector<Caso> casos = {
        {"CADCONV", "INSERT INTO CADCONV (CONVENIO, CODIF) VALUES (1, ?)"},
        {"CONDIA_TCE", "INSERT INTO CONDIA_TCE (SEQUENCIA, IE, CODIF) VALUES (1000, 1, ?)"},
        {"CONTRATOS", "INSERT INTO CONTRATOS (CODIGO, TIPOCO, VIGENI, VIGENF, CODIF) VALUES ('1', '01', "
                      "'01.01.2024', '31.12.2024', ?)"},
        {"EXTRA", "INSERT INTO EXTRA (EMPRESA, EXTRA, CODIF) VALUES (1, 1, ?)"},
        {"ORDPAG", "INSERT INTO ORDPAG (ORDPG, CODIF) VALUES (1, ?)"},
        {"RECEIT", "INSERT INTO RECEIT (NLANC, FICHA, CONTA, DTLAN, CODIF) VALUES (1, 1, '1', '15.01.2024', ?)"},
        {"TABEMPRESA", "INSERT INTO TABEMPRESA (EMPRESA, TIPO, NOME, MOSTRA_WEB, CODIF) VALUES (50, 1, 'X', 'N', ?)"},
    };
    // These rows supply the ficha 1, revenue code '1' and account '1' that the RECEIT insert
    // names.
    dm->Conexao.executa("INSERT INTO RECTAB (CODRE, NOMRE, NIVEL) VALUES ('1', 'R', 1)");
    dm->Conexao.executa("INSERT INTO RECDIS (FICHA, CODRE, VINGRUPO, VINCODIGO, EXTRA) VALUES (1, '1', '01', '001', 'N')");
    dm->Conexao.executa(
        "INSERT INTO DESCON (BANCO, CONTA, BALCO, VINGRUPO, VINCODIGO) VALUES ('001', '1', '111', '01', '001')");
    int codif = 100;
    std::vector<int64_t> ficam;
    for (const Caso& c : casos) {
        // A distinct number per table, so each table forms its own pair of suppliers.
        std::string num = std::string("N-") + c.tabela;
        fornecedor(codif, num, "primeiro");
        fornecedor(codif + 1, num, "referido");
        // A failing insert is reported with the table name, and the loop goes on so the other
        // tables are still checked.
        try {
            dm->Conexao.executa(c.insere, {Valor(codif + 1)});
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.tabela << ": " << e.what();
        }
        ficam.push_back(codif);
        ficam.push_back(codif + 1);
        codif += 10;
    }
    // DESPES is covered through the empenho helper rather than the table of cases.
    fornecedor(200, "N-DESPES", "primeiro");
    fornecedor(201, "N-DESPES", "referido");
    empenho(201);
    ficam.push_back(200);
    ficam.push_back(201);
    std::sort(ficam.begin(), ficam.end());
    // Each pair keeps its first supplier as the first of the group and its second through the
    // reference, so nothing is deleted; a reference the correction did not check would have cost
    // one deletion.
    EXPECT_EQ(corrige_inconsistencia(*dm), 0);
    EXPECT_EQ(codigos(), ficam);
}

TEST_F(Inconsistencia, NumeroComBrancosFicaNoSeuGrupo) {
    rotina(1, 1);
    // Trailing blanks: the same number for the engine, one group.
    fornecedor(40, "333", "A");
    // Trailing blanks make the same number for the engine, so 40 and 41 form one group.
    fornecedor(41, "333  ", "B");
    // Leading blanks: another group; each group keeps its first supplier.
    fornecedor(50, " 444", "C");
    fornecedor(51, " 444", "D");
    fornecedor(52, "444", "E");
    fornecedor(53, "444", "F");
    // Groups are listed by number, and " 444" sorts before "333" because a blank sorts before
    // digits.
    EXPECT_EQ(verifica_inconsistencia(*dm, 1),
              junta(cabecalhoFornecedores(), {"50 - C", "51 - D", "40 - A", "41 - B", "52 - E", "53 - F", SEP, " "}));
    // Three deletions: 41, 51 and 53, one from each group.
    EXPECT_EQ(corrige_inconsistencia(*dm), 3);
    EXPECT_EQ(codigos(), (std::vector<int64_t>{40, 50, 52}));
    EXPECT_TRUE(verifica_inconsistencia(*dm, 1).empty());
}

TEST_F(Inconsistencia, RecusaDoBancoParaACorrecaoEMantemOQueJaFoiApagado) {
    rotina(1, 1);
    // A table outside the eight that refers to suppliers through a foreign key.
    dm->Conexao.executa("CREATE TABLE NOTA_FORNECEDOR (CODIF INTEGER REFERENCES DESFOR (CODIF))");
    fornecedor(10, "111", "A");
    fornecedor(11, "111", "B");
    fornecedor(20, "222", "C");
    fornecedor(21, "222", "D");
    fornecedor(30, "333", "E");
    fornecedor(31, "333", "F");
    dm->Conexao.executa("INSERT INTO NOTA_FORNECEDOR (CODIF) VALUES (21)");
    try {
        // Group 111 loses 11, then deleting 21 is refused by the foreign key and the correction
        // throws, naming the supplier.
        corrige_inconsistencia(*dm);
        FAIL() << "a correção deveria parar";
    } catch (const Erro& e) {
        EXPECT_NE(std::string(e.what()).find("fornecedor 21"), std::string::npos) << e.what();
    }
    // 11 stays deleted and 31 is never reached, so the deletions made before the refusal are not
    // undone.
    EXPECT_EQ(codigos(), (std::vector<int64_t>{10, 20, 21, 30, 31}));
}

TEST(InconsistenciaSemBanco, ConexaoFechadaEErro) {
    InteracaoTeste ui;
    TDM dm(ui, false);
    // The TDM was never connected, so both calls throw Erro.
    EXPECT_THROW(verifica_inconsistencia(dm, 1), Erro);
    EXPECT_THROW(corrige_inconsistencia(dm), Erro);
}

// ------------------------------------------------------------------ panel

TEST_F(Inconsistencia, PainelVerificaCorrigeEAvisa) {
    rotina(1, 2);
    fornecedor(10, "111", "Alfa");
    fornecedor(11, "111", "Beta");
    PainelErro painel(nullptr, *dm);
    // The month comes from a function called at check time; here it is 3.
    painel.setMes([] { return 3; });
    QSignalSpy spy(&painel, &PainelErro::verificado);
    EXPECT_EQ(painel.objectName(), "PANEL_ERRO");
    EXPECT_EQ(painel.btnimprime->text(), "&Imprimir");
    EXPECT_EQ(painel.btnverifica->text(), "&Verificar Novamente");
    EXPECT_EQ(painel.btncorrige->text(), "Corrigir Inconsistências");
    EXPECT_EQ(painel.lblTitulo->text(), "   INCONSISTÊNCIAS ENCONTRADAS QUE PRECISAM SER CORRIGIDAS");
    EXPECT_TRUE(painel.MEMO1->isReadOnly());

    // The check still finds problems, so it returns false and emits verificado(false) once.
    EXPECT_FALSE(painel.btnverificaClick());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.takeFirst().at(0).toBool());
    QStringList esperado;
    for (const auto& l : verifica_inconsistencia(*dm, 3)) esperado << QString::fromStdString(l);
    // The memo holds exactly the check's lines, joined by newlines.
    EXPECT_EQ(painel.MEMO1->toPlainText(), esperado.join('\n'));
    EXPECT_TRUE(painel.MEMO1->toPlainText().contains("MÊS 3: 1 - "));
    EXPECT_TRUE(painel.MEMO1->toPlainText().contains("11 - BETA"));

    // Correction: the duplicate goes; the missing month stays.
    QTest::mouseClick(painel.btncorrige, Qt::LeftButton);
    // Clicking the correction also reruns the check and emits once; March is still missing, so the
    // result is false.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.takeFirst().at(0).toBool());
    EXPECT_FALSE(painel.MEMO1->toPlainText().contains("11 - BETA"));
    EXPECT_TRUE(painel.MEMO1->toPlainText().contains("MÊS 3: 1 - "));

    lancamento(1, 3);
    QTest::mouseClick(painel.btnverifica, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    // With the March posting in place and the duplicate gone, the check passes and the memo is
    // emptied.
    EXPECT_TRUE(spy.takeFirst().at(0).toBool());
    EXPECT_TRUE(painel.MEMO1->toPlainText().isEmpty());
}

TEST(InconsistenciaPainel, FalhaDoBancoVaiParaCaixaDeErro) {
    InteracaoTeste ui;
    TDM dm(ui, false);
    PainelErro painel(nullptr, dm);
    QSignalSpy spy(&painel, &PainelErro::verificado);
    QString texto, titulo;
    // The message box is answered with OK in advance, and its text and title are captured.
    respondeCaixa("OK", &texto, &titulo);
    EXPECT_FALSE(painel.btnverificaClick());
    EXPECT_EQ(titulo, "Erro");
    EXPECT_TRUE(texto.contains("Conexão com o banco de dados não está aberta.")) << texto.toStdString();
    ASSERT_EQ(spy.count(), 1);
    // Even on failure, verificado is emitted once, with false.
    EXPECT_FALSE(spy.at(0).at(0).toBool());
}

TEST_F(Inconsistencia, PainelMostraPreviaDaImpressao) {
    rotina(1, 1);
    fornecedor(10, "111", "Alfa");
    fornecedor(11, "111", "Beta");
    PainelErro painel(nullptr, *dm);
    painel.btnverificaClick();
    bool viu = false;
    QTimer t;
    // The print preview is modal, so a timer polls every 20 ms and rejects it once seen; without
    // it, btnimprimeClick would block the test.
    QObject::connect(&t, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            viu = true;
            d->reject();
        }
    });
    t.start(20);
    painel.btnimprimeClick();
    EXPECT_TRUE(viu);
}

// ------------------------------------------------------------ printed list

namespace {
QString textoPdf(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    // An empty result after a 30-second timeout or a failing exit makes the text checks fail
    // instead of hanging.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

TEST(InconsistenciaRelatorio, PdfTemOsTextosEPaginaDePaginas) {
    const QString pasta = QString::fromStdString(pastaTemporaria());
    // QProcess::execute returns a negative value when the program cannot be started, so zero or
    // more means pdftotext is installed.
    const bool temPdftotext = QProcess::execute("pdftotext", {"-v"}) >= 0;

    QStringList curtas = {QString(121, '*'), "FORNECEDOR COM CPF/CNPJ DUPLICADO!", " ", "10 - PADARIA SãO JOãO D'áVILA",
                          QString(121, '*'), " "};
    const QString um = pasta + "/inconsistencias-1.pdf";
    EXPECT_EQ(RelInconsistencia::salvaPdf(um, curtas), 1);
    // Size above 1000 bytes as a sign that a real PDF was written.
    ASSERT_GT(QFile(um).size(), 1000);

    QStringList longas;
    // 300 lines force several pages; the month is i % 12 + 1, so for example i = 12 gives MÊS 1.
    for (int i = 1; i <= 300; ++i) longas << QString("MÊS %1: %2 - ENTIDADE NÚMERO %2").arg(i % 12 + 1).arg(i);
    longas << QString::fromStdString(SOLUCAO_FORNECEDOR_2);
    const QString varias = pasta + "/inconsistencias-n.pdf";
    const int paginas = RelInconsistencia::salvaPdf(varias, longas);
    EXPECT_GE(paginas, 3);

    // Without pdftotext, only the sizes and page counts above are checked.
    if (!temPdftotext) GTEST_SKIP() << "pdftotext ausente: só tamanho e páginas verificados";
    QString t1 = textoPdf(um);
    EXPECT_TRUE(t1.contains("INCONSISTENCIAS - INCORPORAÇÃO DE ENTIDADES")) << t1.toStdString();
    EXPECT_TRUE(t1.contains("Pag. 01 de 01"));
    EXPECT_TRUE(t1.contains("CORREÇÕES À SEREM FEITAS"));
    EXPECT_TRUE(t1.contains("FORNECEDOR COM CPF/CNPJ DUPLICADO!"));
    EXPECT_TRUE(t1.contains("PADARIA SãO JOãO D'áVILA") || t1.contains("PADARIA SãO JOãO D’áVILA"));
    // The end mark's letters are spaced apart; pdftotext may join them.
    EXPECT_EQ(QString(t1).remove(' ').count("FIM"), 1);

    QString tn = textoPdf(varias);
    // Page total padded to two digits, so 3 pages read "03", as in "Pag. 01 de 03".
    const QString total = QString("%1").arg(paginas, 2, 10, QChar('0'));
    EXPECT_TRUE(tn.contains("Pag. 01 de " + total)) << tn.left(400).toStdString();
    EXPECT_TRUE(tn.contains("Pag. " + total + " de " + total));
    EXPECT_EQ(QString(tn).remove(' ').count("FIM"), 1);
    // The title is printed once on each page.
    EXPECT_EQ(tn.count("INCONSISTENCIAS - INCORPORAÇÃO DE ENTIDADES"), paginas);
    // A newline or blank after the number stops "ENTIDADE NÚMERO 1" from matching inside "ENTIDADE
    // NÚMERO 150".
    for (int i : {1, 150, 300}) EXPECT_TRUE(tn.contains(QString("ENTIDADE NÚMERO %1\n").arg(i)) ||
                                            tn.contains(QString("ENTIDADE NÚMERO %1 ").arg(i))) << i;
}
