/*
 * Builds a fixed-size, borderless, light-green wait panel centred on the primary screen. It holds
 * an icon, a bold caption, a wrapping message line and a hidden progress bar. While shown, it sets
 * a busy override cursor and restores it when hidden or destroyed. A flag makes each set undone
 * once. The global frmAguardeVista is cleared when the panel it points at is destroyed.
 */
#include "UAguardeVista.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace kimb {

TfrmAguardeVista* frmAguardeVista = nullptr;

TfrmAguardeVista::TfrmAguardeVista(QWidget* pai) : QWidget(pai, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("frmAguardeVista");
    setFixedSize(400, 100);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(204, 255, 204));
    setPalette(p);

    auto* icone = new QLabel(this);
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    lblCaption = new QLabel("Aguarde...", this);
    lblCaption->setAlignment(Qt::AlignCenter);
    QFont f = lblCaption->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    lblCaption->setFont(f);
    Lmens1 = new QLabel("...", this);
    Lmens1->setAlignment(Qt::AlignCenter);
    Lmens1->setWordWrap(true);
    PROGRESS = new QProgressBar(this);
    // A maximum of 1 keeps the bar hidden on show until the maximum is raised above 1.
    PROGRESS->setMaximum(1);
    PROGRESS->setFormat("%p%");
    PROGRESS->hide();

    auto* textos = new QVBoxLayout;
    textos->addWidget(lblCaption);
    textos->addWidget(Lmens1);
    textos->addWidget(PROGRESS);
    auto* l = new QHBoxLayout(this);
    l->addWidget(icone, 0, Qt::AlignVCenter);
    l->addLayout(textos, 1);

    if (QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->geometry().center() - rect().center());
}

TfrmAguardeVista::~TfrmAguardeVista() {
    if (cursor_) QApplication::restoreOverrideCursor();
    if (frmAguardeVista == this) frmAguardeVista = nullptr;
}

void TfrmAguardeVista::mensagem(const QString& texto) {
    Lmens1->setText(texto);
    // repaint paints at once, so the text appears even while a long operation keeps the event loop
    // busy.
    repaint();
}

void TfrmAguardeVista::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!cursor_) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        cursor_ = true;
    }
    // Only with tag 99 can the bar show, and then only if its maximum exceeds 1; the caption also
    // goes back to "Aguarde...".
    if (tag == 99) {
        PROGRESS->setVisible(PROGRESS->maximum() > 1);
        lblCaption->setText("Aguarde...");
    } else {
        PROGRESS->hide();
    }
}

void TfrmAguardeVista::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (cursor_) {
        QApplication::restoreOverrideCursor();
        cursor_ = false;
    }
}

} // namespace kimb
