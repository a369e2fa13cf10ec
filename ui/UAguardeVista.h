#pragma once
// Small borderless "Aguarde..." panel shown while a long operation runs.
#include <QWidget>

class QLabel;
class QProgressBar;

namespace kimb {

class TfrmAguardeVista : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAguardeVista(QWidget* pai = nullptr);
    ~TfrmAguardeVista() override;

    QLabel* lblCaption;
    QLabel* Lmens1;
    QProgressBar* PROGRESS;
    int tag = 0;

    void mensagem(const QString& texto); // sets Lmens1 and repaints

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    bool cursor_ = false;
};

extern TfrmAguardeVista* frmAguardeVista;

} // namespace kimb
