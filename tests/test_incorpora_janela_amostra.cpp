// The incorporation window, offscreen, on the sample year: the enabling
// rules, the path list and the file dialog, the period, the row states and
// their colours, the relation by hand and its removal, and "Gravar".
#include "common/Texto.h"
#include "config/Caminhos.h"
#include "dm/BaseDados.h"
#include "incorporation/Incorpora.h"
#include "incorporation/janelas/GradeConjunto.h"
#include "incorporation/janelas/UIncorpora.h"
#include "support/AmostraIncorporacao.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

const QString kCamara = "CÂMARA MUNICIPAL DE RIBEIRÃO CLARO DO SUL";

// The window with the person played by the test.
struct Janela : TFrmIncorpora {
    using TFrmIncorpora::TFrmIncorpora;
    std::vector<std::pair<std::string, std::string>> mensagens; // caption, text
    std::vector<std::string> perguntas;
    std::deque<bool> respostas;
    QString arquivoEscolhido;

    bool pergunta(const std::string& titulo, const std::string& texto) override {
        perguntas.push_back(titulo + "|" + texto);
        if (respostas.empty()) return false;
        const bool r = respostas.front();
        respostas.pop_front();
        return r;
    }
    void mensagem(TipoMensagem, const std::string& titulo, const std::string& texto) override {
        mensagens.emplace_back(titulo, texto);
    }
};

struct JanelaIncorpora : ::testing::Test {
    InteracaoSilenciosa ui;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Janela> w;
    std::string pasta;

    void SetUp() override {
        const std::string nome = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        pasta = pastaTemporaria() + "/janela_incorpora_" + nome + "/";
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        definePastaPrograma(pasta);
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(copiaPrefeitura("janela_incorpora_" + nome));
    }
    void TearDown() override {
        w.reset();
        definePastaPrograma("");
    }
    void abre() {
        w = std::make_unique<Janela>(*dm);
        w->escolheArquivo = [this](const QString&) { return w->arquivoEscolhido; };
        w->resize(1280, 760);
        w->show();
        QApplication::processEvents();
    }
    // Picks the sample's file through "Outro Diretório...".
    void escolheAmostra() {
        w->arquivoEscolhido = QString::fromStdString(amostraIncorporacao().xml);
        w->ComboCaminho->setCurrentIndex(0);
        w->ComboCaminhoChange();
    }
    void escolheEntidade(const QString& nome) { w->CbEntidade->setCurrentIndex(w->CbEntidade->findText(nome)); }
    void carregaCamara() {
        escolheAmostra();
        escolheEntidade(kCamara);
        w->BtnCarregarArquivosClick();
        QApplication::processEvents();
    }
    // Row of a class's set holding source allocation `fichaUg`.
    int linha(ClasseFicha c, int fichaUg) {
        RecordSet& m = w->inc().fichas(c);
        for (size_t i = 0; i < m.linhasArmazenadas(); ++i)
            if (m.valor(i, m.campo("FICHA_UG")).comoInteiro() == fichaUg) return static_cast<int>(i);
        return -1;
    }
    bool habilitados(bool carregar, bool incorporar) {
        return w->BtnCarregarArquivos->isEnabled() == carregar && w->BtnIncorp->isEnabled() == incorporar &&
               w->BtnDesincorp->isEnabled() == incorporar;
    }
};

} // namespace

