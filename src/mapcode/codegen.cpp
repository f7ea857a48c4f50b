#include "codegen.h"

#include "htmltext.h"
#include "mapsinpage.h"
#include "relpath.h"

#include "settings/localization.h"
#include "settings/settingsclass.h"
#include "model/coordfields.h"
#include "model/mapdocument.h"
#include "platform/casekey.h"
#include "platform/numbers.h"
#include "platform/seams.h"

#include <QVarLengthArray>
#include <algorithm>
#include <vector>

namespace mapcode {

namespace {

const QString &lineEnd()
{
    return localizationModule::lineEnd();
}

bool isTab(const QString &value)
{
    return value.size() == 1 && value.at(0) == u'\t';
}

// The code style of one generation, read from the preferences once.
struct Style {
    bool xhtml = false;
    int trimCode = 0;
    bool tagsUpper = true;
    bool attrsUpper = true;
    bool scriptKeep = true;
    QString indent; // line end and blanks before an attribute name; empty unless trimCode is 2

    Style(const settingsClass &s, bool isXhtml)
        : xhtml(isXhtml), trimCode(s.trimCodeClamped()), tagsUpper(s.caseTagsUppercase),
          attrsUpper(s.caseAttrsUppercase), scriptKeep(s.caseScriptKeep)
    {
        if (trimCode == 2)
            indent = lineEnd() + QString(s.trimIndentClamped(), u' ');
    }

    // Letter case changes the ASCII letters of a name only, as HTML reads
    // names: any other letter changed would make another name.
    QString codeCase(const QString &text, int kind) const
    {
        if (kind == AttrName) {
            QString out;
            appendAttrName(out, text);
            return out;
        }
        if (xhtml)
            return casekey::toLower(text);
        if (kind == TagText)
            return tagsUpper ? casekey::toUpper(text) : casekey::toLower(text);
        return text;
    }

    QString eol() const { return trimCode > 0 ? lineEnd() : QString(); }

    // Appends the indent and the attribute name in its letter case: in
    // XHTML lower case; a name of both cases kept as it is when the
    // preferences say so; else the preferred case. The name is cased while
    // it is copied.
    void appendAttrName(QString &out, const QString &name) const
    {
        out += indent;
        const bool hasLower = casekey::hasLower(name), hasUpper = casekey::hasUpper(name);
        const bool keep = !xhtml && hasLower && hasUpper && scriptKeep;
        const bool upper = !xhtml && attrsUpper;
        const qsizetype at = out.size();
        out += name;
        if (keep || (upper && !hasLower) || (!upper && !hasUpper))
            return;
        for (QChar *p = out.data() + at, *end = out.data() + out.size(); p != end; ++p)
            *p = QChar(upper ? casekey::upper(p->unicode()) : casekey::lower(p->unicode()));
    }
};

class Generator {
public:
    Generator(const MapDocument &doc, const settingsClass &settings, bool xhtml, bool strict)
        : m_doc(doc), m_settings(settings), m_style(settings, xhtml), m_strict(strict)
    {
    }

    // The code, or false after a strict failure (its alert shown).
    bool run(bool includeAreas, bool includeImg, bool includeMapTags, bool selectedOnly,
             QString &out)
    {
        QString name = m_doc.mapName;
        if (name.isEmpty()) {
            if (m_strict && includeMapTags) {
                const QString &le = lineEnd();
                seams::alert(localizationModule::lookup(QStringLiteral("Could not save")) + le + le
                             + localizationModule::lookup(QStringLiteral(
                                 "You must set the name of the map. Deselect all items and set "
                                 "the name in the Default Attributes window.")));
                return false;
            }
            if (!m_strict)
                name = QStringLiteral("untitled");
        }

        out.clear();
        if (includeAreas) {
            if (!writeMap(name, includeMapTags, selectedOnly, out))
                return false;
            // A page of undeclared charset keeps its bytes: its letters
            // beyond ASCII are none that an entity could name.
            if (m_doc.page.mapEncoding.isEmpty()
                || (m_settings.alwaysConvertEntities && !m_doc.page.charsetUndeclared))
                out = htmlModule::convertEntities(out, QStringLiteral("textToHtml"));
        }
        if (includeAreas && includeImg && !selectedOnly)
            out += lineEnd();
        if (includeImg)
            writeImg(name, out);
        return true;
    }

private:
    QString cc(const QString &text, int kind) const { return m_style.codeCase(text, kind); }
    QString hx(const QString &html, const QString &xhtml) const
    {
        return m_style.xhtml ? xhtml : html;
    }

