#include "pagesaving.h"

#include "files/comparecodewin.h"
#include "files/filealerts.h"
#include "files/namechangedwin.h"
#include "files/replaceintowin.h"
#include "files/styledtextwin.h"
#include "mapcode/codegen.h"
#include "mapcode/htmltext.h"
#include "mapcode/mapsinpage.h"
#include "platform/atomicfile.h"
#include "platform/charset.h"
#include "platform/regularfile.h"
#include "platform/seams.h"
#include "platform/showntext.h"
#include "platform/textpos.h"
#include "settings/localization.h"
#include "settings/settingsclass.h"
#include "model/mapdocument.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

using localizationModule::lookup;

namespace pageSaving {

namespace {

StyledTextTest &styledSlot()
{
    static StyledTextTest test;
    return test;
}

bool isStyled(const QString &page)
{
    return styledSlot() && styledSlot()(page);
}

// "Could not save" and the page's name, two line ends, the reason, and the
// hint to copy the code instead.
void couldNotSave(const QString &page, const QString &reason, QWidget *parent)
{
    seams::alert(fileAlerts::couldNotSave(page, reason) + QStringLiteral(". ")
                     + lookup(QStringLiteral("Choose Copy Code to Clipboard from the File-menu instead"))
                     + QLatin1Char('.'),
                 seams::AlertIcon::Note, parent);
}

void noPrivileges(const QString &page, QWidget *parent)
{
    couldNotSave(page, lookup(QStringLiteral("You don't have writing priveleges to the file")), parent);
}

void changedOnDisk(const QString &page, QWidget *parent)
{
    couldNotSave(page, lookup(QStringLiteral("The file has been changed since it was opened")), parent);
}

// The map's code, strict, for the page it is to go into: its form and
// charset (entities) are the target's.
QString strictCode(MapDocument &doc, const settingsClass &settings, const PageOrigin &target)
{
    // The generator reads the form and charset from the document; the
    // target stands in for the page only while the code is made.
    // (target may be the document's own page.)
    PageOrigin page = target;
    std::swap(doc.page, page);
    const QString code = mapcode::getHTML(doc, settings, true, false, true, true, false);
    std::swap(doc.page, page);
    return code;
}

// The map's text as a page that declares no charset takes it in. A map
// read from a page with a charset (or made new) going into a page of
// undeclared charset brings letters, not bytes of that page, and they go in
// as references; the document holds them so once the page is written. Into
// a page read in the charset detected for it, where a byte could turn what
// browsers detect, every character beyond ASCII goes as a reference but in
// the texts that page held when the map was read from it, which go back as
// they were, and in what the user's edits left of them; the document keeps
// its letters.
class TextBroughtIn {
public:
    TextBroughtIn(MapDocument &doc, const PageOrigin &target) : m_doc(doc), m_target(target)
    {
        if (target.charsetUndeclared && !doc.page.charsetUndeclared) {
            m_held = true;
            referenceAll(referenceLatin1);
        } else if (target.charsetDetected) {
            referenceBroughtIn(target.textRead);
        }
    }
    TextBroughtIn(const TextBroughtIn &) = delete;
    TextBroughtIn &operator=(const TextBroughtIn &) = delete;