TEST_F(JanelaIncorpora, RegrasDeHabilitacaoECarga) {
    abre();
    EXPECT_EQ(w->PnTitulo->text(), "  INCORPORA/DESINCORPORA ENTIDADE");
    EXPECT_TRUE(habilitados(false, false));
    EXPECT_TRUE(w->BtnGravar->isEnabled());
    ASSERT_EQ(w->ComboCaminho->count(), 1);
    EXPECT_EQ(w->ComboCaminho->currentText(), "Outro Diretório...");
    EXPECT_EQ(w->titLocalizaDesdis->text().toStdString(), "  Fichas da Entidade: PREFEITURA MUNICIPAL DE RIBEIRÃO CLARO DO SUL");
    EXPECT_EQ(w->titLocalizaRecDis->text().toStdString(), "  Fichas da Entidade: ");
    EXPECT_EQ(w->DATAINICIAL->date(), QDate(2024, 1, 1));
    EXPECT_EQ(w->DATAFINAL->date(), QDate(2024, 1, 31));
    EXPECT_EQ(w->RzPageControl1->tabText(2), "Fichas da Despesa (EX)");
    EXPECT_FALSE(w->lblInformativoFicha->isVisible());

    // A file without INCORP_DETALHADA in its path: warning, list unchanged.
    w->arquivoEscolhido = QString::fromStdString(pasta + "INC_2015.XML");
    w->ComboCaminhoChange();
    ASSERT_EQ(w->mensagens.size(), 1u);
    EXPECT_EQ(w->mensagens[0].first, "ATENÇÃO");
    EXPECT_EQ(w->ComboCaminho->count(), 1);
    EXPECT_TRUE(habilitados(false, false));

    // The sample's file: listed in upper case and loaded.
    escolheAmostra();
    ASSERT_EQ(w->ComboCaminho->count(), 2);
    EXPECT_EQ(w->ComboCaminho->currentText(), QString::fromStdString(maiusculasAscii(amostraIncorporacao().xml)));
    EXPECT_TRUE(habilitados(true, false));
    EXPECT_EQ(w->CbEntidade->count(), 2);
    EXPECT_EQ(w->CbEntidade->currentIndex(), -1);

    // No entity chosen.
    w->BtnCarregarArquivosClick();
    EXPECT_EQ(w->mensagens.back(), std::make_pair(std::string("Entidade Incorporada"), std::string("Informe a Entidade a ser Incorporada!")));
    EXPECT_TRUE(habilitados(true, false));

    // The Council: found by name, red rows announced.
    escolheEntidade(kCamara);
    w->mensagens.clear();
    w->BtnCarregarArquivosClick();
    EXPECT_TRUE(habilitados(true, true));
    ASSERT_EQ(w->mensagens.size(), 1u);
    EXPECT_EQ(w->mensagens[0].first, "Fichas");
    EXPECT_TRUE(w->lblInformativoFicha->isVisible());
    EXPECT_EQ(w->gDesDis->model()->rowCount(), 16);
    EXPECT_EQ(w->gRecDisEX->model()->rowCount(), 4);

    // While an entity is shown, leaving the path list loads nothing.
    w->ComboCaminho->addItem(QString::fromStdString(pasta + "NADA/INCORP_DETALHADA.XML"));
    w->ComboCaminho->setCurrentIndex(2);
    w->CARREGA_ENTIDADE();
    EXPECT_EQ(w->mensagens.size(), 1u);
    EXPECT_TRUE(habilitados(true, true));

    // The run's buttons give the inputs back when they end.
    w->BtnIncorpClick();
    EXPECT_TRUE(w->pnlCaminho->isEnabled() && w->pnlPeriodo->isEnabled() && w->pnlEntidade->isEnabled());
    EXPECT_TRUE(habilitados(true, true));

    // The autarchy is not in the consolidated database: declining its
    // creation leaves the three buttons disabled.
    escolheEntidade("SERVIÇO AUTÔNOMO DE ÁGUA E ESGOTO DE RIBEIRÃO CLARO DO SUL");
    w->respostas = {false};
    w->BtnCarregarArquivosClick();
    ASSERT_EQ(w->perguntas.size(), 1u);
    EXPECT_TRUE(habilitados(false, false));
}

TEST_F(JanelaIncorpora, CaminhoLembradoEPeriodo) {
    std::ofstream(pasta + "vivirar.ini") << "[QUORVELA]\r\nCAMINHO=" << amostraIncorporacao().xml << "\r\n";
    abre();
    // Listed (upper case) and selected, not loaded.
    ASSERT_EQ(w->ComboCaminho->count(), 2);
    EXPECT_EQ(w->ComboCaminho->currentIndex(), 1);
    EXPECT_EQ(w->CbEntidade->count(), 0);
    EXPECT_TRUE(habilitados(false, false));
    // Leaving the list loads it.
    w->CARREGA_ENTIDADE();
    EXPECT_EQ(w->CbEntidade->count(), 2);
    EXPECT_TRUE(habilitados(true, false));
    EXPECT_TRUE(w->mensagens.empty());

    w->cbMesDe->setCurrentIndex(1);
    w->cbMesDeChange();
    w->cbMesAte->setCurrentIndex(1);
    w->cbMesAteChange();
    EXPECT_EQ(w->DATAINICIAL->date(), QDate(2024, 2, 1));
    EXPECT_EQ(w->DATAFINAL->date(), QDate(2024, 2, 29));
    w->cbMesAte->setCurrentIndex(11);
    w->cbMesAteChange();
    EXPECT_EQ(w->DATAFINAL->date(), QDate(2024, 12, 31));
    // Typed into a date: only digits.
    const QString antes = w->DATAINICIAL->text();
    w->DATAINICIAL->setFocus();
    QTest::keyClick(w->DATAINICIAL, Qt::Key_A);
    EXPECT_EQ(w->DATAINICIAL->text(), antes);
}

