/*
 * Gives a combo box a signal for losing the focus, and shows a run's progress on a bar.
 */
#include "Controles.h"

#include <QFocusEvent>
#include <QProgressBar>

namespace kimb {

void ListaComSaida::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    emit saiu();
}

void mostraProgresso(QProgressBar* barra, long atual, long total) {
    if (total <= 0) {
        barra->setValue(0);
        return;
    }
    // The range changes only when the total does; for example, a total of 40 gives 0..40, and
    // `atual` is then the bar's value.
    if (barra->maximum() != total) barra->setRange(0, static_cast<int>(total));
    barra->setValue(static_cast<int>(atual));
}

} // namespace kimb
