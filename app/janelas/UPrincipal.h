#pragma once
// Main window: banner with the close button, side bar with the one function
// that fits the open database, central area holding at most one child window,
// and the status bar.
#include "dm/BaseDados.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QFrame;
class QVBoxLayout;

namespace kimb {

class TDM;

// Side margin for a window width: (width - 1024) / 2, halves away from zero,
// never below zero.
int margemLateral(int largura);

// "DEZEMBRO DE 2026": month name in capitals (a to z only) and the year.
QString textoMes(const QDate& dia);

class TFrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    // The window of the database open in `dm`; its function windows use `dm` too.
    explicit TFrmPrincipal(TDM& dm, QWidget* pai = nullptr);

    // Controls named as the rest of the suite knows them.
    QWidget* GrGerar;
    QWidget* GrLic;
    QToolButton* cabGerar;
    QToolButton* cabLic;
    QPushButton* SbGerar;
    QPushButton* SbIncorpora;
    QPushButton* BtnFechar;
    QFrame* PCenter;
    QWidget* PLeft;
    QWidget* PRight;
    QLabel* RzExerc;
    QLabel* RzMes;
    QLabel* RzVersao;
    QLabel* RzScript;
    QLabel* RzPcasp;
    QLabel* RzUser;
    QLabel* RzCliente;

    // The child window now open (null when none).
    QWidget* filho() const { return filho_; }

    // Opens a child window made by `cria`, replacing the one open.
    void ABRE(const std::function<QWidget*(QWidget*)>& cria, QPointer<QWidget>& referencia);

    void FormShow();
    void SbGerarClick();
    void SbIncorporaClick();
    void BtnFecharClick();

    QPointer<QWidget> FrmGeraArquivo;
    QPointer<QWidget> FrmIncorpora;

    // Menu "&Consolidação" of the consolidated database: "&Situação da
    // Consolidação..." opens the situation window (replaceable by tests).
    QMenu* mnConsolidacao;
    QAction* acSituacao;
    std::function<void()> abreSituacao;
    // "Incorporar &todas...": every entity of the files under a folder.
    QAction* acIncorporaLote;
    std::function<void()> abreIncorporaLote;

    // Factories of the two function windows (replaceable by tests).
    std::function<QWidget*(QWidget*)> criaGeraArquivo;
    std::function<QWidget*(QWidget*)> criaIncorpora;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void fechaFilho();
    std::function<DadosPrincipal()> fonte_;
    QVBoxLayout* areaCentral_;
    QPointer<QWidget> filho_;
    bool confirmado_ = false;
    bool preenchido_ = false;
};

extern TFrmPrincipal* FrmPrincipal;

} // namespace kimb