    // The map's strict code for the page, made from the text as it goes in.
    // (The document holds that text only while the code is made.)
    QString code(const settingsClass &settings)
    {
        if (!m_changed)
            return strictCode(m_doc, settings, m_target);
        swapText();
        const QString code = strictCode(m_doc, settings, m_target);
        swapText();
        return code;
    }
    // The map's name as it goes in.
    const QString &name() const { return m_changed ? m_name : m_doc.mapName; }
    // The page has been written and the document has taken it: where the
    // document holds the text as it went in, it takes that text; where it
    // keeps its own, Revert brings back the map as the document held it.
    void keep(const settingsClass &settings)
    {
        if (!m_changed)
            return;
        m_changed = false;
        if (!m_held) {
            // As the page's code was made, so this is (no alert).
            const QString own = strictCode(m_doc, settings, m_target);
            if (own.compare(QLatin1String("error"), Qt::CaseInsensitive) != 0)
                m_doc.page.originalCode = own;
            return;
        }
        swapText();
        m_doc.page.originalMapName = m_doc.mapName;
        m_doc.announce(MapDocument::Change::AreaAttributes | MapDocument::Change::DefaultAttributes
                       | MapDocument::Change::MapName);
    }

private:
    void copyText()
    {
        m_areas = m_doc.attributes;
        m_defaults = m_doc.defaultAttributes;
        m_mapCode = m_doc.mapCode;
        m_name = m_doc.mapName;
    }
    void referenceAll(QString (*reference)(const QString &))
    {
        copyText();
        const auto referenceRecord = [reference](CaseDict &record) {
            for (int i = 0; i < record.count(); ++i)
                record.setValueAt(i, reference(record.valueAt(i)));
        };
        for (CaseDict &area : m_areas)
            referenceRecord(area);
        referenceRecord(m_defaults);
        m_mapCode = reference(m_mapCode);
        m_name = reference(m_name);
        m_changed = true;
    }
    // Every text beyond ASCII as the page takes it in. (A text that goes in
    // otherwise than the document holds it is longer: a reference is.)
    void referenceBroughtIn(const PageTexts &page)
    {
        const QString name = page.nameToWrite(m_doc.mapName);
        const QString mapCode = page.mapCodeToWrite(m_doc.mapCode);
        const auto referenceRecord = [this, &page](const CaseDict &record, auto &&copy) {
            for (int i = 0; i < record.count(); ++i) {
                const QString value = page.valueToWrite(record.keyAt(i), record.valueAt(i));
                if (value.size() != record.valueAt(i).size()) {
                    if (!m_changed)
                        copyText();
                    m_changed = true;
                    copy().setValueAt(i, value);
                }
            }
        };
        for (qsizetype a = 0; a < m_doc.attributes.size(); ++a)
            referenceRecord(m_doc.attributes.at(a), [this, a]() -> CaseDict & { return m_areas[a]; });
        referenceRecord(m_doc.defaultAttributes, [this]() -> CaseDict & { return m_defaults; });
        if (name.size() != m_doc.mapName.size() || mapCode.size() != m_doc.mapCode.size()) {
            if (!m_changed)
                copyText();
            m_changed = true;
            m_name = name;
            m_mapCode = mapCode;
        }
    }
    void swapText()
    {
        std::swap(m_doc.attributes, m_areas);
        std::swap(m_doc.defaultAttributes, m_defaults);
        std::swap(m_doc.mapCode, m_mapCode);
        std::swap(m_doc.mapName, m_name);
    }

