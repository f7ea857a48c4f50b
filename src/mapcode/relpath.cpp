#include "relpath.h"

#include <QStringView>

QString getRelPath(const QString &target, const QString &base)
{
    QStringView rest(target);
    int ups = 0;
    bool diverged = false;
    for (QStringView field : QStringView(base).tokenize(u'/')) {
        if (diverged) {
            ++ups;
            continue;
        }
        const qsizetype slash = rest.indexOf(u'/');
        const QStringView head = slash < 0 ? rest : rest.left(slash);
        if (head != field)
            diverged = true;
        else if (slash >= 0)
            rest = rest.mid(slash + 1);
        // A last component equal to the field stays: it is the file's name.
    }
    QString out;
    out.reserve(ups * 3 + rest.size());
    for (int i = 0; i < ups; ++i)
        out += QStringLiteral("../");
    out += rest;
    return out;
}
