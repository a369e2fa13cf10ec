/*
 * Polls every 10 ms for a modal QMessageBox and clicks the button with the wanted text; it needs a
 * running Qt event loop, since the timer fires only from it.
 */
#include "Janelas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace kimb::teste {

void respondeCaixa(const QString& botao, QString* textoVisto, QString* tituloVisto) {
    auto* timer = new QTimer;
    auto tentativas = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // After 500 empty ticks, about five seconds, the timer stops and deletes itself.
            if (++*tentativas > 500) { timer->stop(); timer->deleteLater(); }
            return;
        }
        for (QAbstractButton* b : box->buttons()) {
            if (b->text().remove('&') == botao) {
                if (textoVisto) *textoVisto = box->text();
                if (tituloVisto) *tituloVisto = box->windowTitle();
                timer->stop();
                timer->deleteLater();
                // Text and title are copied before the click closes the box.
                b->click();
                return;
            }
        }
    });
    timer->start(10);
}

} // namespace kimb::teste
