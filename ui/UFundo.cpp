/*
 * Shows a dialog modally over a dark, translucent, frameless backdrop the size of the screen.
 * FormBackShowModal claims the first free of five global slots and runs the backdrop. It then
 * clears the slot and deletes the backdrop. The backdrop's timer starts when the backdrop is
 * shown. It runs the dialog's exec and ends the backdrop with that result and the dialog's tag
 * property.
 */
#include "UFundo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace kimb {

TFrmFundo* FrmFundo = nullptr;
TFrmFundo* FrmFundo2 = nullptr;
TFrmFundo* FrmFundo3 = nullptr;
TFrmFundo* FrmFundo4 = nullptr;
TFrmFundo* FrmFundo5 = nullptr;

namespace {
TFrmFundo** niveis[5] = {&FrmFundo, &FrmFundo2, &FrmFundo3, &FrmFundo4, &FrmFundo5};
}

TFrmFundo::TFrmFundo(int nivel, QDialog* frm) : nivel_(nivel), frm_(frm) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(83, 83, 83));
    setPalette(p);
    setWindowOpacity(200.0 / 255.0);
    QScreen* tela = QGuiApplication::primaryScreen();
    if (tela) {
        QRect area = tela->availableGeometry();
        if (area.isEmpty()) area = tela->geometry();
        setGeometry(area);
    }
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // The dialog opens this long after the backdrop shows: 100 ms for levels 1 to 3, 50 ms for
    // deeper levels.
    timer_->setInterval(nivel <= 3 ? 100 : 50);
    connect(timer_, &QTimer::timeout, this, &TFrmFundo::mostraDialogo);
}

void TFrmFundo::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    timer_->start();
}

void TFrmFundo::mostraDialogo() {
    timer_->stop();
    if (!frm_) { done(0); return; }
    int r = frm_->exec();
    QVariant t = frm_->property("tag");
    // A dialog without a tag property gives 0.
    tag_ = t.isValid() ? t.toInt() : 0;
    // The dialog stays with its caller, who destroys it.
    done(r);
}

int FormBackShowModal(QDialog* frm) {
    int livre = -1;
    for (int i = 0; i < 5; ++i)
        if (*niveis[i] == nullptr) { livre = i; break; }
    // With all five slots taken, or no dialog, nothing is shown and 0 is returned.
    if (livre < 0 || !frm) return 0;
    auto* fundo = new TFrmFundo(livre + 1, frm);
    *niveis[livre] = fundo;
    int r = fundo->exec();
    *niveis[livre] = nullptr;
    delete fundo;
    return r;
}

} // namespace kimb
