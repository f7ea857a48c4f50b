#include "keyfilter.h"

#include "model/keyboard.h"
#include "mapcode/htmltext.h"
#include "platform/casekey.h"

#include <QKeyEvent>

#include <QStringList>

namespace keyfilter {

int keyCodeOf(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Home: return Home;
    case Qt::Key_End: return End;
    case Qt::Key_PageUp: return PageUp;
    case Qt::Key_PageDown: return PageDown;
    default: return keyboard::keyCode(e->key(), e->text());
    }
}

QKeyEvent *plainTab(QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return nullptr;
    auto *k = static_cast<QKeyEvent *>(e);
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
        && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return k;
    return nullptr;
}

namespace {

bool is(const QString &a, const char16_t *b)
{
    return a.compare(QStringView(b), Qt::CaseInsensitive) == 0;
}

// The number a coordinate field reads as, in plain form: its leading
// digits without leading zeros ("0" when there are none).
QString leadingNumber(const QString &field)
{
    qsizetype end = 0;
    while (end < field.size() && field.at(end).isDigit() && field.at(end).unicode() < 128)
        ++end;
    qsizetype start = 0;
    while (start < end - 1 && field.at(start) == u'0')
        ++start;
    return end == 0 ? QStringLiteral("0") : field.mid(start, end - start);
}

Verdict coordinateKey(const Field &f, const QString &key)
{
    const QString candidate = newText(f, key);
    if (key == u",") {
        const qsizetype fields = candidate.split(u',').size();
        if (is(f.shape, u"circle") && fields > 3)
            return Verdict::Swallow;
        if (is(f.shape, u"rect") && fields > 4)
            return Verdict::Swallow;
        return Verdict::InsertComma;
    }
    if (key.size() != 1 || !QStringLiteral("0123456789%").contains(key))
        return Verdict::Swallow;
    // The field the key lands in: as many fields as the text before the
    // caret holds (an empty text holding one).
    const qsizetype landing = candidate.left(f.selStart).split(u',').size();
    const QString field = candidate.split(u',').value(landing - 1);
    if (field.contains(u'%') && field != leadingNumber(field) + u'%')
        return Verdict::Swallow;
    return Verdict::Accept;
}

} // namespace

// The attributes whose values are names: the cleaning makes name tokens of them.
bool isNameValue(const QString &tag)
{
    return casekey::same(tag, u"NAME") || casekey::same(tag, u"ID") || casekey::same(tag, u"TARGET");
}

QString newText(const Field &f, const QString &key)
{
    const int start = qBound(0, f.selStart, int(f.text.size()));
    const int length = qBound(0, f.selLength, int(f.text.size()) - start);
    return f.text.left(start) + key + f.text.mid(start + length);
}

Verdict decide(const Field &f, int code, const QString &key)
{
    if (f.makingPoly)
        return Verdict::Swallow;
    if (code == Tab)
        return Verdict::Tab;
    switch (code) {
    case Left:
    case Right:
    case Up:
    case Down:
    case Home:
    case End:
    case PageUp:
    case PageDown:
        return Verdict::Navigate;
    case Backspace:
    case Delete:
        return Verdict::Erase;
    case Enter:
        return Verdict::Enter;
    default:
        break;
    }
    const bool accessKey = casekey::same(f.tag, u"ACCESSKEY");
    // Control characters never become part of a value; only the access key
    // takes Return, as its whole value.
    if (key.isEmpty() || code < 32 || code == Delete) {
        if (!(accessKey && code == Return))
            return Verdict::Swallow;
    }

    QString k = key;
    const bool coords = casekey::same(f.tag, u"COORDS");
    if (coords && (k == u"." || k == u" "))
        k = QStringLiteral(",");
    if (coords)
        return coordinateKey(f, k);

    const QString candidate = newText(f, k);
    if (casekey::same(f.tag, u"TARGET")) {
        // The reserved names start with "_", which the cleaning would drop
        // from any other name: they are taken one character at a time.
        if (QStringLiteral("_blank_self_parent_top").contains(candidate, Qt::CaseInsensitive)
            && candidate.count(u'_') == 1)
            return Verdict::Accept;
    } else if (accessKey) {
        return Verdict::ReplaceAll;
    } else if (!casekey::same(f.tag, u"NAME") && !casekey::same(f.tag, u"ID") && k == u" "
               && !candidate.contains(QStringLiteral("  "))) {
        // One blank anywhere, also at an end, where the stored value loses it.
        return Verdict::Accept;
    }
    if (htmlModule::trimHtml(candidate, f.tag).compare(candidate, Qt::CaseInsensitive) == 0)
        return Verdict::Accept;
    // A name that the page wrote as no cleaning would ("2nd map") stays so
    // until it is edited, and is cleaned then. A key that the cleaning keeps
    // where it goes in is taken: judged with that text, every key would be
    // refused.
    if (isNameValue(f.tag) && htmlModule::trimHtml(f.text, f.tag) != f.text) {
        const QString probe = (f.selStart > 0 ? QStringLiteral("a") : QString()) + k;
        if (htmlModule::trimHtml(probe, f.tag) == probe)
            return Verdict::Accept;
    }
    return Verdict::Swallow;
}

Verdict decideInEditor(const Field &f, int &code, QString &key)
{
    if (code == Enter || code == Return || code == LineFeed)
        return Verdict::Enter;
    if (code == Tab) {
        code = ' ';
        key = QStringLiteral(" ");
    }
    Field editor = f;
    editor.makingPoly = false;
    return decide(editor, code, key);
}

} // namespace keyfilter
