#pragma once
// The localized text of an English user-interface text. The English text is
// the key; a line end stands in the key as "*", and one trailing "…" or ":"
// is set aside and put back after the lookup.

#include <QString>

namespace localizationModule {

QString lookup(const QString &s);

// The platform line end that every multi-line text uses.
inline const QString &lineEnd()
{
    static const QString le = QStringLiteral("\n");
    return le;
}

} // namespace localizationModule
