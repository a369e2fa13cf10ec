#pragma once
// The incorporation window ("  INCORPORA/DESINCORPORA ENTIDADE"): the file to
// load, the period, the source entity, the four matching grids with their
// lookup panels, "Gravar", "&Incorporar" and "Desincorporar", the notice and
// the two progress bars. Thin: every decision and every database access is
// the engine's (incorp::Incorporacao), which speaks to the person through
// this window.
#include "common/Andamento.h"
#include "common/Interacao.h"
#include "incorporation/carga/Fichas.h"
#include "ui/Controles.h"

#include <QComboBox>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;

namespace kimb {

class TDM;
class ModeloConjunto;
class PintorFichas;
class TfrmAguardeVista;
namespace incorp {
class Incorporacao;
}

class TFrmIncorpora : public QWidget, public Interacao {
    Q_OBJECT
public:
    explicit TFrmIncorpora(TDM& dm, QWidget* pai = nullptr);
    ~TFrmIncorpora() override;

    incorp::Incorporacao& inc() { return *inc_; }

    QLabel* PnTitulo;
    QWidget* pnlCaminho;
    QWidget* pnlPeriodo;
    QWidget* pnlEntidade;
    ListaComSaida* ComboCaminho;
    QComboBox* cbMesDe;
    QComboBox* cbMesAte;
    QDateEdit* DATAINICIAL;
    QDateEdit* DATAFINAL;
    QComboBox* CbEntidade;
    QPushButton* BtnCarregarArquivos;
    QTabWidget* RzPageControl1;
    QTableView* gDesDis;
    QTableView* gRecDis;
    QTableView* gDesDisEX;
    QTableView* gRecDisEX;
    QWidget* pnlLocalizaDesdis;
    QWidget* pnlLocalizaRecDis;
    QWidget* pnlLocalizaRecDisEX;
    QLabel* titLocalizaDesdis;
    QLabel* titLocalizaRecDis;
    QLabel* titLocalizaRecDisEX;
    QTableView* gLocalizaDesDis;
    QTableView* gLocalizaRecDis;
    QTableView* gLocalizaRecDisEX;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QPushButton* BtnOkReceita;
    QPushButton* BtnCancelReceita;
    QPushButton* BtnOKReceitaEX;
    QPushButton* BtnCancelReceitaEX;
    QLabel* lblInformativoFicha;
    QLabel* LblStatus;
    QProgressBar* Progresso;
    QLabel* RzLabel1;
    QProgressBar* ProgressoGeral;
    // Beside the bars: the step's rows, rows per second and time left; the
    // step's number among the run's.
    QLabel* lblAndamento;
    QLabel* lblEtapas;
    QPushButton* BtnDesincorp;
    QPushButton* BtnGravar;
    QPushButton* BtnIncorp;
    QPushButton* BtnSimular;

    // The file dialog (replaceable by tests): the folder to start in; returns
    // the chosen file or empty.
    std::function<QString(const QString& pasta)> escolheArquivo;

    void FormShow();
    void ComboCaminhoChange();
    void CARREGA_ENTIDADE();
    void BtnCarregarArquivosClick();
    void cbMesDeChange();
    void cbMesAteChange();
    // A click on row `linha` of a class's grid; "&Confirmar" and
    // "Cancela&r" of its lookup panel; the Delete key on its grid.
    void gCellClick(incorp::ClasseFicha c, int linha);
    void BtnConfirmarClick(incorp::ClasseFicha c);
    void BtnCancelarClick(incorp::ClasseFicha c);
    void gKeyDown(incorp::ClasseFicha c, int tecla);
    void BtnGravarClick();
    void BtnIncorpClick();
    void BtnSimularClick();
    void BtnDesincorpClick();
    void DESABILITA_COMPONENTES() { habilitaComponentes(false); }
    void HABILITA_COMPONENTES() { habilitaComponentes(true); }

    QTableView* grade(incorp::ClasseFicha c) const;
    QWidget* painelLocaliza(incorp::ClasseFicha c) const; // null for the extra-expense tab
    QTableView* gradeLocaliza(incorp::ClasseFicha c) const;
    PintorFichas* pintor(incorp::ClasseFicha c) const;

    // Interacao: the engine speaks through the window.
    void status(const std::string& texto) override;
    void progresso(long atual, long total, int barra) override;
    bool pergunta(const std::string& titulo, const std::string& texto) override;
    void mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) override;
    void aguarde(const std::string& texto) override;
    void fimAguarde() override;
    // The wait window while the engine works ("Desincorporando"); null otherwise.
    TfrmAguardeVista* janelaAguarde() const { return aguarde_.get(); }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void incorpora(bool simular);
    void montaGrades();
    void recarregaGrades();
    void mostraAviso();
    // The path, period and entity panels, "Carregar &Arquivo", "&Incorporar" and "Desincorporar".
    void habilitaComponentes(bool sim);
    int indiceClasse(incorp::ClasseFicha c) const { return static_cast<int>(c); }

    TDM& dm_;
    std::unique_ptr<incorp::Incorporacao> inc_;
    std::array<ModeloConjunto*, 4> modelos_{};
    std::array<PintorFichas*, 4> pintores_{};
    std::array<ModeloConjunto*, 4> modelosLocaliza_{};
    std::array<int, 4> linhaRelacao_{{-1, -1, -1, -1}};
    bool mostrado_ = false;
    bool escolhendo_ = false;
    std::unique_ptr<TfrmAguardeVista> aguarde_;
    Andamento andamento_;
};

} // namespace kimb
