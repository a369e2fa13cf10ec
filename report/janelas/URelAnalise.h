#pragma once
// The summary window "Resumo da Incorporação Detalhada por Entidade": the
// run's summary in a read-only text area, "&Imprimir" (print preview of the
// A4 report, from which the person prints or saves a PDF) and "Sair (Esc)".
#include "report/janelas/ImprimeResumo.h"

#include <QDialog>

#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QPrinter;

namespace kimb {

namespace incorp {
class Resumo;
}

class TFrmRelAnalise : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRelAnalise(relatorio::CabecalhoResumo cabecalho, QWidget* pai = nullptr);

    QPlainTextEdit* mAnalise;
    QPushButton* BtnImprimir;
    QPushButton* BtnSair;

    // The summary's lines (UTF-8) into the text area.
    void mostra(const std::vector<std::string>& linhas);
    // The text area's lines as they stand now (what is printed).
    std::vector<std::string> linhas() const;

    void BtnImprimirClick();
    void BtnSairClick() { reject(); }
    // Paints the report on `printer` with the text area's current text.
    int ppDetailBand1BeforePrint(QPrinter& printer);

protected:
    void showEvent(QShowEvent* e) override;

private:
    relatorio::CabecalhoResumo cab_;
};

// Shows a run's summary modally in a new summary window (header from the
// data module's client and logo record sets); the window is gone afterwards.
void mostraResumoIncorporacao(QWidget* dono, TDM& dm, const incorp::Resumo& resumo);

} // namespace kimb
