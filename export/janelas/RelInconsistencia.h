#pragma once
// The printed list of inconsistencies: Letter paper, a header with title,
// page of pages and subtitle, the panel's text as one justified block that
// flows over the pages, and the end mark.
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace kimb::RelInconsistencia {

// Letter paper (216 x 279 mm), portrait, margins of 6.35 mm.
void configuraImpressora(QPrinter& printer);
// Paints the list on `printer` (already configured); returns the pages printed.
int imprimeRelatorio(QPrinter& printer, const QStringList& linhas);
// Writes the list as a PDF file; returns the pages written (0 on failure).
int salvaPdf(const QString& caminho, const QStringList& linhas);
// On-screen preview, from which the person prints.
void mostraPrevia(QWidget* dono, const QStringList& linhas);

} // namespace kimb::RelInconsistencia
