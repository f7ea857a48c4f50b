#include "valuemenu.h"

#include "app/app.h"
#include "app/hmenu.h"
#include "model/mapdocument.h"
#include "mapcode/htmltext.h"
#include "platform/casekey.h"
#include "settings/localization.h"

#include <QSet>

#include <utility>

using localizationModule::lookup;

namespace valuemenu {

namespace {

// Values met so far, letter case ignored: of values that differ only in
// case the first one met is the one offered.
//
// Folding a value costs its length, and a map may hold thousands of long
// ones, so a value is folded only when it may be among those met: folding
// keeps a text's length, so a value of a length never met is not; and a
// text that many records share (one palette edit writes the same text into
// every shown area) is folded once, then known by its storage.
class Offered {
public:
    bool contains(const QString &v)
    {
        if (!m_lengths.contains(v.size()))
            return false;
        if (m_known.contains(storageOf(v)))
            return true;
        if (!m_folded.contains(v.toCaseFolded()))
            return false;
        remember(v);
        return true;
    }
    void insert(const QString &v)
    {
        m_folded.insert(v.toCaseFolded());
        m_lengths.insert(v.size());
        remember(v);
    }

private:
    using Storage = std::pair<const QChar *, qsizetype>;
    static Storage storageOf(const QString &v) { return {v.constData(), v.size()}; }
    // A copy of v is kept with its storage, which thus stays v's (shared
    // text is never written in place) for as long as it is known.
    void remember(const QString &v)
    {
        if (!m_known.contains(storageOf(v))) {
            m_known.insert(storageOf(v));
            m_kept.append(v);
        }
    }

    QSet<QString> m_folded;
    QSet<qsizetype> m_lengths;
    QSet<Storage> m_known;
    QList<QString> m_kept;
};

// The records of a document in the order the menu lists their values: the
// default attributes, then the areas from the front-most one.
template <typename F>
void forEachRecord(const MapDocument &doc, F &&f)
{
    f(doc.defaultAttributes);
    for (const CaseDict &rec : doc.attributes)
        f(rec);
}

// Fills the menu, or with no menu only looks whether there would be an
// item: the first one found ends the search.
class Builder {
public:
    Builder(const Request &r, MenuItem *root)
        : m_r(r)
        , m_root(root)
        , m_factory(app().HMenu ? *app().HMenu : m_fallback)
    {
    }

    // True when the menu has (or, looking only, would have) an item.
    bool run()
    {
        if (!m_r.doc)
            return false;
        // Some rows' menus have items whatever the values are: looking
        // needs no value at all.
        if (looking() && alwaysHasItems())
            return true;
        // Neither the current value nor an empty or value-less one is
        // ever offered.
        m_offered.insert(htmlModule::trimHtml(m_r.text, m_r.attr));
        m_offered.insert(QString());
        m_offered.insert(QStringLiteral("\t"));

        if (m_r.mapNameRow)
            mapNames();
        else if (casekey::same(m_r.attr, u"COORDS"))
            coordinates();
        else
            values();
        if (found())
            return true;

        if (m_r.tooWide && offer(lookup(QStringLiteral("Edit…")), kEdit, true))
            return true;
        return m_root && m_root->count() > 0;
    }

private:
    bool looking() const { return m_root == nullptr; }
    bool found() const { return looking() && m_found; }
    // The coordinates' commands, the frame targets, the link helpers.
    bool alwaysHasItems() const
    {
        return !m_r.mapNameRow && (casekey::same(m_r.attr, u"COORDS") || casekey::same(m_r.attr, u"TARGET") || casekey::same(m_r.attr, u"HREF"));
    }

    // Offers an item on the root menu; a separator goes before the first
    // item of a group when an earlier group has items. True when only
    // looking: the search is over.
    bool offer(const QString &text, const QString &tag, bool firstOfGroup)
    {
        if (looking()) {
            m_found = true;
            return true;
        }
        separateGroup(firstOfGroup);
        m_root->append(m_factory.getHMenu(text, tag, false));
        return false;
    }
    void separateGroup(bool firstOfGroup)
    {
        if (firstOfGroup && m_group) {
            m_root->append(m_factory.getSeparator());
            m_group = false;
        }
    }

    // The other documents' map names, one group without separators.
    void mapNames()
    {
        bool first = true;
        for (const OtherDocument &o : m_r.others) {
            if (!o.doc || o.doc == m_r.doc)
                continue;
            const QString &name = o.doc->mapName;
            if (m_offered.contains(name))
                continue;
            if (offer(name, name, first))
                return;
            first = false;
            m_offered.insert(name);
            m_group = true;
        }
    }

