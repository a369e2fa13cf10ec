#pragma once
// A read-only grid over an in-memory record set (a matching set or a lookup
// set of the data module): the model shows chosen fields under their captions,
// one row per stored row, and the painter colours whole rows by their state.
#include "incorporation/carga/Fichas.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

namespace kimb {

class RecordSet;

struct ColunaGrade {
    QString titulo;    // caption ("Pref.")
    const char* campo; // field (FICHA)
    bool oculta = false;
};

class ModeloConjunto : public QAbstractTableModel {
    Q_OBJECT
public:
    ModeloConjunto(const RecordSet& rs, std::vector<ColunaGrade> colunas, QObject* pai = nullptr);

    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;

    const std::vector<ColunaGrade>& colunas() const { return colunas_; }
    // The set is about to be rebuilt: the grid asks nothing until recarrega().
    void suspende();
    // The set changed (a new load, a new lookup).
    void recarrega();
    // Row `linha` changed.
    void linhaMudou(int linha);

private:
    const RecordSet& rs_;
    std::vector<ColunaGrade> colunas_;
    std::vector<int> campos_;
    bool suspenso_ = false;
    void resolveCampos();
};

// Row colours of the grids.
namespace cores {
inline const QColor vermelho{0xFF, 0x00, 0x00};     // no target
inline const QColor relacionado{0xC0, 0xDC, 0xC0};  // related by hand
inline const QColor impar{0xEF, 0xEF, 0xE6};        // odd record numbers
inline const QColor par{0xF7, 0xF7, 0xEF};          // even record numbers
inline const QColor focada{0xF7, 0xDE, 0x9C};       // the focused row
} // namespace cores

// Paints whole rows: red with white bold text for a row without a target
// (and tells `aoPintarSemDestino`), green for a relation made by hand,
// alternating stripes otherwise, the focused row on its own colour. Without
// `estado` (the lookup grids) every row is striped.
class PintorFichas : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PintorFichas(QObject* pai = nullptr) : QStyledItemDelegate(pai) {}
    std::function<incorp::EstadoFicha(int linha)> estado;
    std::function<void()> aoPintarSemDestino;
    // Background and text colour of a row, as painted.
    void coresDe(int linha, bool focada, QColor& fundo, QColor& texto, bool& negrito) const;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
};

} // namespace kimb
