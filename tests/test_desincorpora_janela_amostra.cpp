// "Desincorporar" of the incorporation window, offscreen, on the sample's
// first quarter incorporated: a refused check points to its date, the guard's
// box comes over the wait window, No changes nothing, and the disincorporation
// runs under the wait window "Desincorporando", closed before the final
// message; the inputs come back after each.
#include "config/Caminhos.h"
#include "dm/BaseDados.h"
#include "incorporation/Incorpora.h"
#include "incorporation/janelas/UIncorpora.h"
#include "support/AmostraIncorporacao.h"
#include "support/FotoBase.h"
#include "ui/UAguardeVista.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

const QString kCamara = "CÂMARA MUNICIPAL DE RIBEIRÃO CLARO DO SUL";

struct Janela : TFrmIncorpora {
    using TFrmIncorpora::TFrmIncorpora;
    struct Visto {
        std::string texto;
        bool aguardando; // the wait window was up, showing "Desincorporando"
    };
    std::vector<Visto> mensagens;
    std::vector<std::string> perguntas;
    std::deque<bool> respostas;
    bool trabalhouAguardando = false; // progress came while the wait window was up
    std::function<void()> aoTrabalhar;

    bool aguardando() const {
        return janelaAguarde() && janelaAguarde()->isVisible() && janelaAguarde()->Lmens1->text() == "Desincorporando";
    }
    bool pergunta(const std::string& titulo, const std::string& texto) override {
        perguntas.push_back(titulo + "|" + texto);
        if (respostas.empty()) return false;
        const bool r = respostas.front();
        respostas.pop_front();
        return r;
    }
    void mensagem(TipoMensagem, const std::string&, const std::string& texto) override {
        mensagens.push_back({texto, aguardando()});
    }
    void progresso(long atual, long total, int barra) override {
        if (aguardando() && total > 0) {
            trabalhouAguardando = true;
            if (aoTrabalhar) std::exchange(aoTrabalhar, nullptr)();
        }
        TFrmIncorpora::progresso(atual, total, barra);
    }
};

struct JanelaDesincorpora : ::testing::Test {
    InteracaoSilenciosa ui;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Janela> w;
    std::string banco;

    void SetUp() override {
        const std::string nome = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string pasta = pastaTemporaria() + "/janela_desincorpora_" + nome + "/";
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        definePastaPrograma(pasta);
        // The first quarter incorporated by the tool.
        banco = copiaPrefeitura("janela_desincorpora_" + nome);
        const std::string relacoes = pasta + "relacoes.csv";
        std::ofstream(relacoes) << "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;27\ndespesa;9;30\n"
                                   "despesa;12;33\ndespesa;15;9100\n";
        const std::string etapas = incorp::passosSemRotina(incorp::passosIncorporacao()).empty() ? "" : "QUORVEL_ETAPAS='*' ";
        const Saida s = roda("tools/quorvel-cli",
                             "--base " + banco + " incorporar --arquivo " + amostraIncorporacao().xml +
                                 " --entidade 1 --de 01/01/2024 --ate 31/03/2024 --relacao " + relacoes,
                             "QUORVEL_PASTA_PROGRAMA=" + pasta + " " + etapas);
        ASSERT_EQ(s.rc, 0) << s.texto;
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(banco);
        w = std::make_unique<Janela>(*dm);
        w->escolheArquivo = [](const QString&) { return QString::fromStdString(amostraIncorporacao().xml); };
        w->resize(1280, 760);
        w->show();
        QApplication::processEvents();
        w->ComboCaminho->setCurrentIndex(0);
        w->ComboCaminhoChange();
        w->CbEntidade->setCurrentIndex(w->CbEntidade->findText(kCamara));
        w->BtnCarregarArquivosClick();
        QApplication::processEvents();
        w->mensagens.clear();
    }
    void TearDown() override {
        w.reset();
        definePastaPrograma("");
    }
    void periodo(QDate de, QDate ate) {
        w->DATAINICIAL->setDate(de);
        w->DATAFINAL->setDate(ate);
    }
    bool habilitados() {
        return w->pnlCaminho->isEnabled() && w->pnlPeriodo->isEnabled() && w->pnlEntidade->isEnabled() &&
               w->BtnCarregarArquivos->isEnabled() && w->BtnIncorp->isEnabled() && w->BtnDesincorp->isEnabled();
    }
};

} // namespace