    // " NOHREF", or in XHTML ' nohref="nohref"'.
    void writeNoLink(QString &out) const
    {
        writeValueless(QStringLiteral("NOHREF"), out);
    }

    // One attribute; false after a strict quote conflict.
    bool writeAttribute(const QString &key, const QString &value, bool inArea, QString &out) const
    {
        using L = QLatin1StringView;
        if (inArea
            && (key.isEmpty() || casekey::same(key, L("SHAPE")) || casekey::same(key, L("COORDS"))
                || casekey::same(key, L("NOHREF"))))
            return true;
        if (value.isEmpty() && casekey::same(key, L("HREF"))) {
            writeValueless(QStringLiteral("NOHREF"), out);
            return true;
        }
        if (value.isEmpty() && (casekey::same(key, L("TABINDEX")) || casekey::same(key, L("ACCESSKEY"))))
            return true;
        if (isTab(value)) {
            writeValueless(key, out);
            return true;
        }
        // The quote character; a value with a double quote may need the
        // apostrophe, or its double quotes turned into apostrophes. A name
        // is written as the page had it (see appendName).
        if (htmlModule::keepsValueAsWritten(key)) {
            out += u' ';
            m_style.appendAttrName(out, key);
            out += u'=';
            appendName(out, value);
            return true;
        }
        QString v = value;
        QChar quote = u'"';
        if (v.contains(u'"')) {
            const QString q = htmlModule::getNestingChar(v, m_strict);
            if (q.size() != 1)
                return false; // "error": the alert has been shown
            quote = q.at(0);
        }
        out += u' ';
        m_style.appendAttrName(out, key);
        out += u'=';
        out += quote;
        out += v;
        out += quote;
        return true;
    }

    // A name in quotes: a name read from a page is kept as written and may
    // hold any character. In double quotes, or in apostrophes when it holds
    // a double quote; a name that holds both has its double quotes written
    // as "&quot;", which reads as the same name.
    static void appendName(QString &out, const QString &name, QStringView prefix = {})
    {
        QChar quote = u'"';
        QString quoted;
        const QString *v = &name;
        if (name.contains(u'"')) {
            if (!name.contains(u'\'')) {
                quote = u'\'';
            } else {
                quoted = name;
                quoted.replace(u'"', QStringLiteral("&quot;"));
                v = &quoted;
            }
        }
        out += quote;
        out += prefix;
        out += *v;
        out += quote;
    }

    // The MAP tag's NAME or ID (key): a blank, then the name in quotes, or
    // the bare key where the page wrote it without a value.
    void writeMapName(const QString &key, const QString &value, QString &out) const
    {
        out += u' ';
        if (isTab(value)) {
            out += cc(key, AttrName);
            return;
        }
        out += cc(key + u'=', AttrName);
        appendName(out, value);
    }

    // A value-less attribute: the bare name, or in XHTML the name as its
    // own value.
    void writeValueless(const QString &key, QString &out) const
    {
        out += u' ';
        m_style.appendAttrName(out, key);
        if (m_style.xhtml) {
            out += u"=\"";
            out += casekey::toLower(key);
            out += u'"';
        }
    }

