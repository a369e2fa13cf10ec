#pragma once
// Dialogs shown modally over a dimmed, screen-wide background. Up to five can
// be stacked; each nesting takes the next free level.
#include <QDialog>

class QTimer;

namespace kimb {

class TFrmFundo : public QDialog {
    Q_OBJECT
public:
    TFrmFundo(int nivel, QDialog* frm);
    int nivel() const { return nivel_; }
    QDialog* dialogo() const { return frm_; }
    int tag() const { return tag_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void mostraDialogo();
    int nivel_;
    QDialog* frm_;
    QTimer* timer_;
    int tag_ = 0;
};

// The five levels; null while free.
extern TFrmFundo* FrmFundo;
extern TFrmFundo* FrmFundo2;
extern TFrmFundo* FrmFundo3;
extern TFrmFundo* FrmFundo4;
extern TFrmFundo* FrmFundo5;

// Shows `frm` modally over the first free level and returns its modal result
// (0 when `frm` closed with 0, or at once when all five levels are busy). The
// caller keeps ownership of `frm`.
int FormBackShowModal(QDialog* frm);

} // namespace kimb