TEST_F(JanelaDesincorpora, DesincorporarDaJanela) {
    const FotoBase antes = fotografa(dm->Conexao);

    // Start after end: the box, the focus on the start date, no question.
    periodo(QDate(2024, 4, 1), QDate(2024, 3, 31));
    w->BtnDesincorp->click();
    ASSERT_EQ(w->mensagens.size(), 1u);
    EXPECT_EQ(w->mensagens[0].texto, "Data Inicial deve ser menor que a Data Final!");
    EXPECT_EQ(w->focusWidget(), w->DATAINICIAL);
    EXPECT_TRUE(w->perguntas.empty());
    EXPECT_TRUE(habilitados());

    // January while February and March are incorporated: the guard's box over
    // the wait window, which is gone afterwards.
    periodo(QDate(2024, 1, 1), QDate(2024, 1, 31));
    w->respostas = {true, true};
    w->mensagens.clear();
    w->BtnDesincorp->click();
    ASSERT_EQ(w->perguntas.size(), 2u);
    EXPECT_EQ(w->perguntas[0], "Atenção|Deseja Desincorporar a Entidade: " + kCamara.toStdString() + "?");
    ASSERT_EQ(w->mensagens.size(), 1u);
    EXPECT_EQ(w->mensagens[0].texto.rfind("A Desincorporação não pode ser efetuada porque existem Incorporações até o Dia: ", 0), 0u);
    EXPECT_TRUE(w->mensagens[0].aguardando);
    EXPECT_EQ(w->janelaAguarde(), nullptr);
    EXPECT_TRUE(habilitados());

    // No to the second question: nothing, not a word.
    periodo(QDate(2024, 1, 1), QDate(2024, 3, 31));
    w->respostas = {true, false};
    w->mensagens.clear();
    w->BtnDesincorp->click();
    EXPECT_TRUE(w->mensagens.empty());
    EXPECT_EQ(diferencas(antes, fotografa(dm->Conexao)), "");

    // Yes to both: the work under the wait window, the final message after it closed.
    w->respostas = {true, true};
    w->BtnDesincorp->click();
    EXPECT_TRUE(w->trabalhouAguardando);
    ASSERT_EQ(w->mensagens.size(), 1u);
    EXPECT_EQ(w->mensagens[0].texto, "Desincorporação efetuada com sucesso!");
    EXPECT_FALSE(w->mensagens[0].aguardando);
    EXPECT_EQ(w->janelaAguarde(), nullptr);
    EXPECT_TRUE(habilitados());
    EXPECT_EQ(dm->Conexao.valor("SELECT COUNT(*) FROM DESPES WHERE EMPRESA_UG = 1 AND VADEM <> 0").comoInteiro(), 0);
}

// The picture for the documentation, on a real X server (Xvfb): disabled by
// default; run with --gtest_also_run_disabled_tests, QT_QPA_PLATFORM=xcb and
// DISPLAY set. The screen as the disincorporation works under its wait window.
using DesincorporaTelas = JanelaDesincorpora;
TEST_F(DesincorporaTelas, DISABLED_Janela) {
    w->setGeometry(0, 0, 1280, 800);
    w->cbMesAte->setCurrentIndex(2);
    periodo(QDate(2024, 1, 1), QDate(2024, 3, 31));
    w->respostas = {true, true};
    bool salva = false;
    w->aoTrabalhar = [&] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 800) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        const QPixmap tela = QGuiApplication::primaryScreen()->grabWindow(0);
        salva = !tela.isNull() && tela.save(QString::fromStdString(pastaFontes()) + "/docs/janela-desincorporacao.png");
    };
    w->BtnDesincorp->click();
    EXPECT_TRUE(salva);
}
