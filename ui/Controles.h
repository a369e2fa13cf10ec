#pragma once
// Small pieces the function windows share.
#include <QComboBox>

class QProgressBar;

namespace kimb {

// A drop-down list that says when it loses the focus (the old "OnExit").
class ListaComSaida : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
signals:
    void saiu();
protected:
    void focusOutEvent(QFocusEvent* e) override;
};

// A run's progress on a bar: `total` parts with `atual` done; at rest (empty)
// when `total` is 0 or less.
void mostraProgresso(QProgressBar* barra, long atual, long total);

} // namespace kimb
