#include "localization.h"

#include "platform/stringstable.h"

namespace localizationModule {

QString lookup(const QString &s)
{
    if (s.isEmpty() || s == QStringLiteral("-"))
        return s;
    QString k = s;
    k.replace(lineEnd(), QStringLiteral("*"));
    QString suffix;
    if (k.endsWith(QChar(0x2026))) {
        suffix = QString(QChar(0x2026));
        k.chop(1);
    } else if (k.endsWith(u':')) {
        suffix = QStringLiteral(":");
        k.chop(1);
    }
    QString r;
    if (!stringstable::find(k, &r))
        r = k; // no entry: the key itself comes back
    r += suffix;
    r.replace(QStringLiteral("*"), lineEnd());
    if (r.isEmpty())
        return s;
    // An empty translation gives the text as it was passed in.
    if (r == suffix && stringstable::find(k, nullptr))
        return s;
    return r;
}

} // namespace localizationModule