    bool writeMap(const QString &name, bool includeMapTags, bool selectedOnly, QString &out) const
    {
        const QString qm = htmlModule::qm();
        const QString eol = m_style.eol();
        const QString areaClose = hx(QStringLiteral(">"), QStringLiteral(" />"));
        const QString areaTag = cc(QStringLiteral("<AREA "), TagText);
        const QString shapeName = cc(QStringLiteral("SHAPE="), AttrName);
        const QString coordsName = cc(QStringLiteral("COORDS="), AttrName);

        out.reserve(qsizetype(m_doc.attributes.size()) * 160 + 256);
        if (includeMapTags) {
            // The page's IMG, style sheets and scripts find the map by the
            // NAME and ID its page gave it: they stay, but for the one that
            // held the name the map had before it was renamed. XHTML finds
            // a map by its ID: one is written where the page had none.
            const MapTagNames tag = mapTagNames(m_doc.page, name);
            out += cc(QStringLiteral("<MAP"), TagText);
            writeMapName(QStringLiteral("NAME"), tag.name.isNull() ? name : tag.name, out);
            if (!tag.id.isNull() || m_style.xhtml)
                writeMapName(QStringLiteral("ID"), tag.id.isNull() ? name : tag.id, out);
            out += m_doc.mapCode;
            out += u'>';
            out += eol;
        }

        std::vector<char> selected;
        if (selectedOnly) {
            selected.assign(size_t(m_doc.attributes.size()), 0);
            for (int i : m_doc.selectedItems) {
                if (i >= 0 && i < m_doc.attributes.size())
                    selected[size_t(i)] = 1;
            }
        }

        for (qsizetype i = 0; i < m_doc.attributes.size(); ++i) {
            if (selectedOnly && !selected[size_t(i)])
                continue;
            const CaseDict &area = m_doc.attributes.at(i);
            const QString *shape = nullptr;
            const QString *coords = nullptr;
            bool hasLink = false;
            for (const CaseDict::Entry &e : area.entries()) {
                if (!shape && casekey::same(e.first, QLatin1StringView("SHAPE")))
                    shape = &e.second;
                else if (!coords && casekey::same(e.first, QLatin1StringView("COORDS")))
                    coords = &e.second;
                else if (casekey::same(e.first, QLatin1StringView("HREF")))
                    hasLink = true;
            }
            if (!shape || !coords || isOutsidePicture(*shape, *coords))
                continue;

            out += areaTag;
            out += shapeName;
            out += u'"';
            out += *shape;
            out += u"\" ";
            out += coordsName;
            out += u'"';
            out += *coords;
            out += u'"';
            if (!hasLink)
                writeNoLink(out);
            for (const CaseDict::Entry &e : area.entries()) {
                if (!writeAttribute(e.first, e.second, true, out))
                    return false;
            }
            out += areaClose;
            out += eol;
        }

        if (!selectedOnly && wantsDefaultArea()) {
            const CaseDict &defaults = m_doc.defaultAttributes;
            out += areaTag;
            out += shapeName;
            out += qm + QStringLiteral("default") + qm;
            if (m_settings.safariSavvy) {
                out += u' ';
                out += coordsName;
                out += qm + QStringLiteral("0,0,") + QString::number(m_doc.imageW) + u','
                       + QString::number(m_doc.imageH) + qm;
            }
            if (!defaults.hasKey(u"HREF"))
                writeNoLink(out);
            for (const CaseDict::Entry &e : defaults.entries()) {
                if (!writeAttribute(e.first, e.second, false, out))
                    return false;
            }
            out += areaClose;
            out += eol;
        }

        if (includeMapTags)
            out += cc(QStringLiteral("</MAP>"), TagText);
        return true;
    }

    // The area lies wholly outside the picture, measured by its real
    // extent; one that touches an edge is inside.
    bool isOutsidePicture(const QString &shape, const QString &coords) const
    {
        const MapDocument::Box box = m_doc.getExtentBox(shape, coords);
        return box.left > m_doc.imageW || box.right < 0 || box.top > m_doc.imageH || box.bottom < 0;
    }

    // The default area is written when the preference asks for it or when
    // the default attributes hold anything but one empty link.
    bool wantsDefaultArea() const
    {
        const CaseDict &d = m_doc.defaultAttributes;
        if (m_settings.alwaysCreateDefault || d.count() >= 2)
            return true;
        return d.count() == 1
               && !(casekey::same(d.keyAt(0), QLatin1StringView("HREF")) && d.valueAt(0).isEmpty());
    }

    QString imageSource() const
    {
        QString src;
        if (!m_doc.graphicUrl.isEmpty())
            src = m_doc.graphicUrl;
        else if (!m_doc.page.codeSrc.isEmpty())
            src = pathAsUrl(getRelPath(m_doc.graphicSrc, m_doc.page.codeSrc));
        else
            src = pathAsUrl(m_doc.graphicSrc.section(u'/', -1));
        // A double quote would end the attribute early; in an address it
        // is written in its escaped form.
        src.replace(u'"', QStringLiteral("%22"));
        return src;
    }

