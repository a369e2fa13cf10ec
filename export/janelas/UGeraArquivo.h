#pragma once
// Export window: the last month to carry, the folder of the file, the
// consistency report, and the run with its two progress bars.
#include "common/Andamento.h"
#include "common/Interacao.h"
#include "ui/Controles.h"

#include <QComboBox>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kimb {

class PainelErro;
class TDM;

// The month box: loses the focus -> the check runs again.
using CaixaMes = ListaComSaida;


class TFrmGeraArquivo : public QWidget, public Interacao {
    Q_OBJECT
public:
    TFrmGeraArquivo(QWidget* pai, TDM& dm);

    QLabel* PnTitulo;
    QProgressBar* Progresso;
    QLabel* LblStatus;
    QProgressBar* ProgressoGeral;
    // Beside the step's bar: its rows, rows per second and time left.
    QLabel* lblAndamento;
    CaixaMes* CbMes;
    QLineEdit* edCaminho;
    QPushButton* RzBitBtn1;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    PainelErro* PANEL_ERRO;

    std::string MEXER;
    int cancelar = 0;

    // "01" to "12" of the chosen item.
    QString MES() const;

    void FormShow();
    void CbMesExit();
    void edCaminhoExit();
    void RzBitBtn1Click();
    void BtnCancelClick() { cancelar = 1; }
    void BtnOkClick();

    // Replaces the folder chooser (tests): returns the folder or empty.
    std::function<QString(const QString& inicial)> escolhePasta;

    // Interacao: the run speaks through the window.
    void status(const std::string& texto) override;
    void progresso(long atual, long total, int barra) override;
    bool pergunta(const std::string& titulo, const std::string& texto) override;
    void mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) override;
    bool cancelado() override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TDM* dm() const { return dm_; }
    TDM* dm_;
    bool mostrado_ = false;
    Andamento andamento_;
    bool rodando_ = false;
};

} // namespace kimb