    MapDocument &m_doc;
    const PageOrigin &m_target;
    bool m_held = false;     // the document keeps the text as it went in
    bool m_changed = false;  // the text going in is not the document's
    QList<CaseDict> m_areas;
    CaseDict m_defaults;
    QString m_mapCode;
    QString m_name;
};

bool isError(const QString &code)
{
    return code.compare(QLatin1String("error"), Qt::CaseInsensitive) == 0;
}

// The page as Save read it: its bytes and what they were when read.
struct PageBytes {
    QByteArray bytes;
    atomicfile::Stamp stamp;
};

enum class ReadResult { Ok, Changed, Failed };

// Reads the whole page; Changed when the file changed while it was read.
ReadResult readPage(const QString &path, PageBytes &page, QString *error)
{
    page.stamp = atomicfile::stampOf(path);
    QFile f;
    if (!regularfile::open(f, path, error))
        return ReadResult::Failed;
    const qint64 size = page.stamp.size;
    if (size < 0 || size > qint64(std::numeric_limits<qsizetype>::max() / 2)) {
        *error = QStringLiteral("The file is too large.");
        return ReadResult::Failed;
    }
    page.bytes.resize(qsizetype(size));
    qint64 got = 0;
    while (got < size) {
        const qint64 n = f.read(page.bytes.data() + got, size - got);
        if (n < 0) {
            *error = f.errorString();
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        got += n;
    }
    char extra;
    if (got != size || f.read(&extra, 1) != 0 || atomicfile::stampOf(path) != page.stamp)
        return ReadResult::Changed;
    return ReadResult::Ok;
}

// Whether the recorded stretch still holds a map's code: it lies in the
// page and starts with "<" and ends with ">" (as the page's charset writes
// them: two or four bytes in UTF-16 and UTF-32); an empty stretch (an
// insertion point) follows a ">" or starts the page.
bool stretchFits(const QByteArray &bytes, qint64 start, qint64 stop, const Charset &cs)
{
    const qint64 size = bytes.size();
    if (start < 1 || stop < start - 1 || stop > size)
        return false;
    const QByteArray lt = cs.encode(QStringLiteral("<"));
    const QByteArray gt = cs.encode(QStringLiteral(">"));
    const QByteArrayView all(bytes);
    const auto endsWithGt = [&](qint64 last) {
        return last >= gt.size() && all.first(textpos::toIndex(last) + 1).endsWith(gt);
    };
    if (stop == start - 1)
        return start == 1 || endsWithGt(start - 1);
    return all.sliced(textpos::toIndex(start)).startsWith(lt) && endsWithGt(stop);
}

// The charset that new code for a page is written in. A UTF-16 or UTF-32
// page is written in the byte order its byte-order mark gives (code spliced
// into it carries no mark of its own); without a mark there is no telling,
// and nothing is written.
std::optional<Charset> charsetToWrite(const Charset &named, const QByteArray &page)
{
    if (!named.isUtf16Or32())
        return named;
    const QString fromMark =
        Charset::fromByteOrderMark(QByteArrayView(page).first(std::min<qsizetype>(4, page.size())));
    if (fromMark.isEmpty())
        return std::nullopt;
    const Charset marked = Charset::forName(fromMark);
    if (!marked.isKnown() || !marked.isUtf16Or32() || marked.minCharBytes() != named.minCharBytes())
        return std::nullopt;
    return marked;
}

// HTML's white space as a charset writes it: space, TAB, LF, form feed
// and CR, each one unit of the charset's smallest character size.
class Blanks {
public:
    explicit Blanks(const Charset &cs) : m_size(cs.minCharBytes())
    {
        for (const char16_t c : {u' ', u'\t', u'\n', u'\f', u'\r'})
            m_units.push_back(cs.encode(QString(QChar(c))));
    }
    // b without the white space it starts with.
    QByteArrayView trimFront(QByteArrayView b) const
    {
        while (b.size() >= m_size && isBlank(b.first(m_size)))
            b = b.sliced(m_size);
        return b;
    }
    // b without the white space it ends with.
    QByteArrayView trimBack(QByteArrayView b) const
    {
        while (b.size() >= m_size && isBlank(b.last(m_size)))
            b.chop(m_size);
        return b;
    }

private:
    bool isBlank(QByteArrayView unit) const
    {
        return std::find(m_units.begin(), m_units.end(), unit) != m_units.end();
    }
    qsizetype m_size;
    std::vector<QByteArray> m_units;
};

// What the map holds besides its areas, as Save writes it after them: the
// page's bytes between the tags of the map's code, in page order, without
// the white space they start and end with, and which of them must be kept
// apart from the one before.
struct MapContent {
    std::vector<QByteArrayView> runs;
    // A piece whose text the piece before would otherwise take into
    // markup the page did not hold ("x<" then "!--" is no comment, "AT&"
    // then "amp;T" no reference): an area stood between them, and an empty
    // comment, which browsers do not show, does as well. (Pieces whose
    // bytes would join into a character or an escape sequence are kept
    // apart where they are written: Charset::encodeAround.)
    std::vector<bool> apart;
};

// What keeps two pieces apart: nothing that browsers show.
QString separator()
{
    return QStringLiteral("<!---->");
}

// The content of the map (page: the whole page); none when it holds white
// space alone, or does not lie within the map.
MapContent mapContent(QByteArrayView page, const PageOrigin &target, const Charset &cs)
{
    std::vector<QByteArrayView> runs;
    runs.reserve(target.mapContent.size());
    qint64 after = target.originalStart;
    for (const textpos::ByteRun &r : target.mapContent) {
        if (r.first <= after || r.last < r.first || r.last >= target.originalStop)
            return {};
        runs.push_back(page.sliced(textpos::toIndex(r.first), qsizetype(r.last - r.first + 1)));
        after = r.last;
    }
    const Blanks blanks(cs);
    size_t first = 0;
    while (first < runs.size() && (runs[first] = blanks.trimFront(runs[first])).isEmpty())
        ++first;
    size_t end = runs.size();
    while (end > first && (runs[end - 1] = blanks.trimBack(runs[end - 1])).isEmpty())
        --end;
    MapContent content;
    content.runs.assign(runs.begin() + qsizetype(first), runs.begin() + qsizetype(end));
    content.apart.resize(content.runs.size());

    // The pieces read one after the other as a browser reads them in the
    // map, where a tag ended each (in ISO-2022-JP an escape sequence is no
    // character); the first blocks of a piece until they tell whether the
    // piece before takes its text into markup.
    constexpr qsizetype kBlock = 4096;
    Charset::Decoder decoder(cs);
    htmlModule::MarkupEnd markup;
    QString text;
    bool holdsText = false;
    for (size_t i = 0; i < content.runs.size(); ++i) {
        const QByteArrayView run = content.runs[i];
        bool told = false;
        text.clear();
        for (qsizetype at = 0; at < run.size();) {
            const qsizetype n = std::min(kBlock, run.size() - at);
            at += n;
            decoder.decode(run.data() + at - n, n, 0, at == run.size(), text, nullptr);
            if (!told) {
                if (text.size() < htmlModule::MarkupEnd::kReach && at < run.size())
                    continue;
                told = true;
                if (i > 0 && markup.joins(text)) {
                    content.apart[i] = true;
                    markup.clear();
                }
            }
            holdsText = holdsText || !std::all_of(text.cbegin(), text.cend(), htmlModule::isSpace);
            markup.feed(text);
            text.clear();
        }
    }
    if (!holdsText)
        return {};
    return content;
}

} // namespace

StyledTextTest setStyledTextTest(StyledTextTest test)
{
    StyledTextTest old = std::move(styledSlot());
    styledSlot() = std::move(test);
    return old;
}

bool save(MapDocument &doc, settingsClass &settings, bool insertMode, QWidget *parent)
{
    // The document's page changes when the save succeeds: a copy.
    const PageOrigin target = doc.page;
    return saveTo(doc, settings, target, insertMode, parent);
}

bool saveTo(MapDocument &doc, settingsClass &settings, const PageOrigin &target, bool insertMode,
            QWidget *parent)
{
    const QString path = target.codeSrc;
    if (path.isEmpty())
        return false;

    TextBroughtIn broughtIn(doc, target);
    // The strict generation tells the user itself why it failed.
    const QString code = broughtIn.code(settings);
    if (isError(code))
        return false;

    const Charset named = target.mapEncoding.isEmpty() ? Charset::latin1() : Charset::forName(target.mapEncoding);
    // A charset we cannot write would corrupt the page.
    const auto charsetRefused = [&] {
        couldNotSave(path,
                     lookup(QStringLiteral("The program cannot write the file's charset")) + QStringLiteral(" (")
                         + showntext::shortened(target.mapEncoding) + QLatin1Char(')'),
                     parent);
        return false;
    };
    if (!named.isKnown())
        return charsetRefused();

    const QFileInfo info(path);
    if (!info.exists()) {
        changedOnDisk(path, parent);
        return false;
    }
    if (!info.isWritable()) {
        noPrivileges(path, parent);
        return false;
    }
    // Never taken over: once the page changed by other means, every save
    // is refused until the map is read again.
    if (info.lastModified() != target.mapModificationDate
        || (target.pageSize >= 0 && info.size() != target.pageSize)) {
        changedOnDisk(path, parent);
        return false;
    }

    PageBytes page;
    QString error;
    switch (readPage(path, page, &error)) {
    case ReadResult::Ok:
        // The date and size alone do not tell: a copy that keeps the date
        // (cp -p, rsync -t) may have put another page of the same size in
        // its place. That is another file, or was written after the page
        // was read: its status-change time cannot be set back.
        if (page.stamp == target.pageStamp)
            break;
        changedOnDisk(path, parent);
        return false;
    case ReadResult::Changed:
        changedOnDisk(path, parent);
        return false;
    case ReadResult::Failed:
        couldNotSave(path,
                     lookup(QStringLiteral("The file could not be read")) + QStringLiteral(" (") + error
                         + QLatin1Char(')'),
                     parent);
        return false;
    }
    const std::optional<Charset> writable = charsetToWrite(named, page.bytes);
    if (!writable)
        return charsetRefused();
    const Charset &cs = *writable;
    if (!stretchFits(page.bytes, target.originalStart, target.originalStop, cs)) {
        changedOnDisk(path, parent);
        return false;
    }
    const qsizetype prefixLen = textpos::toIndex(target.originalStart);
    const qsizetype oldLen = qsizetype(target.originalStop - target.originalStart + 1);
    const QByteArrayView bytes(page.bytes);
    const QByteArray lineEnd = insertMode ? cs.encode(localizationModule::lineEnd()) : QByteArray();
    // The code fits the bytes around it: in ISO-2022-JP it starts in the
    // state the page is in there (a line end in front changes none), and
    // restore brings the page after it back to the state it goes on in.
    // restore counts as the page's, not the code's.
    QByteArray restore;
    QByteArray newBytes;
    // What the page's map holds besides its areas stays the page's: it goes
    // after the areas, before the end tag, on a line of its own where the
    // areas have theirs.
    const MapContent content = insertMode ? MapContent() : mapContent(bytes, target, cs);
    std::pair<qsizetype, qsizetype> contentAt{0, 0};
    const QString &le = localizationModule::lineEnd();
    const qsizetype endTag = 6;  // "</MAP>"
    if (content.runs.empty() || !code.endsWith(QLatin1String("</MAP>"), Qt::CaseInsensitive)) {
        newBytes = cs.encodeBetween(code, bytes.first(prefixLen), bytes.sliced(prefixLen, oldLen),
                                    bytes.sliced(prefixLen + oldLen), &restore);
    } else {
        const QString head = code.chopped(endTag);
        const QString tail = (head.endsWith(le) ? le : QString()) + code.right(endTag);
        newBytes = cs.encodeAround(head, content.runs, tail, bytes.first(prefixLen), bytes.sliced(prefixLen, oldLen),
                                   bytes.sliced(prefixLen + oldLen), &restore, &contentAt, separator(),
                                   &content.apart);
    }

    if (settings.compareCode && oldLen > 0) {
        compareCodeWin dialog(doc, settings, parent);
        dialog.oldCode->setPlainText(htmlModule::shownCode(cs.decode(page.bytes.mid(prefixLen, oldLen))));
        dialog.newCode->setPlainText(htmlModule::shownCode(cs.decode(newBytes)));
        dialog.ShowModal();
        if (!doc.getResult)
            return false;
    }
    // The styled text goes with the old file: the page written in its
    // place is a new file.
    if (isStyled(path)) {
        styledTextWin dialog(doc, parent);
        dialog.ShowModal();
        if (!doc.getResult)
            return false;
    }
    // Names are compared as browsers match them: by what they stand for,
    // so the same letters written as references are the same name, and
    // exactly, so a change of letter case alone ("Map" to "map") is a new
    // name that the page's IMG no longer finds.
    if (settings.nameChangedWarning && !target.originalMapName.isEmpty()
        && htmlModule::decodeAttributeValue(target.originalMapName)
               != htmlModule::decodeAttributeValue(doc.mapName)) {
        nameChangedWin notice(settings, parent);
        notice.ShowModal();
    }

    const QList<QByteArrayView> pieces = {bytes.first(prefixLen), QByteArrayView(lineEnd), QByteArrayView(newBytes),
                                          QByteArrayView(restore), bytes.sliced(prefixLen + oldLen)};
    // Whatever happened to the page while the questions were open, it must
    // still be the file that was read when it is replaced.
    bool replacedMeanwhile = false;
    atomicfile::Stamp written;
    atomicfile::Options options;
    options.written = &written;
    options.beforeReplace = [&](QString *why) {
        if (atomicfile::stampOf(path) == page.stamp)
            return true;
        replacedMeanwhile = true;
        *why = QStringLiteral("The file has been changed since it was read.");
        return false;
    };
    if (!atomicfile::write(path, pieces, &error, options)) {
        if (replacedMeanwhile)
            changedOnDisk(path, parent);
        else
            couldNotSave(path, fileAlerts::writeFailed(error), parent);
        return false;
    }

    // The document takes the page as it is now, in one step: the new file
    // that took the old one's place is the one the next save writes into.
    const QFileInfo now(path);
    PageOrigin origin = target;
    origin.originalCode = code;
    origin.originalMapName = doc.mapName;
    const mapcode::MapTagNames tag = mapcode::mapTagNames(target, broughtIn.name());
    origin.mapNameAttr = tag.name;
    origin.mapIdAttr = tag.id;
    origin.mapModificationDate = now.lastModified();
    origin.pageSize = now.size();
    origin.pageStamp = written;
    origin.originalStart = target.originalStart + lineEnd.size();
    origin.originalStop = origin.originalStart + newBytes.size() - 1;
    origin.mapContent.clear();
    if (contentAt.second > 0)
        origin.mapContent.push_back({origin.originalStart + contentAt.first,
                                     origin.originalStart + contentAt.first + contentAt.second - 1});
    doc.pageWritten(std::move(origin));
    broughtIn.keep(settings);
    return true;
}

bool saveInto(MapDocument &doc, settingsClass &settings, QWidget *parent)
{
    if (isError(strictCode(doc, settings, doc.page)))
        return false;

    seams::FileRequest req;
    req.title = lookup(QStringLiteral("Save Into…"));
    req.prompt = lookup(QStringLiteral("Select a HTML-file to save into."));
    req.buttonCaption = lookup(QStringLiteral("Save"));
    req.fileTypes = {QStringLiteral("text/html")};
    req.parent = parent;
    const QString chosen = documentDialog::chooseFile(req, documentDialog::FileAction::Open);
    if (chosen.isEmpty())
        return false;

    const QFileInfo info(chosen);
    if (!info.isFile() || !info.isWritable() || !info.isReadable()) {
        noPrivileges(info.absoluteFilePath(), parent);
        return false;
    }
    PageOrigin target = doc.page;
    target.codeSrc = info.absoluteFilePath();
    // The map holds no text of another page.
    if (target.codeSrc != doc.page.codeSrc)
        target.textRead.clear();
    // Taken before the scan, so that a change made while the page is read
    // is noticed when it is written.
    target.mapModificationDate = info.lastModified();
    target.pageSize = info.size();
    target.pageStamp = atomicfile::stampOf(target.codeSrc);

    const htmlModule::MapsResult found = htmlModule::getMapsFromFile(target.codeSrc);
    if (!found.status.ok()) {
        seams::alert(fileAlerts::cantOpen(target.codeSrc, found.status), seams::AlertIcon::Note, parent);
        return false;
    }
    // The map that the page's IMG would find by the document's name: the
    // first whose NAME or ID is that name. Names match by the characters
    // they stand for, exactly, as browsers match them: a map named
    // "&#22320;&#22259;" in a page whose charset lacks those letters is the
    // map "地図".
    const QString name = htmlModule::decodeAttributeValue(doc.mapName);
    const auto isName = [&name](const QString &value) {
        return htmlModule::namesMap(value) && htmlModule::decodeAttributeValue(value) == name;
    };
    for (const CaseDict &map : found.maps) {
        const QString nameAttr = map.value(QStringLiteral("nameAttr"));
        const QString idAttr = map.value(QStringLiteral("idAttr"));
        if (!isName(nameAttr) && !isName(idAttr))
            continue;
        replaceIntoWin question(doc, parent);
        question.init(doc.mapName);
        question.ShowModal();
        if (!doc.getResult)
            return false;
        // The code keeps the document's own form, whatever the page's.
        target.originalStart = map.value(QStringLiteral("start")).toLongLong();
        target.originalStop = map.value(QStringLiteral("stop")).toLongLong();
        target.mapEncoding = map.value(QStringLiteral("encoding"));
        target.charsetUndeclared = !map.value(QStringLiteral("undeclared")).isEmpty();
        target.charsetDetected = !map.value(QStringLiteral("detected")).isEmpty();
        // What that map holds besides its areas is that page's, and stays,
        // and so do the NAME and ID of its MAP tag: the page finds it by the
        // one that is the document's name, as it did.
        target.mapContent = htmlModule::contentRuns(map.value(QStringLiteral("content")));
        target.mapNameAttr = nameAttr;
        target.mapIdAttr = idAttr;
        target.originalMapName = isName(nameAttr) ? nameAttr : idAttr;
        return saveTo(doc, settings, target, false, parent);
    }

    const htmlModule::BodyRecord body = htmlModule::findBodyTagInFile(target.codeSrc);
    if (!body.status.ok()) {
        seams::alert(fileAlerts::cantOpen(target.codeSrc, body.status), seams::AlertIcon::Note, parent);
        return false;
    }
    if (body.pos == 0) {
        couldNotSave(target.codeSrc, lookup(QStringLiteral("The document has no BODY-tag")), parent);
        return false;
    }
    target.mapEncoding = body.encoding;
    target.charsetUndeclared = body.undeclared;
    target.charsetDetected = body.detected;
    target.isXHTML = body.lang.compare(QLatin1String("xhtml"), Qt::CaseInsensitive) == 0;
    target.originalStart = body.pos;
    target.originalStop = body.pos - 1;
    // A new map in that page: named by its name alone.
    target.mapContent.clear();
    target.mapNameAttr.clear();
    target.mapIdAttr.clear();
    return saveTo(doc, settings, target, true, parent);
}

} // namespace pageSaving
