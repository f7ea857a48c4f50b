#include "paletteedit.h"

#include "platform/casekey.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace paletteedit {

namespace {

using Change = MapDocument::Change;

// What an edit of the targets' records announces.
MapDocument::Changes recordsChange(const PaletteTargets &targets)
{
    return targets.isDefaults() ? MapDocument::Changes(Change::DefaultAttributes)
                                : MapDocument::Changes(Change::AreaAttributes);
}

// Values match without regard to letter case.
bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The rows' names that count: each once, at its first row, and only those
// the first target holds.
QStringList shownNames(const QList<CaseDict *> &recs, const QStringList &rows)
{
    QStringList shown;
    if (recs.isEmpty())
        return shown;
    const CaseDict &first = *recs.first();
    for (const QString &name : rows) {
        if (name.isEmpty() || !first.hasKey(name) || casekey::contains(shown, name))
            continue;
        shown << name;
    }
    return shown;
}

// One record into the order of shown. Only the names this record holds
// take part, so a record that lacks one (which the palette never shows)
// loses nothing: the places those names hold take them in the rows' order
// and spelling, and every other key stays where it is. True when the
// record changed.
bool orderRecord(CaseDict &rec, const QStringList &shown)
{
    std::vector<std::pair<int, QString>> mine;  // place in the record, name in the rows' order
    for (const QString &name : shown)
        if (const int at = rec.indexOf(name); at >= 0)
            mine.emplace_back(at, name);
    if (mine.empty())
        return false;
    std::vector<int> places;
    places.reserve(mine.size());
    for (const auto &m : mine)
        places.push_back(m.first);
    std::sort(places.begin(), places.end());
    bool changed = false;
    for (size_t j = 0; j < mine.size() && !changed; ++j)
        changed = rec.keyAt(places[j]) != mine[j].second;
    if (!changed)
        return false;
    std::vector<CaseDict::Entry> out = rec.entries();
    for (size_t j = 0; j < mine.size(); ++j)
        out[size_t(places[j])] = {mine[j].second, rec.valueAt(mine[j].first)};
    // The same keys in other places: still distinct.
    rec = CaseDict::fromDistinctEntries(std::move(out));
    return true;
}

bool orderAll(const QList<CaseDict *> &recs, const QStringList &rows)
{
    const QStringList shown = shownNames(recs, rows);
    bool changed = false;
    for (CaseDict *rec : recs)
        changed |= orderRecord(*rec, shown);
    return changed;
}

} // namespace

QString typedText(const MapDocument &doc, const QString &attr, const QString &before, const QString &after)
{
    if (!doc.page.charsetUndeclared)
        return after;
    for (const char *field : {"ACCESSKEY", "TABINDEX", "COORDS"})
        if (casekey::same(attr, QLatin1StringView(field)))
            return after;
    // The edit's stretch: what lies between the text the two have in
    // common at their start and at their end.
    const auto [head, tail] = editEnds(before, after);
    const QString put = after.sliced(head, after.size() - head - tail);
    const QString referenced = referenceLatin1(put);
    if (referenced.size() == put.size())
        return after;
    return after.first(head) + referenced + after.last(tail);
}

PaletteTargets targetsOf(const MapDocument &doc)
{
    PaletteTargets t;
    t.areas = doc.selectedItems;
    return t;
}

namespace {

// The records of targets in doc, for a document and for a read-only one.
template <typename Record, typename Document>
QList<Record *> recordsOf(Document &doc, const PaletteTargets &targets)
{
    QList<Record *> out;
    if (targets.isDefaults()) {
        out << &doc.defaultAttributes;
        return out;
    }
    out.reserve(targets.areas.size());
    for (int i : targets.areas)
        if (i >= 0 && i < doc.attributes.size())
            out << &doc.attributes[i];
    return out;
}

} // namespace

QList<CaseDict *> records(MapDocument &doc, const PaletteTargets &targets)
{
    return recordsOf<CaseDict>(doc, targets);
}

QList<const CaseDict *> records(const MapDocument &doc, const PaletteTargets &targets)
{
    return recordsOf<const CaseDict>(doc, targets);
}

