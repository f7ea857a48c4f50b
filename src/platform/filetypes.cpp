#include "filetypes.h"

namespace filetypes {
namespace {
std::vector<FileType> &registry()
{
    static std::vector<FileType> r;
    return r;
}
} // namespace

void initialize()
{
    auto &r = registry();
    if (!r.empty())
        return;
    const QString any = QStringLiteral("????");
    r.push_back({QStringLiteral("text/html"), QStringLiteral(".htm;.html;.shtml"), QStringLiteral("TEXT"), any});
    r.push_back({QStringLiteral("image/jpeg"), QStringLiteral(".jfif;.jpe;.jpeg;.jpg"), QStringLiteral("JPEG"), any});
    r.push_back({QStringLiteral("image/png"), QStringLiteral(".png"), QStringLiteral("PNGf"), any});
    r.push_back({QStringLiteral("image/gif"), QStringLiteral(".gif"), QStringLiteral("GIFf"), any});
    r.push_back({QStringLiteral("text/cern"), QStringLiteral(".conf"), QStringLiteral("TEXT"), any});
    r.push_back({QStringLiteral("text/ncsa"), QStringLiteral(".map"), QStringLiteral("TEXT"), any});
}

const std::vector<FileType> &all()
{
    return registry();
}

const FileType *byName(const QString &name)
{
    for (const auto &t : registry())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList extensionsOf(const QString &name)
{
    QStringList out;
    if (const FileType *t = byName(name))
        for (const QString &e : t->extensions.split(u';', Qt::SkipEmptyParts))
            out << (e.startsWith(u'.') ? e.mid(1) : e);
    return out;
}

QString nameFilter(const QStringList &typeNames)
{
    QStringList patterns;
    for (const QString &n : typeNames)
        for (const QString &e : extensionsOf(n))
            patterns << QStringLiteral("*.") + e;
    if (patterns.isEmpty())
        return QString();
    return typeNames.join(QStringLiteral(", ")) + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

} // namespace filetypes
