// Start-up spine: data module connection, version gate, main window.
#include "app/janelas/UPrincipal.h"
#include "common/Texto.h"
#include "common/versao.h"
#include "config/Caminhos.h"
#include "dm/BaseDados.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"
#include "support/Janelas.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kimb;
using namespace kimb::teste;

namespace {

// Fixture that captures messages in ui and owns the data module. abre creates a 2015 test database
// of the given entity type and connects to it explicitly. TearDown destroys the module, which
// releases the connection.
struct ComBase : ::testing::Test {
    InteracaoTeste ui;
    std::unique_ptr<TDM> dm;
    std::string banco;

    void abre(int tipo, const std::string& nome) {
        banco = criaBaseTeste(nome, tipo, 2015);
        // Built with false and then connected by path, unlike the tests that pass true and let the
        // module find its database through Kimb.ini.
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(banco);
    }
    void TearDown() override {
        dm.reset();
    }
};

// A program folder whose Kimb.ini says the year and where the ARQ folders are.
std::string pastaComIni(const std::string& nome, const std::string& ano, const std::string& base) {
    // Writes the ini with CRLF line endings, a [KIMB] section, the year and the base path. The
    // returned folder ends with a slash and is meant for definePastaPrograma.
    std::string pasta = pastaTemporaria() + "/" + nome + "/";
    std::filesystem::create_directories(pasta);
    std::ofstream(pasta + "Kimb.ini") << "[KIMB]\r\nano=" << ano << "\r\nCaminho_Base_Dados=" << base
                                      << "\r\nTERMINAL_SERVICES=N\r\n";
    return pasta;
}

} // namespace

// Scripts 8261 and 9000 pass the gate and 8260 does not. The auxiliary dataset must not be left
// open in either case.
TEST_F(ComBase, PortaoDeVersao) {
    abre(1, "principal_versao");
    struct Caso { int script; bool passa; } casos[] = {{8261, true}, {9000, true}, {8260, false}};
    for (auto c : casos) {
        ui.mensagens.clear();
        // Each case rewrites the script number in VERSAO before asking the gate.
        dm->Conexao.executa("UPDATE VERSAO SET NROSCRIPT = ?", {Valor(c.script)});
        EXPECT_EQ(KORVEN_OK(*dm, true), c.passa) << c.script;
        EXPECT_FALSE(dm->cdsAux.Active());
        if (c.passa) {
            EXPECT_TRUE(ui.mensagens.empty());
        } else {
            ASSERT_EQ(ui.mensagens.size(), 1u);
            // When the check is told to speak, a failed check shows one warning naming the minimum
            // script and the current one.
            EXPECT_EQ(ui.mensagens[0].titulo, "Atenção");
            EXPECT_EQ(ui.mensagens[0].texto,
                      "Para utilizar esta versão do Quorvel! É necessário ATUALIZAR O KORVEN no mínimo para o script 8261 "
                      "!\rO script atual do seu banco de dados é 8260.\rO módulo será finalizado!");
            ui.mensagens.clear();
            // With false the same failure is only returned, with no message.
            EXPECT_FALSE(KORVEN_OK(*dm, false));
            EXPECT_TRUE(ui.mensagens.empty());
        }
    }
}

// The ini year "20151" makes the folder ARQ20151 while the file stays KIMB2015.FDB. The base path
// ends with a slash and is joined as it stands.
TEST_F(ComBase, ConexaoPeloArquivoDeConfiguracao) {
    // The year's database is found through Kimb.ini of the program folder;
    // only the first four characters of `ano` name the file (the folder
    // takes the text as it stands).
    std::string base = pastaTemporaria() + "/ini_conexao/";
    std::filesystem::create_directories(base + "ARQ20151");
    std::filesystem::copy_file(criaBaseTeste("ini_conexao_modelo", 2, 2015), base + "ARQ20151/KIMB2015.FDB",
                               std::filesystem::copy_options::overwrite_existing);
    definePastaPrograma(pastaComIni("ini_conexao_prog", "20151", base));
    {
        TDM m(ui, true);
        // Any message here means the connection failed, so each message is reported as a test
        // failure.
        for (auto& msg : ui.mensagens) ADD_FAILURE() << msg.texto;
        EXPECT_TRUE(m.conectado());
        EXPECT_FALSE(m.fimSolicitado);
        EXPECT_TRUE(ui.mensagens.empty());
    }
    // A year without a database: the message, and the program must end.
    definePastaPrograma(pastaComIni("ini_conexao_prog2", "2031", base));
    {
        TDM m(ui, true);
        EXPECT_FALSE(m.conectado());
        EXPECT_TRUE(m.fimSolicitado);
        ASSERT_EQ(ui.mensagens.size(), 1u);
        EXPECT_EQ(ui.mensagens[0].titulo, "Erro na Base de Dados");
        EXPECT_EQ(ui.mensagens[0].texto, "Base de Dados do sistema não encontrada KIMB2031.FDB!!! O Sistema será finalizado.\r"
                                         "Base de dados \"" + base + "ARQ2031/KIMB2031.FDB\": arquivo ou pasta não encontrado.");
    }
    // Clears the program folder so later tests do not read this ini.
    definePastaPrograma("");
}

