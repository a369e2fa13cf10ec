/*
 * Builds the consistency report panel and connects its three buttons to the check, the correction
 * and the print preview. Checking asks mes_ for the month, runs verifica_inconsistencia, writes
 * the returned lines into MEMO1 and emits verificado. Correcting runs corrige_inconsistencia and
 * then always checks again. Printing sends MEMO1's current lines to RelInconsistencia. MEMO1 is
 * the only place the findings are kept, so linhas() and btncorrigeClick read whatever the last
 * check left there.
 */
#include "export/janelas/PainelErro.h"

#include "common/Erro.h"
#include "dm/BaseDados.h"
#include "export/Inconsistencia.h"
#include "export/janelas/RelInconsistencia.h"
#include "ui/InteracaoQt.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kimb {

// mes_ answers month 1 until setMes replaces it.
PainelErro::PainelErro(QWidget* parent, TDM& dm) : QWidget(parent), dm_(&dm), mes_([] { return 1; }) {
    setObjectName("PANEL_ERRO");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);

    lblTitulo = new QLabel("   INCONSISTÊNCIAS ENCONTRADAS QUE PRECISAM SER CORRIGIDAS", this);
    lblTitulo->setObjectName("lblTitulo");
    QFont f = lblTitulo->font();
    f.setBold(true);
    lblTitulo->setFont(f);
    lblTitulo->setAutoFillBackground(true);
    lblTitulo->setStyleSheet("QLabel { background: #8b0000; color: white; padding: 4px; }");
    v->addWidget(lblTitulo);

    MEMO1 = new QPlainTextEdit(this);
    MEMO1->setObjectName("MEMO1");
    MEMO1->setReadOnly(true);
    MEMO1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MEMO1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    v->addWidget(MEMO1, 1);

    auto* h = new QHBoxLayout;
    btnimprime = new QPushButton("&Imprimir", this);
    btnimprime->setObjectName("btnimprime");
    btnverifica = new QPushButton("&Verificar Novamente", this);
    btnverifica->setObjectName("btnverifica");
    btncorrige = new QPushButton("Corrigir Inconsistências", this);
    btncorrige->setObjectName("btncorrige");
    h->addWidget(btnimprime);
    h->addWidget(btnverifica);
    h->addStretch(1);
    h->addWidget(btncorrige);
    v->addLayout(h);

    connect(btnimprime, &QPushButton::clicked, this, [this] { btnimprimeClick(); });
    connect(btnverifica, &QPushButton::clicked, this, [this] { btnverificaClick(); });
    connect(btncorrige, &QPushButton::clicked, this, [this] { btncorrigeClick(); });
}

QStringList PainelErro::linhas() const {
    QString t = MEMO1->toPlainText();
    // Without this, an empty text would split into one empty string and the printout would get one
    // empty body line.
    if (t.isEmpty()) return {};
    return t.split('\n');
}

bool PainelErro::btnverificaClick() {
    // Cleared first, so a failed check leaves the panel empty rather than showing stale findings.
    MEMO1->clear();
    bool passou = false;
    try {
        TDM* d = dm();
        if (!d) throw Erro("Conexão com o banco de dados não está aberta.");
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::vector<std::string> r;
        // The inner try restores the wait cursor on any exception before rethrowing. This keeps
        // the override-cursor stack balanced even when the error is shown by the outer handler.
        try {
            r = exporta::verifica_inconsistencia(*d, mes_());
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        QStringList l;
        for (const std::string& s : r) l << qs(s);
        MEMO1->setPlainText(l.join('\n'));
        MEMO1->moveCursor(QTextCursor::Start);
        // Passes only when the check returned no lines at all.
        passou = r.empty();
    } catch (const std::exception& e) {
        mostraMensagem(this, TipoMensagem::Erro, "Erro", qs(e.what()));
        passou = false;
    }
    // Emitted on every path, with false after a failure, so the listener always learns the
    // outcome.
    emit verificado(passou);
    return passou;
}

void PainelErro::btncorrigeClick() {
    try {
        TDM* d = dm();
        if (!d) throw Erro("Conexão com o banco de dados não está aberta.");
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            exporta::corrige_inconsistencia(*d);
            // MEMO1 still holds the findings of the last check. A second correction runs only when
            // that text is not blank. The counts returned by both calls are discarded.
            if (!MEMO1->toPlainText().trimmed().isEmpty()) exporta::corrige_inconsistencia(*d);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        mostraMensagem(this, TipoMensagem::Erro, "Erro", qs(e.what()));
    }
    // Runs even after a failed correction. The panel then shows the database as it stands,
    // including any deletions that were kept.
    btnverificaClick();
}

void PainelErro::btnimprimeClick() { RelInconsistencia::mostraPrevia(this, linhas()); }

} // namespace kimb
