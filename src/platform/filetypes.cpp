#include "filetypes.h"

#include "stringstable.h"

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
    const QString pictures = QStringLiteral("Pictures");
    r.push_back({QStringLiteral("text/html"), QStringLiteral(".htm;.html;.shtml"), QStringLiteral("TEXT"), any,
                 QStringLiteral("Web pages")});
    // The usual extensions first: a narrow chooser shows a filter's start.
    r.push_back({QStringLiteral("image/jpeg"), QStringLiteral(".jpg;.jpeg;.jpe;.jfif"), QStringLiteral("JPEG"), any,
                 pictures});
    r.push_back({QStringLiteral("image/png"), QStringLiteral(".png"), QStringLiteral("PNGf"), any, pictures});
    r.push_back({QStringLiteral("image/gif"), QStringLiteral(".gif"), QStringLiteral("GIFf"), any, pictures});
    r.push_back({QStringLiteral("text/cern"), QStringLiteral(".conf"), QStringLiteral("TEXT"), any,
                 QStringLiteral("CERN map files")});
    r.push_back({QStringLiteral("text/ncsa"), QStringLiteral(".map"), QStringLiteral("TEXT"), any,
                 QStringLiteral("NCSA map files")});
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
    QStringList descriptions;
    QStringList patterns;
    for (const QString &n : typeNames) {
        const FileType *t = byName(n);
        if (!t)
            continue;
        QString description;
        if (!stringstable::find(t->description, &description))
            description = t->description;
        if (!descriptions.contains(description))
            descriptions << description;
        for (const QString &e : extensionsOf(n))
            patterns << QStringLiteral("*.") + e;
    }
    if (patterns.isEmpty())
        return QString();
    return descriptions.join(QStringLiteral(", ")) + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

} // namespace filetypes
