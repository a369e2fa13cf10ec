#pragma once
// The consistency report panel of the export window: the findings that keep
// the run from starting, and the buttons to print them, check again and let
// the program delete duplicate suppliers that nothing refers to.
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kimb {

class TDM;

class PainelErro : public QWidget {
    Q_OBJECT
public:
    PainelErro(QWidget* parent, TDM& dm);

    // The month examined (1 to 12), asked at every check (the export window
    // reads its month box).
    void setMes(std::function<int()> mes) { mes_ = std::move(mes); }
    void setMes(int mes) { mes_ = [mes] { return mes; }; }

    QLabel* lblTitulo;
    QPlainTextEdit* MEMO1;
    QPushButton* btnimprime;
    QPushButton* btnverifica;
    QPushButton* btncorrige;

    // Runs the check, fills MEMO1 and tells the result through verificado();
    // true when nothing was found. A database failure is shown ("Erro") and
    // counts as not passed.
    bool btnverificaClick();
    // Deletes the duplicate suppliers nothing refers to (twice while findings
    // remain), then checks again.
    void btncorrigeClick();
    // Preview of the printed list.
    void btnimprimeClick();

    QStringList linhas() const;

signals:
    void verificado(bool passou);

private:
    TDM* dm() const { return dm_; }
    TDM* dm_;
    std::function<int()> mes_;
};

} // namespace kimb