    void writeImg(const QString &name, QString &out) const
    {
        const QString qm = htmlModule::qm();
        out += cc(QStringLiteral("<IMG "), TagText);
        out += cc(QStringLiteral("SRC="), AttrName);
        out += qm + imageSource() + qm;
        out += u' ';
        out += cc(QStringLiteral("WIDTH="), AttrName);
        out += qm + QString::number(m_doc.imageW) + qm;
        out += u' ';
        out += cc(QStringLiteral("HEIGHT="), AttrName);
        out += qm + QString::number(m_doc.imageH) + qm;
        out += u' ';
        out += cc(QStringLiteral("USEMAP="), AttrName);
        appendName(out, name, u"#");
        if (m_style.xhtml) {
            out += QStringLiteral(" />");
        } else {
            out += u' ';
            out += cc(QStringLiteral("BORDER="), AttrName);
            out += qm + u'0' + qm;
            out += u'>';
        }
    }

    const MapDocument &m_doc;
    const settingsClass &m_settings;
    Style m_style;
    bool m_strict;
};

QString generate(const MapDocument &doc, const settingsClass &settings, bool xhtml,
                 bool includeAreas, bool includeImg, bool includeMapTags, bool strict,
                 bool selectedOnly, bool visible, bool *ok)
{
    *ok = true;
    if (!visible)
        return QString();
    Generator g(doc, settings, xhtml, strict);
    QString out;
    if (!g.run(includeAreas, includeImg, includeMapTags, selectedOnly, out)) {
        *ok = false;
        return QStringLiteral("error");
    }
    return out;
}

} // namespace

QString codeCase(const MapDocument &doc, const settingsClass &settings, const QString &text,
                 int kind)
{
    return Style(settings, doc.page.isXHTML).codeCase(text, kind);
}

QString htmlXhtml(const MapDocument &doc, const QString &htmlForm, const QString &xhtmlForm)
{
    return doc.page.isXHTML ? xhtmlForm : htmlForm;
}

QString getHTML(const MapDocument &doc, const settingsClass &settings, bool includeAreas,
                bool includeImg, bool includeMapTags, bool strict, bool selectedOnly,
                bool visible)
{
    bool ok = true;
    return generate(doc, settings, doc.page.isXHTML, includeAreas, includeImg, includeMapTags, strict,
                    selectedOnly, visible, &ok);
}

MapTagNames mapTagNames(const PageOrigin &page, const QString &name)
{
    MapTagNames tag{page.mapNameAttr, page.mapIdAttr};
    const QString now = htmlModule::decodeAttributeValue(name);
    const auto holds = [](const QString &value, const QString &decoded) {
        return htmlModule::namesMap(value) && htmlModule::decodeAttributeValue(value) == decoded;
    };
    const QString before = htmlModule::decodeAttributeValue(page.originalMapName);
    if (now != before) {
        if (holds(tag.name, before))
            tag.name = name;
        if (holds(tag.id, before))
            tag.id = name;
    }
    // The tag carries the map's name: where neither holds it, NAME does.
    if (!holds(tag.name, now) && !holds(tag.id, now))
        tag.name = name;
    return tag;
}

Charset getMapEncoding(const MapDocument &doc)
{
    return doc.page.mapEncoding.isEmpty() ? Charset::latin1() : Charset::forName(doc.page.mapEncoding);
}

QString getNamedTag(const MapDocument &doc, int index, const QString &key)
{
    if (index < 0 || index >= doc.attributes.size())
        return QString();
    return doc.attributes.at(index).value(key);
}

bool copyCode(const MapDocument &doc, const settingsClass &settings, bool withImage, bool visible)
{
    // The copy takes the form of new maps; the document keeps its own.
    bool ok = true;
    const QString code = generate(doc, settings, settings.newXhtml, true, withImage, true, true,
                                  false, visible, &ok);
    if (!ok)
        return false;
    // What the map's page can hold: characters its charset lacks become
    // numeric character references. A charset we do not know leaves the
    // code as it is.
    const Charset cs = getMapEncoding(doc);
    seams::clipboard().setText(cs.isKnown() ? cs.decode(cs.encode(code)) : code);
    return true;
}

} // namespace mapcode
