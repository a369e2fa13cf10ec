/*
 * Settles the report font family once per process and builds fonts of that family at a given point
 * size and weight.
 */
#include "report/janelas/Fonte.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace kimb::relatorio {

QString familiaTahoma() {
    // The static lambda runs on the first call only: the first Wine tahoma.ttf that exists and
    // registers gives its first family name, and DejaVu Sans is the fallback.
    static const QString f = [] {
        for (const char* c : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/fonts/truetype/wine/tahoma.ttf"}) {
            if (!QFile::exists(c)) continue;
            int id = QFontDatabase::addApplicationFont(c);
            if (id >= 0) {
                QStringList fs = QFontDatabase::applicationFontFamilies(id);
                if (!fs.isEmpty()) return fs.first();
            }
        }
        return QString("DejaVu Sans");
    }();
    return f;
}

QFont fonteTahoma(double pontos, bool negrito) {
    QFont f(familiaTahoma());
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

} // namespace kimb::relatorio