QList<Attribute> commonAttributes(const MapDocument &doc, const PaletteTargets &targets, int most)
{
    const QList<const CaseDict *> recs = records(doc, targets);
    QList<Attribute> out;
    if (recs.isEmpty() || most == 0)
        return out;
    const auto take = [&](const QString &name, const QString &value) {
        if (casekey::same(name, u"SHAPE") || casekey::same(name, u"COORDS"))
            return true;
        out.append({name, value});
        return out.size() != most;
    };
    // A name is common when every other target holds it with the first
    // target's value, so only the first target's names are looked up.
    const CaseDict &first = *recs.first();
    for (const CaseDict::Entry &e : first.entries()) {
        bool common = true;
        for (qsizetype r = 1; common && r < recs.size(); ++r) {
            const int at = recs.at(r)->indexOf(e.first);
            common = at >= 0 && sameText(recs.at(r)->valueAt(at), e.second);
        }
        if (common && !take(e.first, e.second))
            break;
    }
    return out;
}

void setValue(MapDocument &doc, const PaletteTargets &targets, const QString &key, const QString &value)
{
    MapDocument::Batch batch(doc);
    doc.setModified(true);
    // Save writes what the value keeps of a text of its page as the page
    // had it: the value is edited from the first target's value that is
    // such a text, or was edited from one.
    bool noted = doc.page.textRead.isEmpty();
    for (CaseDict *rec : records(doc, targets)) {
        if (!noted)
            noted = doc.page.textRead.valueEdited(key, rec->value(key), value);
        rec->setValue(key, value);
    }
    doc.announce(recordsChange(targets));
}

void setMapName(MapDocument &doc, const QString &name)
{
    MapDocument::Batch batch(doc);
    doc.setModified(true);
    doc.page.textRead.nameEdited(doc.mapName, name);
    doc.mapName = name;
    doc.announce(Change::MapName);
}

bool setCoords(MapDocument &doc, const PaletteTargets &targets, const QString &text)
{
    MapDocument::Batch batch(doc);
    doc.setModified(true);
    const QList<CaseDict *> recs = records(doc, targets);
    if (recs.isEmpty())
        return false;
    const QString before = recs.first()->value(u"COORDS");
    for (CaseDict *rec : recs)
        rec->setValue(QStringLiteral("COORDS"), doc.getHTMLCoords(text, rec->value(u"SHAPE")));
    const bool changed = recs.last()->value(u"COORDS") != before;
    if (changed)
        doc.announce(Change::Areas);
    return changed;
}

void orderKeys(MapDocument &doc, const PaletteTargets &targets, const QStringList &rows)
{
    if (orderAll(records(doc, targets), rows))
        doc.announce(recordsChange(targets));
}

void addAttribute(MapDocument &doc, const PaletteTargets &targets, const QString &name, bool hasValue,
                  const QStringList &rows)
{
    MapDocument::Batch batch(doc);
    doc.winUC.dump(true, QStringLiteral("Add Attribute"));
    const QList<CaseDict *> recs = records(doc, targets);
    for (CaseDict *rec : recs) {
        if (!hasValue)
            rec->setValue(name, QStringLiteral("\t"));
        else if (!rec->hasKey(name))
            rec->setValue(name, QString());
    }
    orderAll(recs, rows);
    doc.setModified(true);
    doc.announce(recordsChange(targets));
}

void removeAttribute(MapDocument &doc, const PaletteTargets &targets, const QString &name,
                     const QStringList &rows)
{
    MapDocument::Batch batch(doc);
    doc.winUC.dump(true, QStringLiteral("Remove Attribute"));
    const QList<CaseDict *> recs = records(doc, targets);
    for (CaseDict *rec : recs)
        rec->remove(name);
    orderAll(recs, rows);
    doc.setModified(true);
    doc.announce(recordsChange(targets));
}

void arrangeAttributes(MapDocument &doc, const PaletteTargets &targets, const QStringList &rows, bool moved)
{
    MapDocument::Batch batch(doc);
    if (moved) {
        doc.setModified(true);
        doc.winUC.dump(true, QStringLiteral("Arrange Attributes"));
    }
    orderKeys(doc, targets, rows);
}

} // namespace paletteedit