TEST_F(JanelaIncorpora, CoresDasLinhas) {
    abre();
    carregaCamara();
    const int vermelha = linha(ClasseFicha::DespesaOR, 3);
    ASSERT_GE(vermelha, 0);
    PintorFichas* p = w->pintor(ClasseFicha::DespesaOR);
    struct Caso { int linha; bool focada; QColor fundo, texto; bool negrito; };
    w->inc().relaciona(ClasseFicha::DespesaOR, static_cast<size_t>(linha(ClasseFicha::DespesaOR, 6)), 27);
    for (const Caso& c : {Caso{vermelha, false, cores::vermelho, Qt::white, true},
                          Caso{linha(ClasseFicha::DespesaOR, 6), false, cores::relacionado, Qt::black, false},
                          Caso{0, false, cores::impar, Qt::black, false}, Caso{1, false, cores::par, Qt::black, false},
                          Caso{vermelha, true, cores::focada, Qt::black, true}}) {
        SCOPED_TRACE(c.linha);
        QColor fundo, texto;
        bool negrito;
        p->coresDe(c.linha, c.focada, fundo, texto, negrito);
        EXPECT_EQ(fundo, c.fundo);
        EXPECT_EQ(texto, c.texto);
        EXPECT_EQ(negrito, c.negrito);
    }
    // "Cancela&r" hides the notice; a red row on screen shows it again.
    w->BtnCancelarClick(ClasseFicha::DespesaOR);
    EXPECT_FALSE(w->lblInformativoFicha->isVisible());
    w->RzPageControl1->setCurrentIndex(0);
    w->gDesDis->scrollTo(w->gDesDis->model()->index(vermelha, 0));
    w->gDesDis->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_TRUE(w->lblInformativoFicha->isVisible());
    EXPECT_TRUE(w->inc().avisoFicha);
}

TEST_F(JanelaIncorpora, RelacaoRemocaoEGravar) {
    abre();
    carregaCamara();
    const ClasseFicha d = ClasseFicha::DespesaOR;
    const int tres = linha(d, 3);
    // A related row: nothing opens.
    w->gCellClick(d, linha(d, 1));
    EXPECT_FALSE(w->pnlLocalizaDesdis->isVisible());
    // A red row: the lookup panel with the target's allocation of the same classification.
    w->gCellClick(d, tres);
    EXPECT_TRUE(w->pnlLocalizaDesdis->isVisible());
    EXPECT_FALSE(w->gDesDis->isEnabled());
    ASSERT_EQ(w->gLocalizaDesDis->model()->rowCount(), 1);
    EXPECT_EQ(w->gLocalizaDesDis->model()->index(0, 0).data().toString(), "24");
    w->respostas = {true};
    w->BtnOk->click();
    EXPECT_EQ(w->inc().estadoFicha(d, static_cast<size_t>(tres)), EstadoFicha::Manual);
    EXPECT_FALSE(w->lblInformativoFicha->isVisible());
    EXPECT_FALSE(w->pnlLocalizaDesdis->isVisible());
    EXPECT_TRUE(w->gDesDis->isEnabled());
    EXPECT_EQ(w->gDesDis->model()->index(tres, 0).data().toString(), "24");

    // Delete on the row: red again.
    w->gDesDis->setFocus();
    w->gDesDis->setCurrentIndex(w->gDesDis->model()->index(tres, 0));
    QTest::keyClick(w->gDesDis, Qt::Key_Delete);
    EXPECT_EQ(w->inc().estadoFicha(d, static_cast<size_t>(tres)), EstadoFicha::SemDestino);
    // Related again, and saved.
    w->gCellClick(d, tres);
    w->respostas = {true};
    w->BtnOk->click();
    w->BtnGravar->click();
    EXPECT_EQ(dm->Conexao.valor("SELECT FICHA_UG FROM DESDIS WHERE FICHA = 24 AND EMPRESA_UG = 1").comoInteiro(), 3);
    EXPECT_EQ(dm->Conexao.valor("SELECT COUNT(*) FROM DESDIS WHERE EMPRESA = 2 AND EMPRESA_UG = 1").comoInteiro(), 12);

    // The revenue tabs: "Cancela&r" closes the panel without relating.
    const int receita = linha(ClasseFicha::ReceitaOR, 33);
    w->RzPageControl1->setCurrentIndex(1);
    w->gRecDis->setFocus();
    w->gRecDis->setCurrentIndex(w->gRecDis->model()->index(receita, 0));
    QTest::keyClick(w->gRecDis, Qt::Key_Delete);
    w->gCellClick(ClasseFicha::ReceitaOR, receita);
    EXPECT_TRUE(w->pnlLocalizaRecDis->isVisible());
    w->BtnCancelReceita->click();
    EXPECT_FALSE(w->pnlLocalizaRecDis->isVisible());
    EXPECT_EQ(w->inc().estadoFicha(ClasseFicha::ReceitaOR, static_cast<size_t>(receita)), EstadoFicha::SemDestino);
}

