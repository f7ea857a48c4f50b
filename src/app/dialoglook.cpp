/*
 * Derives fonts and widths from the font in use and builds the common dialog layout on them. The
 * frame's constructor scales the text width once, so the dialog's font has to be set before. It
 * leaves a stretch in the column and in the button row, and later insertions count their places
 * from it. Each wrapped text reports a height for its width, and the layout sizes the window from
 * these hints.
 */
#include "dialoglook.h"

#include "controls.h"
#include "settings/localization.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace dialogLook {

int scaled(const QWidget *w, int layoutPixels)
{
    constexpr double kDrawnAverageCharWidth = 6.0;
    const double average = QFontMetricsF(w->font()).averageCharWidth();
    // With an average character of 7.5 pixels, 320 layout pixels become 400. The floor of 1 keeps
    // a font that measures as zero from giving no width.
    return qRound(layoutPixels * qMax(average, 1.0) / kDrawnAverageCharWidth);
}

QFont font(const QFont &system, Type type)
{
    QFont f = system;
    if (type == Type::Small || type == Type::SmallBold) {
        // A font has its size in points or in pixels and reports -1 for the other, so the one that
        // is set gets reduced: 10 points become 9.
        if (f.pointSizeF() > 0)
            f.setPointSizeF(qMax(6.0, f.pointSizeF() - 1.0));
        else if (f.pixelSize() > 0)
            f.setPixelSize(qMax(8, f.pixelSize() - 1));
    }
    // Set both ways, so a bold starting font turns plain for Standard and Small.
    f.setBold(type == Type::Bold || type == Type::SmallBold);
    return f;
}

void setType(QWidget *w, Type type)
{
    // Starts from the widget's present font, so a second call with Small shrinks it again: 10
    // points, then 9, then 8.
    w->setFont(font(w->font(), type));
}

QString commandTitle(const QString &menuCaption)
{
    QString caption = menuCaption;
    if (caption.endsWith(QChar(0x2026)))
        caption.chop(1);
    return localizationModule::lookup(caption);
}

} // namespace dialogLook

WrappedText::WrappedText(const QString &text, int preferredWidth, QWidget *parent)
    : QLabel(text, parent)
    , m_preferredWidth(preferredWidth)
{
    // Keeps angle brackets in a text from being read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QSize WrappedText::sizeHint() const
{
    // Never narrower than the longest word.
    const int w = qMax(m_preferredWidth, minimumSizeHint().width());
    return QSize(w, heightForWidth(w));
}

namespace {

// Distances of the drawn layouts, in pixels: the window's margins, the
// icon's place and the gaps between the rows and between the buttons.
constexpr int kEdgeLeft = 12;
constexpr int kEdgeTop = 15;
constexpr int kEdgeRight = 20;
constexpr int kEdgeBottom = 20;
constexpr int kIconLeft = 12;      // after the left margin: the icon stands at 24
// iconCanvas fixes itself at this size. With the gaps beside it the button row's indent comes to
// 12 + 64 + 11 = 87.
constexpr int kIconSize = 64;
constexpr int kIconGap = 11;       // the text column starts at 99
constexpr int kRowGap = 12;
constexpr int kTextGap = 6;
constexpr int kButtonGap = 12;

} // namespace

DialogFrame::DialogFrame(QDialog *dialog, int textWidth)
    : m_dialog(dialog)
    , m_textWidth(dialogLook::scaled(dialog, textWidth))
{
    dialog->setSizeGripEnabled(false);
    rows = new QVBoxLayout(dialog);
    rows->setContentsMargins(kEdgeLeft, kEdgeTop, kEdgeRight, kEdgeBottom);
    rows->setSpacing(kRowGap);
    // The window is as large as its contents ask, no more and no less.
    rows->setSizeConstraint(QLayout::SetFixedSize);

    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addSpacing(kIconLeft);
    icon = new iconCanvas(dialog);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(kIconGap);
    column = new QVBoxLayout;
    column->setSpacing(kTextGap);
    // The strut is item 0 and the stretch stays last; addToColumn inserts between the two.
    column->addStrut(m_textWidth);
    // Texts keep to the top when the icon is taller than they are.
    column->addStretch(1);
    top->addLayout(column, 1);
    rows->addLayout(top);

    buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(kButtonGap);
    m_indent = new QSpacerItem(kIconLeft + kIconSize + kIconGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    buttonRow->addItem(m_indent);
    buttonRow->addStretch(1);
    rows->addLayout(buttonRow);
}

WrappedText *DialogFrame::makeText(const QString &text, dialogLook::Type type)
{
    auto *t = new WrappedText(text, m_textWidth, m_dialog);
    dialogLook::setType(t, type);
    return t;
}

WrappedText *DialogFrame::addText(const QString &text, dialogLook::Type type)
{
    WrappedText *t = makeText(text, type);
    addToColumn(t);
    return t;
}

QCheckBox *DialogFrame::addCheckBox(const QString &caption, dialogLook::Type type)
{
    auto *c = new QCheckBox(caption, m_dialog);
    dialogLook::setType(c, type);
    addToColumn(c, Qt::AlignLeft);
    return c;
}

void DialogFrame::addToColumn(QWidget *w, Qt::Alignment alignment)
{
    // Before the stretch that keeps the column at the top.
    column->insertWidget(column->count() - 1, w, 0, alignment);
}

void DialogFrame::addToColumn(QLayout *l)
{
    column->insertLayout(column->count() - 1, l);
}

void DialogFrame::addToButtonRow(QWidget *w, End end)
{
    // Item 0 is the indent, so the first left control goes in at 1 and the second at 2, ahead of
    // the stretch. Right ones are appended after it.
    if (end == End::Left)
        buttonRow->insertWidget(1 + m_leftCount++, w);
    else
        buttonRow->addWidget(w);
}

void DialogFrame::addToButtonRow(QLayout *l, End end)
{
    if (end == End::Left)
        buttonRow->insertLayout(1 + m_leftCount++, l);
    else
        buttonRow->addLayout(l);
}

void DialogFrame::buttonRowFromEdge()
{
    // The spacer stays in the row at zero width, because the places of the left controls are
    // counted from it.
    m_indent->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    buttonRow->invalidate();
}