// A missing or broken Kimb.ini: the suite's message, and on the next line
// which file or key is at fault, in Portuguese.
TEST(ConexaoSemConfiguracao, DizQualArquivoOuChaveFalta) {
    const std::string raiz = pastaTemporaria() + "/ini_quebrado/";
    // Removes files left by an earlier run, which would otherwise change which case applies.
    std::filesystem::remove_all(raiz);
    // Until the year is read, the message names KIMB.FDB. In sem_secao the key lies outside any
    // section and counts as missing. In sem_caminho the year is known, so the base name is
    // KIMB2015.FDB.
    struct Caso { const char* nome; const char* conteudo; bool pasta; std::string arquivoBase, detalhe; } casos[] = {
        {"sem_arquivo", nullptr, false, "KIMB.FDB", "Arquivo de configuração \"" + raiz + "sem_arquivo/Kimb.ini\" não encontrado."},
        {"ilegivel", nullptr, true, "KIMB.FDB",
         "Não foi possível ler o arquivo de configuração \"" + raiz + "ilegivel/Kimb.ini\": o nome pertence a uma pasta."},
        {"sem_ano", "[KIMB]\r\nCaminho_Base_Dados=/x/\r\n", false, "KIMB.FDB",
         "A chave \"ano\" da seção [KIMB] não foi encontrada (ou está vazia) em \"" + raiz + "sem_ano/Kimb.ini\"."},
        {"sem_secao", "ano=2015\r\n", false, "KIMB.FDB",
         "A chave \"ano\" da seção [KIMB] não foi encontrada (ou está vazia) em \"" + raiz + "sem_secao/Kimb.ini\"."},
        {"sem_caminho", "[KIMB]\r\nano=2015\r\n", false, "KIMB2015.FDB",
         "A chave \"Caminho_Base_Dados\" da seção [KIMB] não foi encontrada (ou está vazia) em \"" + raiz + "sem_caminho/Kimb.ini\"."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string pasta = raiz + c.nome + "/";
        std::filesystem::create_directories(pasta);
        // A folder named Kimb.ini exists but cannot be read as a file.
        if (c.pasta) std::filesystem::create_directories(pasta + "Kimb.ini");
        if (c.conteudo) std::ofstream(pasta + "Kimb.ini") << c.conteudo;
        definePastaPrograma(pasta);
        // A fresh message collector per case, so each case sees only its own message.
        InteracaoTeste ui;
        TDM m(ui, true);
        EXPECT_FALSE(m.conectado());
        ASSERT_EQ(ui.mensagens.size(), 1u);
        EXPECT_EQ(ui.mensagens[0].titulo, "Erro na Base de Dados");
        EXPECT_EQ(ui.mensagens[0].texto, "Base de Dados do sistema não encontrada " + c.arquivoBase +
                                             "!!! O Sistema será finalizado.\r" + c.detalhe);
    }
    definePastaPrograma("");
}

// Type 1 shows the GrLic group and hides GrGerar, and type 2 does the reverse. At width 1280 the
// left panel is 128 wide, matching margemLateral(1280).
TEST_F(ComBase, JanelaMostraAFuncaoDoTipoDaEntidade) {
    struct Caso { int tipo; bool gerar; } casos[] = {{1, false}, {2, true}};
    for (auto c : casos) {
        abre(c.tipo, "principal_tipo" + std::to_string(c.tipo));
        TFrmPrincipal w(*dm);
        w.resize(1280, 800);
        w.show();
        EXPECT_EQ(!w.GrGerar->isHidden(), c.gerar) << c.tipo;
        EXPECT_EQ(!w.GrLic->isHidden(), !c.gerar) << c.tipo;
        EXPECT_EQ(w.RzExerc->text(), "Exerc: 2015");
        EXPECT_EQ(w.RzScript->text(), "Script: 8261");
        EXPECT_EQ(w.RzVersao->text(), "Versão: " + QString::fromStdString(GetBuildInfo("")));
        EXPECT_TRUE(w.RzUser->text().isEmpty());
        EXPECT_FALSE(w.RzCliente->text().isEmpty());
        EXPECT_TRUE(w.windowTitle().startsWith("KIMB 8.0 - MODULO INCORPORAÇÃO DE ENTIDADES - Atualizado dia "));
        EXPECT_TRUE(w.windowTitle().endsWith("  -  Script: 8261"));
        EXPECT_EQ(w.SbGerar->text(), "Gerar Arquivo             ");
        EXPECT_EQ(w.PLeft->width(), 128);
        w.hide();
        // Releases the module before the next case's abre replaces it; the fixture's own TearDown
        // later resets an already empty pointer.
        TearDown();
    }
}

TEST_F(ComBase, FecharComESemJanelaFilha) {
    abre(2, "principal_fechar");
    TFrmPrincipal w(*dm);
    w.show();
    // Opening the function twice replaces the first window by a fresh one.
    w.SbGerar->click();
    QPointer<QWidget> primeira = w.FrmGeraArquivo;
    ASSERT_TRUE(primeira);
    EXPECT_TRUE(w.PCenter->isHidden());
    w.SbGerar->click();
    // The first window may be deleted later rather than at once, so QTRY_VERIFY retries until the
    // guarded pointer is null.
    QTRY_VERIFY(primeira.isNull());
    ASSERT_TRUE(w.filho());
    // The close button with a child open closes only the child.
    w.BtnFechar->click();
    EXPECT_EQ(w.filho(), nullptr);
    EXPECT_FALSE(w.PCenter->isHidden());
    EXPECT_TRUE(w.isVisible());
    // With none it asks; No keeps the program running.
    QString texto, titulo;
    // Arranges for the next message box to be answered "Não" and records its text and title.
    respondeCaixa("Não", &texto, &titulo);
    w.BtnFechar->click();
    EXPECT_EQ(texto, "Deseja realmente finalizar o Módulo Incorporação?");
    EXPECT_EQ(titulo, "Atenção");
    EXPECT_TRUE(w.isVisible());
    // Esc on the main window acts as the close button; Yes closes it.
    respondeCaixa("Sim");
    // Sends Esc to the window itself, while the next box is already set to be answered "Sim".
    QTest::keyClick(&w, Qt::Key_Escape);
    QTRY_VERIFY(!w.isVisible());
}

TEST(Principal, MargensLaterais) {
    // At or below 1024 the margin is 0. Above that it is half the excess, rounded up: 1027 leaves
    // 3, giving 2, and 1280 leaves 256, giving 128.
    struct Caso { int largura, margem; } casos[] = {{1024, 0}, {1280, 128}, {1025, 1}, {1027, 2}, {900, 0}};
    for (auto c : casos) EXPECT_EQ(margemLateral(c.largura), c.margem) << c.largura;
}

TEST(Principal, TextosDeVersaoEMes) {
    // An empty or blank label gives the version alone; otherwise the version follows the label in
    // parentheses.
    EXPECT_EQ(GetBuildInfo("", "8.21.16.15"), "8.21.16.15");
    EXPECT_EQ(GetBuildInfo("  ", "8.21.16.15"), "8.21.16.15");
    EXPECT_EQ(GetBuildInfo("Versão", "8.21.16.15"), "Versão (8.21.16.15)");
    EXPECT_EQ(textoMes(QDate(2015, 3, 10)), "MARçO DE 2015");
    EXPECT_EQ(textoMes(QDate(2026, 12, 12)), "DEZEMBRO DE 2026");
}

// Without TCE.FDB the connection path is empty and one message is shown. Once TCE_PCASP.FDB is
// placed in KORVEN, planoBeforeConnect returns a path to it, and ANO comes from the ini.
TEST_F(ComBase, PlanosDeContasNaPastaDoKorven) {
    // The chart databases are looked for in the schema tool's folder KIMB_8\KORVEN\.
    std::string base = pastaTemporaria() + "/planos/KIMB_8/";
    std::filesystem::create_directories(base + "KORVEN");
    definePastaPrograma(pastaComIni("planos_prog", "2015", base));
    TDM m(ui, false);
    EXPECT_EQ(m.ConexaoTCEFDBBeforeConnect(), "");
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_EQ(ui.mensagens[0].texto,
              "Base de Dados com o plano de contas AUDESP não encontrada TCE.FDB!!! O Sistema será finalizado.");
    std::filesystem::copy_file(criaBaseTeste("planos_tce", 1, 2015), base + "KORVEN/TCE_PCASP.FDB",
                               std::filesystem::copy_options::overwrite_existing);
    std::string local = m.planoBeforeConnect();
    EXPECT_NE(local.find("KORVEN/TCE_PCASP.FDB"), std::string::npos) << local;
    EXPECT_EQ(m.ANO, "2015");
    definePastaPrograma("");
}
