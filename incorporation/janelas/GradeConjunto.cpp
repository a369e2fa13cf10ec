/*
 * Shows an in-memory record set in a read-only Qt grid and paints its rows by state. The model
 * maps each column to a field index of the set once, in resolveCampos, and then answers the view
 * straight from the stored rows. Double and Decimal fields are right-aligned and formatted as
 * exact amounts; other fields are converted from Windows-1252 text. suspende and recarrega wrap a
 * rebuild of the set in a single model reset. The painter takes each row's colours from an
 * optional state callback and draws the cell text itself, with margins.
 */
#include "GradeConjunto.h"

#include "common/Texto.h"
#include "data/RecordSet.h"
#include "incorporation/resumo/Resumo.h"
#include "incorporation/execucao/Valores.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

namespace kimb {

ModeloConjunto::ModeloConjunto(const RecordSet& rs, std::vector<ColunaGrade> colunas, QObject* pai)
    : QAbstractTableModel(pai), rs_(rs), colunas_(std::move(colunas)) {
    // campos_ holds one field index per column, in column order; data() shows an empty cell for
    // any negative index.
    resolveCampos();
}

void ModeloConjunto::resolveCampos() {
    campos_.clear();
    for (const auto& c : colunas_) campos_.push_back(rs_.indiceCampo(c.campo));
}

int ModeloConjunto::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(rs_.linhasArmazenadas());
}

int ModeloConjunto::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : static_cast<int>(colunas_.size()); }

QVariant ModeloConjunto::data(const QModelIndex& i, int papel) const {
    // Guards against a row count that is stale while the set is being rebuilt.
    if (!i.isValid() || static_cast<size_t>(i.row()) >= rs_.linhasArmazenadas()) return {};
    const int campo = campos_[static_cast<size_t>(i.column())];
    if (campo < 0) return {};
    const TipoCampo tipo = rs_.campos()[static_cast<size_t>(campo)].tipo;
    // Double and Decimal fields count as amounts: they are right-aligned and formatted through an
    // exact decimal, so a DOUBLE read as 0.1 is formatted as 0.1.
    const bool valor = tipo == TipoCampo::Double || tipo == TipoCampo::Decimal;
    if (papel == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (valor ? Qt::AlignRight : Qt::AlignLeft));
    if (papel != Qt::DisplayRole) return {};
    const Valor v = rs_.valor(static_cast<size_t>(i.row()), campo);
    // A null shows as empty text, not as a formatted zero.
    if (v.nulo()) return QString();
    if (valor) return QString::fromStdString(incorp::formataValorResumo(incorp::dinheiro(v)));
    return QString::fromStdString(win1252ParaUtf8(v.comoTexto()));
}

QVariant ModeloConjunto::headerData(int secao, Qt::Orientation o, int papel) const {
    if (papel != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal && secao >= 0 && static_cast<size_t>(secao) < colunas_.size())
        return colunas_[static_cast<size_t>(secao)].titulo;
    return {};
}

void ModeloConjunto::suspende() {
    // A second suspend before recarrega would nest beginResetModel calls, and Qt needs begin and
    // end calls in pairs.
    if (suspenso_) return;
    beginResetModel();
    suspenso_ = true;
}

void ModeloConjunto::recarrega() {
    // Without an earlier suspende, the reset begins here, so each call makes exactly one begin/end
    // pair.
    if (!suspenso_) beginResetModel();
    // Indices are resolved again because the rebuilt set may lay out its fields differently.
    resolveCampos();
    endResetModel();
    suspenso_ = false;
}

void ModeloConjunto::linhaMudou(int linha) {
    // Covers every column so the painter recolours the whole row, for example after a relation
    // changes.
    emit dataChanged(index(linha, 0), index(linha, columnCount() - 1));
}

void PintorFichas::coresDe(int linha, bool focada, QColor& fundo, QColor& texto, bool& negrito) const {
    negrito = false;
    texto = Qt::black;
    // With no estado callback, every row counts as Automatica and gets stripes.
    const incorp::EstadoFicha e = estado ? estado(linha) : incorp::EstadoFicha::Automatica;
    if (e == incorp::EstadoFicha::SemDestino) {
        fundo = cores::vermelho;
        texto = Qt::white;
        negrito = true;
    } else if (e == incorp::EstadoFicha::Manual) {
        fundo = cores::relacionado;
    } else {
        // Record numbers count from 1.
        fundo = (linha + 1) % 2 ? cores::impar : cores::par;
    }
    // Focus overrides the state colour, red included, but negrito keeps its value, so a focused
    // SemDestino row stays bold.
    if (focada) {
        fundo = cores::focada;
        texto = Qt::black;
    }
}

void PintorFichas::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const {
    const auto* vista = qobject_cast<const QAbstractItemView*>(o.widget);
    // A selected row counts as focused only while its view holds keyboard focus; otherwise it
    // keeps its state colour.
    const bool focada = (o.state & QStyle::State_Selected) && vista && vista->hasFocus();
    QColor fundo, texto;
    bool negrito;
    coresDe(i.row(), focada, fundo, texto, negrito);
    // This runs on every paint of a SemDestino row, so the callback must cope with being called
    // many times.
    if (estado && estado(i.row()) == incorp::EstadoFicha::SemDestino && aoPintarSemDestino) aoPintarSemDestino();
    p->save();
    p->fillRect(o.rect, fundo);
    QFont f = o.font;
    f.setBold(negrito);
    p->setFont(f);
    p->setPen(texto);
    // There is a 4-pixel margin on each side; ajustaColunas widens columns to make room for it.
    const QRect r = o.rect.adjusted(4, 0, -4, 0);
    const QVariant alinha = i.data(Qt::TextAlignmentRole);
    // When the model gives no alignment, the text is left-aligned and vertically centred.
    const int flags = alinha.isValid() ? alinha.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
    p->drawText(r, flags, o.fontMetrics.elidedText(i.data().toString(), Qt::ElideRight, r.width()));
    p->restore();
}

} // namespace kimb