// The picture for the documentation, taken on a real X server (Xvfb):
// disabled by default; run with --gtest_also_run_disabled_tests,
// QT_QPA_PLATFORM=xcb and DISPLAY set. It grabs the whole screen.
using IncorporaTelas = JanelaIncorpora;
TEST_F(IncorporaTelas, DISABLED_Janela) {
    abre();
    w->setGeometry(0, 0, 1280, 800);
    carregaCamara();
    const ClasseFicha d = ClasseFicha::DespesaOR;
    w->inc().relaciona(d, static_cast<size_t>(linha(d, 3)), 24);
    w->inc().relaciona(d, static_cast<size_t>(linha(d, 12)), 33);
    w->gDesDis->viewport()->update();
    w->gCellClick(d, linha(d, 9));
    w->gLocalizaDesDis->setFocus();
    w->LblStatus->setText("...");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 800) QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QPixmap tela = QGuiApplication::primaryScreen()->grabWindow(0);
    ASSERT_FALSE(tela.isNull());
    EXPECT_TRUE(tela.save(QString::fromStdString(pastaFontes()) + "/docs/janela-incorporacao.png"));
}

// "&Incorporar": a refused check points to its input; the run's closing
// question opens the summary window on Yes; the grids are emptied after it
// (the next run needs a new load).
TEST_F(JanelaIncorpora, IncorporarDaJanela) {
    abre();
    carregaCamara();
    for (auto [origem, destino] : std::vector<std::pair<int, int>>{{3, 24}, {6, 27}, {9, 30}, {12, 33}, {15, 9100}})
        w->inc().relaciona(ClasseFicha::DespesaOR, static_cast<size_t>(linha(ClasseFicha::DespesaOR, origem)), destino);
    ASSERT_TRUE(w->inc().fichasSemDestino().empty());
    w->DATAINICIAL->setDate(QDate(2024, 4, 1));
    w->DATAFINAL->setDate(QDate(2024, 3, 31));
    w->mensagens.clear();
    w->BtnIncorpClick();
    ASSERT_EQ(w->mensagens.size(), 1u);
    EXPECT_EQ(w->mensagens[0].second, "Data Inicial deve ser menor que a Data Final!");
    EXPECT_EQ(w->focusWidget(), w->DATAINICIAL);
    EXPECT_TRUE(habilitados(true, true));
    EXPECT_GT(w->gDesDis->model()->rowCount(), 0); // refused: the matching stays

    w->DATAINICIAL->setDate(QDate(2024, 1, 1));
    w->mensagens.clear();
    if (!passosSemRotina(passosIncorporacao()).empty()) {
        w->BtnIncorpClick();
        ASSERT_EQ(w->mensagens.size(), 1u);
        EXPECT_NE(w->mensagens[0].second.find("estas etapas ainda não existem"), std::string::npos);
        return;
    }
    // The summary window, once it is up, is left with "Sair (Esc)" (the run
    // lets events through while it works, so the timer waits for it).
    bool resumoVisto = false;
    QTimer espera;
    QObject::connect(&espera, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || m->objectName() != "FrmRelAnalise") return;
        resumoVisto = true;
        espera.stop();
        if (auto* b = m->findChild<QPushButton*>("BtnSair")) b->click();
    });
    espera.start(20);
    w->respostas = {true};
    w->BtnIncorpClick();
    EXPECT_TRUE(resumoVisto);
    ASSERT_EQ(w->perguntas.size(), 1u);
    EXPECT_EQ(w->perguntas[0], "Atenção|Deseja visualizar o Resumo da Incorporação Detalhada por Entidade?");
    EXPECT_EQ(w->gDesDis->model()->rowCount(), 0);
    EXPECT_TRUE(habilitados(true, true));
    EXPECT_EQ(w->ProgressoGeral->value(), 0);
}
