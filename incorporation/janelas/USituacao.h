#pragma once
// The window "Situação da Consolidação": per source entity incorporated into
// the consolidated database, a grid of the year's months (incorporated,
// without movement, taken back, missing) and the text of the situation (the
// months, the last run, the totals per module per month), printable and
// saved as PDF. The engine (incorporation/situacao) computes; this shows.
#include "report/janelas/ImprimeResumo.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QPrinter;

namespace kimb {

class TDM;
namespace incorp {
struct SituacaoConsolidacao;
}

class TFrmSituacao : public QDialog {
    Q_OBJECT
public:
    TFrmSituacao(TDM& dm, QWidget* pai = nullptr);
    ~TFrmSituacao() override;

    QSpinBox* edAno;
    QPushButton* BtnAtualizar;
    QTableWidget* gMeses;
    QPlainTextEdit* mSituacao;
    QPushButton* BtnImprimir;
    QPushButton* BtnPdf;
    QPushButton* BtnSair;

    // Reads the situation of the year in the spin box and shows it.
    void BtnAtualizarClick();
    void BtnImprimirClick();
    void BtnPdfClick();
    // Writes the printed report as PDF to `caminho`; the pages written.
    int salvaPdf(const std::string& caminho);
    // The file dialog of "&PDF..." (replaceable by tests): empty when cancelled.
    std::function<QString()> escolhePdf;

    const incorp::SituacaoConsolidacao& situacao() const { return *situacao_; }

private:
    void mostra();
    TDM& dm_;
    relatorio::CabecalhoResumo cab_;
    relatorio::OpcoesRelatorio opcoes_;
    std::unique_ptr<incorp::SituacaoConsolidacao> situacao_;
    std::vector<std::string> linhas_;
};

// Shows the window modally on the database of `dm`.
void mostraSituacao(QWidget* dono, TDM& dm);

} // namespace kimb
