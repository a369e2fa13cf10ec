#pragma once
// "Incorporar todas...": every exchange file under a folder, every entity in
// each, for one period, as incorporar-lote does; "&Simular" makes each run a
// dry run. The messages of the runs go to the window's text (no box stops the
// batch), the progress beside the bar, and the overview at the end, kept as
// text and as PDF beside the summaries.
#include "common/Andamento.h"
#include "common/Interacao.h"
#include "incorporation/lote/Lote.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kimb {

class TDM;

class TFrmIncorporaLote : public QDialog, public Interacao {
    Q_OBJECT
public:
    TFrmIncorporaLote(TDM& dm, QWidget* pai = nullptr);

    QLineEdit* edPasta;
    QPushButton* BtnPasta;
    QDateEdit* DATAINICIAL;
    QDateEdit* DATAFINAL;
    QLineEdit* edRelacoes;
    QPushButton* BtnRelacoes;
    QCheckBox* cbCriarEntidade;
    QLabel* LblStatus;
    QProgressBar* Progresso;
    QLabel* lblAndamento;
    QPlainTextEdit* mVisaoGeral;
    QPushButton* BtnSimular;
    QPushButton* BtnIncorporar;
    QPushButton* BtnSair;

    // Runs the batch (a dry run when `simular`); the result of the last one.
    void executa(bool simular);
    const incorp::ResultadoLote& resultado() const { return resultado_; }
    // The PDF kept beside the overview's text ("" when none).
    const std::string& pdf() const { return pdf_; }
    // The folder dialogs (replaceable by tests): empty when cancelled.
    std::function<QString(const QString& atual)> escolhePasta;

    // Interacao
    void status(const std::string& texto) override;
    void progresso(long atual, long total, int barra) override;
    bool pergunta(const std::string& titulo, const std::string& texto) override;
    void mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) override;

private:
    void registra(const QString& linha);
    TDM& dm_;
    incorp::ResultadoLote resultado_;
    std::string pdf_;
    Andamento andamento_;
};

// Shows the window modally on the database of `dm`.
void mostraIncorporaLote(QWidget* dono, TDM& dm);

} // namespace kimb