    // The coordinates' commands. This row's group flag stays down, so
    // "Edit…" follows the Set bounds item directly.
    void coordinates()
    {
        // Every value a percentage: the commas are one fewer than the
        // percent signs.
        if (m_r.text.count(u'%') != m_r.text.count(u',') + 1)
            m_root->append(m_factory.getHMenu(lookup(QStringLiteral("Change to percentage values")), kPercentage, false));
        if (m_r.text.contains(u'%'))
            m_root->append(m_factory.getHMenu(lookup(QStringLiteral("Change to absolute values")), kAbsolute, false));
        m_root->append(m_factory.getSeparator());
        const QString bounds = lookup(QStringLiteral("Set Bounds…"));
        m_root->append(m_factory.getHMenu(bounds.left(1).toUpper() + bounds.mid(1).toLower(), kBounds, false));
    }

    void values()
    {
        if (casekey::same(m_r.attr, u"TARGET")) {
            const QStringList texts = {QStringLiteral("New window"), QStringLiteral("Current frame"),
                                       QStringLiteral("Parent frame or window"), QStringLiteral("Current window")};
            const QStringList tags = {QStringLiteral("_blank"), QStringLiteral("_self"), QStringLiteral("_parent"),
                                      QStringLiteral("_top")};
            for (qsizetype i = 0; i < texts.size(); ++i) {
                m_root->append(m_factory.getHMenu(lookup(texts.at(i)), tags.at(i), false));
                m_offered.insert(tags.at(i));
            }
            m_group = true;
        }
        if (thisDocument() || otherDocuments())
            return;
        if (casekey::same(m_r.attr, u"HREF")) {
            if (offer(lookup(QStringLiteral("E-mail…")), kMail, true))
                return;
            offer(lookup(QStringLiteral("Choose…")), kChoose, false);
            m_group = true;
        }
    }

    // This document's values of the attribute, one group. True when only
    // looking and one was found.
    bool thisDocument()
    {
        bool first = true;
        bool stop = false;
        forEachRecord(*m_r.doc, [&](const CaseDict &rec) {
            if (stop)
                return;
            const int at = rec.indexOf(m_r.attr);
            if (at < 0)
                return;
            const QString &v = rec.valueAt(at);
            if (m_offered.contains(v))
                return;
            if (offer(v, v, first)) {
                stop = true;
                return;
            }
            first = false;
            m_offered.insert(v);
        });
        if (stop)
            return true;
        if (!first)
            m_group = true;
        return false;
    }

    // One submenu per other document that uses the attribute, titled with
    // the document's window title. Each document has its own offered
    // values: a value listed above may stand in a submenu as well.
    bool otherDocuments()
    {
        bool first = true;
        for (const OtherDocument &o : m_r.others) {
            if (!o.doc || o.doc == m_r.doc)
                continue;
            Offered seen;
            MenuItem *sub = nullptr;
            bool stop = false;
            forEachRecord(*o.doc, [&](const CaseDict &rec) {
                if (stop)
                    return;
                const int at = rec.indexOf(m_r.attr);
                if (at < 0)
                    return;
                const QString &v = rec.valueAt(at);
                if (v.isEmpty() || v == u"\t" || seen.contains(v))
                    return;
                if (looking()) {
                    m_found = true;
                    stop = true;
                    return;
                }
                if (!sub) {
                    separateGroup(first);
                    first = false;
                    auto menu = std::make_unique<MenuItem>(o.title);
                    menu->setSubmenu(true);
                    sub = m_root->append(std::move(menu));
                }
                // The item is known by its text.
                sub->append(m_factory.getHMenu(v, QString(), false));
                seen.insert(v);
            });
            if (stop)
                return true;
        }
        if (!first)
            m_group = true;
        return false;
    }

    const Request &m_r;
    MenuItem *m_root;
    const ::HMenu m_fallback{};
    const ::HMenu &m_factory;
    Offered m_offered;
    bool m_group = false;
    bool m_found = false;
};

} // namespace

bool hasMenu(const Request &r)
{
    return Builder(r, nullptr).run();
}

std::unique_ptr<MenuItem> build(const Request &r)
{
    auto root = std::make_unique<MenuItem>();
    Builder(r, root.get()).run();
    return root;
}

} // namespace valuemenu
