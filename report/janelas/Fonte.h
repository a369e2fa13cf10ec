#pragma once
// Fonts of the printed reports: Tahoma (from the Wine fonts, when the machine
// has them) or the default sans-serif face.
#include <QFont>
#include <QString>

namespace kimb::relatorio {

QString familiaTahoma();
QFont fonteTahoma(double pontos, bool negrito = false);

} // namespace kimb::relatorio
