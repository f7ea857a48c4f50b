/*
 * Builds the modal Preferences dialog and moves values between the settings object and its
 * controls. The constructor lays out four tab pages, connects the handlers and then runs the
 * *_Open methods, which fill the menus and load the settings. From then on the controls, together
 * with dimColor for the colour, hold the working values, and two previews (the area swatch and the
 * code sample) are recomputed from them. Restore changes those working values only; Save checks
 * the encoding name, writes everything back and has the open maps repaint if the look of areas
 * changed. Cancel just closes, so the settings stay as they were.
 */
#include "settingswin.h"

#include "app/controls.h"
#include "app/dialoglook.h"
#include "app/mapsmenuitem.h"
#include "app/menubar.h"
#include "document/mainwin.h"
#include "platform/casekey.h"
#include "platform/charset.h"
#include "platform/seams.h"
#include "platform/showntext.h"
#include "settings/localization.h"
#include "settings/settingsclass.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QVBoxLayout>

using localizationModule::lineEnd;
using localizationModule::lookup;
using dialogLook::Type;

namespace {

// The drawn layout's measures, in pixels of its font.
constexpr int kLabelWidth = 148;
// Least width of the menus made by popUp() and of the sliders alike, so the controls of a form
// page line up.
constexpr int kPopWidth = 200;
constexpr int kNoteWidth = 221;

// A caption as the window shows it. The layouts write an ampersand as "&&";
// it shows as one "&", and no caption of this window has a mnemonic.
QString shown(const QString &english)
{
    // The lookup comes first, so the key is the English text with its "&&" still doubled; only the
    // result is reduced.
    QString s = lookup(english);
    s.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return s;
}

// The same for the captions of buttons, tabs and group boxes, which would
// take a lone "&" as the mark of a mnemonic.
QString shownOnButton(const QString &english)
{
    // Going through the single "&" makes both spellings come out alike: whether the translation
    // has "A && B" or "A & B", shown() gives "A & B", and doubling it gives "A && B", which the
    // button draws as "A & B".
    QString s = shown(english);
    s.replace(u'&', QStringLiteral("&&"));
    return s;
}

// The caption of a form row. Plain text is set because a QLabel otherwise guesses the format, and
// a translation that looks like markup would be rendered as such.
QLabel *label(const QString &english, QWidget *parent)
{
    auto *l = new QLabel(shown(english), parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dialogLook::setType(l, Type::SmallBold);
    return l;
}

// An explanatory text that wraps. The width is given in the drawn layout's pixels and scaled
// through the parent, so the parent has to exist already.
QLabel *note(const QString &english, int preferredWidth, QWidget *parent)
{
    auto *n = new WrappedText(shown(english), dialogLook::scaled(parent, preferredWidth), parent);
    dialogLook::setType(n, Type::Small);
    return n;
}

QCheckBox *checkBox(const QString &english, Type type, QWidget *parent)
{
    auto *c = new QCheckBox(shownOnButton(english), parent);
    dialogLook::setType(c, type);
    return c;
}

// The menu comes back empty; the *_Open methods put the items in with fill() once the whole window
// is built.
QComboBox *popUp(QWidget *parent)
{
    auto *p = new QComboBox(parent);
    dialogLook::setType(p, Type::Small);
    p->setMinimumWidth(dialogLook::scaled(parent, kPopWidth));
    return p;
}

// Fills a pop-up menu afresh with the localized items.
void fill(QComboBox *pop, std::initializer_list<const char *> english)
{
    // Clearing and adding items change the current index, which would otherwise run the connected
    // handlers on a half-filled menu.
    const QSignalBlocker quiet(pop);
    pop->clear();
    for (const char *item : english)
        pop->addItem(shown(QString::fromUtf8(item)));
    // Adding to an empty menu selects its first item, so that choice is taken back here. Whoever
    // calls fill() must see that a choice is set afterwards, directly or in Event_Open.
    pop->setCurrentIndex(-1);
}

// The page step is the jump made by Page Up and Page Down or by a click beside the handle; the
// arrow keys move by 1.
QSlider *slider(int from, int to, int page, QWidget *parent)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setRange(from, to);
    s->setSingleStep(1);
    s->setPageStep(page);
    // Every step while dragged, not only the last.
    s->setTracking(true);
    s->setMinimumWidth(dialogLook::scaled(parent, kPopWidth));
    return s;
}

// A page's grid: right-aligned labels in the first column, controls and
// their notes in the second.
QGridLayout *formGrid(QWidget *page)
{
    auto *g = new QGridLayout(page);
    g->setContentsMargins(15, 18, 15, 15);
    g->setHorizontalSpacing(14);
    g->setVerticalSpacing(4);
    g->setColumnMinimumWidth(0, dialogLook::scaled(page, kLabelWidth));
    // The empty third column takes all spare width, which keeps labels and controls together at
    // the left.
    g->setColumnStretch(2, 1);
    return g;
}

// A gap between the groups of a page.
void gap(QGridLayout *g, int row)
{
    // The row must stay empty. Callers number their rows by hand, so a row inserted above a gap
    // means renumbering everything below it.
    g->setRowMinimumHeight(row, 8);
}

} // namespace

// ---- The area swatch

swatchCanvas::swatchCanvas(QWidget *parent)
    : QWidget(parent)
{
    // With a fixed size the picture that refreshPreview() makes from size() stays right, and no
    // resize needs handling.
    setFixedSize(14, 14);
    setCursor(Qt::PointingHandCursor);
}

void swatchCanvas::paintEvent(QPaintEvent *)
{
    // The inside of the picture is translucent, so the page's background shows through and lets
    // the user judge the opacity. Before the first refreshPreview() the image is null and nothing
    // is drawn.
    QPainter p(this);
    p.drawImage(0, 0, backdrop);
}

void swatchCanvas::mousePressEvent(QMouseEvent *event)
{
    // The press is kept, so the release comes here wherever it happens.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void swatchCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left release that follows a left press counts. Releasing another button meanwhile
    // leaves m_pressed alone, while pressing another button overwrites it with false and so calls
    // the click off.
    event->accept();
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    // Cleared before the signal, because the connected handler waits for the colour picker before
    // control returns here.
    m_pressed = false;
    Q_EMIT released();
}

// ---- The window

const QStringList &settingsWin::encodingPresets()
{
    // Only charsets that maps can be saved in and browsers read, each by a
    // label browsers know (EUC-CN as gb2312): every name here has a
    // converter and is a label of the Encoding Standard. Any other name
    // may still be typed, and one kept in the settings file stays in use.
    static const QStringList names = {
        "macintosh", "-",
        "iso-8859-1", "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6",
        "iso-8859-7", "iso-8859-8", "iso-8859-9", "-",
        "iso-2022-jp", "-",
        "shift_jis", "-",
        "x-mac-cyrillic", "-",
        "gb2312", "euc-jp", "euc-kr", "-",
        "utf-8", "utf-16", "unicode",
    };
    return names;
}

// The order matters: pages first, then the connections, which need every control to exist, then
// the opening methods, whose changes already run the connected refresh handlers.
settingsWin::settingsWin(settingsClass &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
{
    // done() deletes the window with this attribute set, whether it ends by Save or Cancel. The
    // window must therefore be created with new, and a plain pointer to it must not be used after
    // it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    // The title is plain English for now; Event_Open sets the translated one.
    setWindowTitle(QStringLiteral("Preferences"));
    setSizeGripEnabled(false);

    TabPanel1 = new QTabWidget(this);
    // The order of the pages is relied on elsewhere: TabPanel1_Change and okBtn_Action address the
    // Encoding page as index 1. The names are English here and become the lookup keys in
    // TabPanel1_Open.
    const char *const pages[] = {"Appearance", "Encoding", "Output", "Miscellaneous"};
    for (const char *name : pages) {
        auto *page = new QWidget;
        TabPanel1->addTab(page, QString::fromLatin1(name));
    }
    buildAppearance(TabPanel1->widget(0));
    buildEncoding(TabPanel1->widget(1));
    buildOutput(TabPanel1->widget(2));
    buildMiscellaneous(TabPanel1->widget(3));
    TabPanel1->setCurrentIndex(0);

    defaultBtn = new QPushButton(shownOnButton(QStringLiteral("Restore")), this);
    cancelBtn = new QPushButton(shownOnButton(QStringLiteral("Cancel")), this);
    okBtn = new QPushButton(shownOnButton(QStringLiteral("Save")), this);
    // Only Save answers Return, wherever the focus is.
    for (QPushButton *b : {defaultBtn, cancelBtn, okBtn})
        b->setAutoDefault(false);
    okBtn->setDefault(true);
    // Ctrl+. cancels, like Escape, as in the program's other dialogs.
    auto *cancelKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    connect(cancelKey, &QShortcut::activated, this, &settingsWin::cancelBtn_Action);

    // Two settings without a visible control. The hidden boxes carry their values from opening to
    // Save, so within this window only Restore can alter them, by turning both on.
    imgSizeWarning = new QCheckBox(this);
    imgSizeWarning->hide();
    nameChangedWarning = new QCheckBox(this);
    nameChangedWarning->hide();

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(defaultBtn);
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    // Cancel and Save get one common width, that of the wider caption but at least the scaled 69.
    // With hints of 60 and 75 and a scale of 1, both become 75 wide.
    const int buttonWidth = qMax(cancelBtn->sizeHint().width(), okBtn->sizeHint().width());
    cancelBtn->setMinimumWidth(qMax(buttonWidth, dialogLook::scaled(this, 69)));
    okBtn->setMinimumWidth(qMax(buttonWidth, dialogLook::scaled(this, 69)));
    defaultBtn->setMinimumWidth(dialogLook::scaled(this, 86));

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(20, 14, 20, 20);
    window->setSpacing(11);
    // The window always takes the size its contents ask for, and the user cannot resize it.
    window->setSizeConstraint(QLayout::SetFixedSize);
    window->addWidget(TabPanel1);
    window->addLayout(buttons);

    // Handlers, once every control exists.
    connect(TabPanel1, &QTabWidget::currentChanged, this, &settingsWin::TabPanel1_Change);
    connect(okBtn, &QPushButton::clicked, this, &settingsWin::okBtn_Action);
    connect(cancelBtn, &QPushButton::clicked, this, &settingsWin::cancelBtn_Action);
    connect(defaultBtn, &QPushButton::clicked, this, &settingsWin::defaultBtn_Action);
    for (QComboBox *pop : {trimPop, casePop1, casePop2})
        connect(pop, &QComboBox::currentIndexChanged, this, &settingsWin::refreshOutput);
    connect(defEncPop, &QComboBox::currentIndexChanged, this, &settingsWin::defEncPop_Change);
    connect(dimObjectsValue, &QSlider::valueChanged, this, &settingsWin::refreshPreview);
    connect(indentSlide, &QSlider::valueChanged, this, &settingsWin::refreshOutput);
    connect(jsCase, &QCheckBox::toggled, this, &settingsWin::refreshOutput);
    connect(preview, &swatchCanvas::released, this, &settingsWin::preview_MouseUp);
    // The user's clicks only: opening and Restore set the radio buttons
    // without selecting or focusing anything.
    connect(useEncRadio, &QRadioButton::clicked, this, &settingsWin::useEncRadio_Action);
    connect(useEntRadio, &QRadioButton::clicked, this, &settingsWin::useEntRadio_Action);

    // The controls' own opening, then the window's.
    TabPanel1_Open();
    snapPop_Open();
    showLinkPop_Open();
    trimPop_Open();
    casePop1_Open();
    casePop2_Open();
    // Has to come last: it sets the choices of trimPop, casePop1 and casePop2, and on a menu that
    // has not been filled yet setCurrentIndex would leave no choice at all.
    Event_Open();
}

settingsWin::~settingsWin() = default;

// Each group takes a row for the control, one for its note where it has one, and an empty gap row.
// Row 10 stretches, so spare height gathers at the bottom.
void settingsWin::buildAppearance(QWidget *page)
{
    QGridLayout *g = formGrid(page);
    StaticText1 = label(QStringLiteral("Snap Attributes window to:"), page);
    snapPop = popUp(page);
    StaticText2 = note(QStringLiteral("The Attributes window remains snapped until it is moved."), kNoteWidth, page);
    StaticText5 = label(QStringLiteral("When new areas are created:"), page);
    showLinkPop = popUp(page);
    StaticText6 = note(QStringLiteral("If the Link (HREF) attribute is omitted or left empty, NOHREF will be used."),
                       kNoteWidth, page);
    StaticText3 = label(QStringLiteral("Area opacity:"), page);
    // The slider shows opacity while the setting holds transparency, and each is 255 minus the
    // other. The range 50 to 255 thus stands for transparencies from 205 down to 0, so an area
    // can't be made wholly invisible here.
    dimObjectsValue = slider(50, 255, 20, page);
    // The pieces are joined before the lookup, so the whole text with its line break is the key.
    // Rewording any part of the English changes that key.
    StaticText7 = note(QStringLiteral("Transparent areas draws faster,") + lineEnd()
                           + QStringLiteral("certainly on slow machines."),
                       kNoteWidth, page);
    colorTxt = label(QStringLiteral("Area color:"), page);
    // Stays blank until refreshPreview() gives it its first picture, while the window opens.
    preview = new swatchCanvas(page);
    StaticText10 = new QLabel(shown(QStringLiteral("Sample")), page);
    StaticText10->setTextFormat(Qt::PlainText);
    dialogLook::setType(StaticText10, Type::SmallBold);

    g->addWidget(StaticText1, 0, 0);
    // Without the alignment the grid would stretch the menu over the whole width of its column.
    g->addWidget(snapPop, 0, 1, Qt::AlignLeft);
    g->addWidget(StaticText2, 1, 1);
    gap(g, 2);
    g->addWidget(StaticText5, 3, 0);
    g->addWidget(showLinkPop, 3, 1, Qt::AlignLeft);
    g->addWidget(StaticText6, 4, 1);
    gap(g, 5);
    g->addWidget(StaticText3, 6, 0);
    g->addWidget(dimObjectsValue, 6, 1, Qt::AlignLeft);
    g->addWidget(StaticText7, 7, 1);
    gap(g, 8);
    g->addWidget(colorTxt, 9, 0);
    // The swatch, and its caption beside it.
    auto *sample = new QHBoxLayout;
    sample->setSpacing(6);
    sample->addWidget(preview);
    sample->addWidget(StaticText10);
    sample->addStretch(1);
    g->addLayout(sample, 9, 1);
    g->setRowStretch(10, 1);
}

void settingsWin::buildEncoding(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(21, 18, 15, 15);
    v->setSpacing(10);
    StaticText13 = new QLabel(shown(QStringLiteral("Settings for new imagemaps")), page);
    StaticText13->setTextFormat(Qt::PlainText);
    dialogLook::setType(StaticText13, Type::SmallBold);
    const QString le = lineEnd();
    // The "&&ouml;" in this text reaches the reader as "&ouml;", since shown() halves the
    // ampersands after the lookup.
    StaticText12 = note(
        QStringLiteral("When using characters other than US standard ASCII (a-z) in HTML-documents, they must be "
                       "coded as entities (such as &&ouml; for ö), or a text encoding scheme (like iso-8859-1 or "
                       "x-sjis) must be set for the document. Entities exists for most latin characters, while "
                       "text in Japanese, for example, requires a text encoding scheme.")
            + le + le
            + QStringLiteral("If no encoding scheme is set, the program will try to convert non-US characters to "
                             "entities. The program automatically recognizes the settings for existing files, so "
                             "these settings affects new imagemaps only."),
        365, page);

    useEncRadio = new QRadioButton(shownOnButton(QStringLiteral("Use encoding:")), page);
    dialogLook::setType(useEncRadio, Type::SmallBold);
    defEncTxt = new extEditField(page);
    dialogLook::setType(defEncTxt, Type::Small);
    defEncTxt->setFixedWidth(dialogLook::scaled(page, 159));
    defEncPop = new QComboBox(page);
    dialogLook::setType(defEncPop, Type::Small);
    // A "-" in the list becomes a separator, which takes up an index but can't be picked. Menu and
    // list positions therefore agree: "macintosh" is 0, the separator 1 and "iso-8859-1" 2.
    for (const QString &name : encodingPresets()) {
        if (name == u"-")
            defEncPop->insertSeparator(defEncPop->count());
        else
            defEncPop->addItem(name);
    }
    // The menu only hands names to the text field and holds no choice of its own; defEncPop_Change
    // returns it to this state after every pick.
    defEncPop->setCurrentIndex(-1);
    // Only the arrow shows; the list opens as wide as its names.
    QStyleOptionComboBox arrowOnly;
    // Asking the style for the size around empty contents gives just the frame and the arrow, in
    // whatever look the platform's style has.
    arrowOnly.initFrom(defEncPop);
    defEncPop->setFixedWidth(
        style()->sizeFromContents(QStyle::CT_ComboBox, &arrowOnly, QSize(0, 0), defEncPop).width());
    defEncPop->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    useEntRadio = new QRadioButton(shownOnButton(QStringLiteral("Use entities")), page);
    dialogLook::setType(useEntRadio, Type::SmallBold);
    // The window's only radio buttons: one group.
    auto *group = new QButtonGroup(page);
    group->addButton(useEncRadio);
    group->addButton(useEntRadio);
    // A starting state only; Event_Open sets the buttons from the settings.
    useEncRadio->setChecked(true);
    alwaysConvertEntities = checkBox(QStringLiteral("Always convert entities"), Type::SmallBold, page);
    newXhtml = checkBox(QStringLiteral("Use XHTML"), Type::SmallBold, page);

    v->addWidget(StaticText13);
    v->addWidget(StaticText12);
    v->addSpacing(4);
    auto *encoding = new QHBoxLayout;
    encoding->setSpacing(6);
    encoding->addWidget(useEncRadio);
    encoding->addSpacing(6);
    encoding->addWidget(defEncTxt);
    encoding->addWidget(defEncPop);
    encoding->addStretch(1);
    v->addLayout(encoding);
    v->addWidget(useEntRadio);
    v->addWidget(alwaysConvertEntities);
    v->addWidget(newXhtml);
    v->addStretch(1);
}

void settingsWin::buildOutput(QWidget *page)
{
    QGridLayout *g = formGrid(page);
    StaticText15 = label(QStringLiteral("Add Linefeeds:"), page);
    trimPop = popUp(page);
    indentTxt = label(QStringLiteral("Indentation:"), page);
    // The indentation matters only when lines break after each attribute, so it starts disabled
    // and refreshOutput() enables it for that mode.
    indentTxt->setEnabled(false);
    indentSlide = slider(2, 6, 1, page);
    indentSlide->setTickPosition(QSlider::TicksBelow);
    indentSlide->setTickInterval(1);
    indentSlide->setEnabled(false);
    StaticText16 = label(QStringLiteral("Tag Names:"), page);
    casePop1 = popUp(page);
    StaticText17 = label(QStringLiteral("Tag Attributes:"), page);
    casePop2 = popUp(page);
    jsCase = checkBox(QStringLiteral("Keep script events mixed"), Type::Small, page);
    StaticText19 = note(QStringLiteral("These settings can increase the readability of generated code but does not "
                                       "affect the way it is parsed by browsers. Note that XHTML code is always "
                                       "generated lowercase."),
                        360, page);
    GroupBox1 = new QGroupBox(shownOnButton(QStringLiteral("Sample")), page);
    dialogLook::setType(GroupBox1, Type::SmallBold);
    outputExampleFld = new QPlainTextEdit(GroupBox1);
    // The user reads the sample and cannot change it.
    outputExampleFld->setReadOnly(true);
    outputExampleFld->setFocusPolicy(Qt::NoFocus);
    outputExampleFld->setTextInteractionFlags(Qt::NoTextInteraction);
    outputExampleFld->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed-width font comes in its own size, so it is brought to the size of the
    // dialog's small type.
    code.setPointSizeF(dialogLook::font(QFont(), Type::Small).pointSizeF());
    outputExampleFld->setFont(code);
    // Room for the six lines of the longest layout.
    const QFontMetrics fm(code);
    // Six lines, the document's margin above and below, the frame on both sides and 2 pixels to
    // spare. With a line spacing of 14, a margin of 4 and a frame of 1 that is 84 + 8 + 2 + 2 =
    // 96.
    outputExampleFld->setFixedHeight(fm.lineSpacing() * 6 + 2 * int(outputExampleFld->document()->documentMargin())
                                     + 2 * outputExampleFld->frameWidth() + 2);
    outputExampleFld->setMinimumWidth(dialogLook::scaled(page, 360));
    auto *box = new QVBoxLayout(GroupBox1);
    box->setContentsMargins(6, 6, 6, 6);
    box->addWidget(outputExampleFld);

    g->addWidget(StaticText15, 0, 0);
    g->addWidget(trimPop, 0, 1, Qt::AlignLeft);
    g->addWidget(indentTxt, 1, 0);
    g->addWidget(indentSlide, 1, 1, Qt::AlignLeft);
    g->addWidget(StaticText16, 2, 0);
    g->addWidget(casePop1, 2, 1, Qt::AlignLeft);
    g->addWidget(StaticText17, 3, 0);
    g->addWidget(casePop2, 3, 1, Qt::AlignLeft);
    g->addWidget(jsCase, 4, 1, Qt::AlignLeft);
    gap(g, 5);
    // The note and the sample box span all three columns, since they are wider than the control
    // column.
    g->addWidget(StaticText19, 6, 0, 1, 3);
    g->addWidget(GroupBox1, 7, 0, 1, 3);
    g->setRowStretch(8, 1);
}

void settingsWin::buildMiscellaneous(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(11, 18, 15, 15);
    v->setSpacing(2);
    const QString le = lineEnd();
    // Each box with its note indented below it.
    auto add = [&](QCheckBox *&box, const QString &caption, QLabel *&text, const QString &explanation) {
        // box and text are references to the member pointers, so each call below sets two members,
        // for instance askReplace and StaticText4.
        box = checkBox(caption, Type::SmallBold, page);
        text = note(explanation, 377, page);
        // The left margin moves the note in from the edge, so that it reads as belonging to the
        // box above it.
        text->setContentsMargins(19, 0, 0, 0);
        v->addWidget(box);
        v->addWidget(text);
        v->addSpacing(10);
    };
    add(askReplace, QStringLiteral("Ask before replacing code"), StaticText4,
        QStringLiteral("The program can open and save imagemaps in existing HTML-files.") + le
            + QStringLiteral("Check this option if you want to verify what is being replaced before saving."));
    add(checkForUpdates, QStringLiteral("Check for updates at startup"), StaticText8,
        QStringLiteral("The program can automatically check if there is a new version available for download. "
                       "You can also use the Check for Updates menu command.")
            + le + QStringLiteral("In either way, no personal information will be sent."));
    add(alwaysCreateDefault, QStringLiteral("Always create default AREA-tag"), StaticText9,
        QStringLiteral("The default AREA-tag, added in HTML 4.01, handles the parts of the image that is not "
                       "covered by any areas. If checked and no attributes are assigned, a default AREA-tag "
                       "with just a NOHREF-attribute will be used."));
    add(safariSavvy, QStringLiteral("Create Safari-savvy default AREA-tag"), StaticText11,
        QStringLiteral("Safari does not recognize the default AREA-tag unless it has a COORDS-attribute. This is "
                       "not HTML 4.01-compilant, but makes no harm. If checked, zentar sets the coordinates to "
                       "fill the entire imagemap."));
    v->addStretch(1);
}

// ---- Opening

void settingsWin::TabPanel1_Open()
{
    // The English name in each tab is the key for its own translation, so this is meant to run
    // once: a second run would look up the translated text instead.
    for (int i = 0; i < TabPanel1->count(); ++i)
        TabPanel1->setTabText(i, shownOnButton(TabPanel1->tabText(i)));
}

void settingsWin::snapPop_Open()
{
    fill(snapPop, {"window side", "window bottom"});
    // Only "bottom", in any letter case, selects the second item; any other stored value shows as
    // "window side" and is then saved as "right".
    snapPop->setCurrentIndex(m_settings.snap.compare(QStringLiteral("bottom"), Qt::CaseInsensitive) == 0 ? 1 : 0);
}

void settingsWin::showLinkPop_Open()
{
    fill(showLinkPop, {"automatically add an empty link", "let me add a link manually"});
    showLinkPop->setCurrentIndex(m_settings.autoAddLink ? 0 : 1);
}

void settingsWin::trimPop_Open()
{
    // The position of an item is the value kept in trimCode: 0 never, 1 after each tag, 2 after
    // each attribute. No choice is set here; Event_Open does that.
    fill(trimPop, {"never", "after each tag", "after each attribute"});
}

void settingsWin::casePop1_Open()
{
    // Item 0 must stay the uppercase one: opening, Save and the sample all read index 0 as
    // uppercase. The same holds for casePop2.
    fill(casePop1, {"UPPERCASE", "lowercase"});
}

void settingsWin::casePop2_Open()
{
    fill(casePop2, {"UPPERCASE", "lowercase"});
}

// Loads the settings into the controls. Many of these calls run the refresh handlers while later
// controls still hold old values, so what the previews show in between doesn't count until the two
// refreshes at the end.
void settingsWin::Event_Open()
{
    const settingsClass &s = m_settings;
    askReplace->setChecked(s.compareCode);
    // The slider's range clamps a transparency outside 0..205.
    dimObjectsValue->setValue(255 - s.dimObjectsVal);
    // Setting the colour raises no signal, and moving the slider just before may have drawn the
    // swatch with the former colour; the refresh at the end puts that right.
    dimColor = s.dimObjectsColor;
    checkForUpdates->setChecked(s.checkForUpdatesAtStartup);
    safariSavvy->setChecked(s.safariSavvy);
    // There is no separate flag for entities: an empty encoding name is what stands for them.
    const bool useEncoding = !s.defaultEncoding.isEmpty();
    useEncRadio->setChecked(useEncoding);
    // Called directly because setChecked() does not raise clicked(), the signal the radio handlers
    // listen to.
    enableEncoding(useEncoding);
    defEncTxt->setText(s.defaultEncoding);
    // For an empty name this call does the switching. The checked button of an exclusive group
    // can't be unchecked by itself, so setChecked(false) above leaves "Use encoding:" on until
    // checking this button turns it off.
    useEntRadio->setChecked(!useEncoding);
    alwaysConvertEntities->setChecked(s.alwaysConvertEntities);
    alwaysCreateDefault->setChecked(s.alwaysCreateDefault);
    // A mode outside the menu shows as the mode the code generator uses
    // for it; an indentation below 2 shows as 2.
    trimPop->setCurrentIndex(s.trimCodeClamped());
    indentSlide->setValue(s.trimIndent);
    casePop1->setCurrentIndex(s.caseTagsUppercase ? 0 : 1);
    casePop2->setCurrentIndex(s.caseAttrsUppercase ? 0 : 1);
    jsCase->setChecked(s.caseScriptKeep);
    newXhtml->setChecked(s.newXhtml);
    imgSizeWarning->setChecked(s.imgSizeWarning);
    nameChangedWarning->setChecked(s.nameChangedWarning);
    setWindowTitle(lookup(QStringLiteral("Preferences")));
    // Once more with every control in place.
    refreshPreview();
    refreshOutput();
}

// May also be called for a window that is already open, which then comes to the front and gets the
// focus.
void settingsWin::Show()
{
    show();
    raise();
    activateWindow();
}

// ---- Handlers

void settingsWin::TabPanel1_Change()
{
    // Index 1 is the Encoding page. The name is selected only while "Use encoding:" is on, because
    // otherwise its field is disabled and can't take the focus.
    if (TabPanel1->currentIndex() != 1 || !useEncRadio->isChecked())
        return;
    defEncTxt->selectAll();
    defEncTxt->setFocus();
}

// The field and its menu of names are enabled together; opening, Restore and both radio handlers
// come through here.
void settingsWin::enableEncoding(bool on)
{
    defEncTxt->setEnabled(on);
    defEncPop->setEnabled(on);
}

void settingsWin::useEncRadio_Action()
{
    if (!useEncRadio->isChecked())
        return;
    enableEncoding(true);
    defEncTxt->selectAll();
    defEncTxt->setFocus();
}

void settingsWin::useEntRadio_Action()
{
    if (!useEntRadio->isChecked())
        return;
    enableEncoding(false);
    // The name stays, to come back when "Use encoding:" is chosen again.
    defEncTxt->deselect();
}

void settingsWin::defEncPop_Change()
{
    const int i = defEncPop->currentIndex();
    if (i < 0)
        return;
    defEncTxt->setText(defEncPop->itemText(i));
    defEncTxt->selectAll();
    defEncTxt->setFocus();
    // The menu never shows a choice, so the same name can be picked again
    // at once; the change this raises finds no choice and does nothing.
    defEncPop->setCurrentIndex(-1);
}

void settingsWin::preview_MouseUp()
{
    // The picker works on a copy, so when it returns false dimColor keeps its value.
    QColor c = dimColor;
    if (!seams::colorPicker().pick(c, lookup(QStringLiteral("Select a color")) + u':', this))
        return;
    // The colour as the settings keep it: red, green and blue.
    dimColor = QColor(c.red(), c.green(), c.blue());
    refreshPreview();
}

// Sets the controls to the program's defaults without touching the settings, so Cancel still
// undoes a Restore.
void settingsWin::defaultBtn_Action()
{
    askReplace->setChecked(true);
    snapPop->setCurrentIndex(0);
    showLinkPop->setCurrentIndex(0);
    // An opacity of 205 is saved as a transparency of 255 - 205 = 50.
    dimObjectsValue->setValue(205);
    dimColor = QColor(255, 255, 255);
    checkForUpdates->setChecked(true);
    safariSavvy->setChecked(true);
    alwaysCreateDefault->setChecked(true);
    // Checking this button already unchecks the other one, as both are in one exclusive group.
    useEncRadio->setChecked(true);
    useEntRadio->setChecked(false);
    defEncTxt->setText(QStringLiteral("iso-8859-1"));
    // Enabled, as everywhere else while "Use encoding:" is on.
    enableEncoding(true);
    alwaysConvertEntities->setChecked(false);
    trimPop->setCurrentIndex(0);
    indentSlide->setValue(2);
    casePop1->setCurrentIndex(0);
    casePop2->setCurrentIndex(0);
    jsCase->setChecked(true);
    newXhtml->setChecked(false);
    imgSizeWarning->setChecked(true);
    nameChangedWarning->setChecked(true);
    // Needed even though the slider refreshes the swatch too: if it already stood at 205 it raises
    // no signal, and the new dimColor would not be drawn.
    refreshPreview();
    refreshOutput();
}

void settingsWin::cancelBtn_Action()
{
    done(QDialog::Rejected);
}

// QDialog calls this for Escape and for the window's close button, so these end the same way as
// Cancel. cancelBtn_Action must go on using done(), as a call to reject() would come back here
// endlessly.
void settingsWin::reject()
{
    cancelBtn_Action();
}

void settingsWin::okBtn_Action()
{
    // New maps could not be saved as pages in a charset without a
    // converter: the window stays open, with the name selected to be
    // mended.
    const QString typed = defEncTxt->text();
    // Checked only while "Use encoding:" is on, since a name may remain in the disabled field
    // under "Use entities". An empty name passes; it is stored as it is, and the next opening
    // shows "Use entities" for it.
    if (useEncRadio->isChecked() && !typed.isEmpty() && !Charset::forName(typed).isKnown()) {
        const QString &le = lineEnd();
        seams::alert(lookup(QStringLiteral("Unknown encoding")) + QStringLiteral(" \"") + showntext::shortened(typed)
                         + QStringLiteral("\"") + le + le
                         + lookup(QStringLiteral("New imagemaps could not be saved in it. Choose another "
                                                 "encoding, or use entities.")),
                     seams::AlertIcon::Note, this);
        // Changing the page may already select the name through TabPanel1_Change, but no signal
        // comes when the Encoding page is showing, so the next two lines do it in either case.
        TabPanel1->setCurrentIndex(1);
        defEncTxt->selectAll();
        defEncTxt->setFocus();
        return;
    }
    hide();
    settingsClass &s = m_settings;
    const int transparency = 255 - dimObjectsValue->value();
    // Has to be worked out before the settings are overwritten below. A stored value the slider
    // can't show counts as a change: a transparency of 230 asks for opacity 25, opens as 50 and is
    // saved as 205.
    const bool repaint = dimColor.rgb() != s.dimObjectsColor.rgb() || transparency != s.dimObjectsVal;

    s.compareCode = askReplace->isChecked();
    s.snap = snapPop->currentIndex() == 1 ? QStringLiteral("bottom") : QStringLiteral("right");
    s.autoAddLink = showLinkPop->currentIndex() == 0;
    s.imgSizeWarning = imgSizeWarning->isChecked();
    s.nameChangedWarning = nameChangedWarning->isChecked();
    // Without a choice the index is -1, which is stored as 0, "never".
    s.trimCode = qMax(0, trimPop->currentIndex());
    s.trimIndent = indentSlide->value();
    s.caseTagsUppercase = casePop1->currentIndex() == 0;
    s.caseAttrsUppercase = casePop2->currentIndex() == 0;
    s.caseScriptKeep = jsCase->isChecked();
    s.newXhtml = newXhtml->isChecked();
    s.dimObjectsVal = transparency;
    s.dimObjectsColor = QColor(dimColor.red(), dimColor.green(), dimColor.blue());
    s.checkForUpdatesAtStartup = checkForUpdates->isChecked();
    s.safariSavvy = safariSavvy->isChecked();
    s.alwaysCreateDefault = alwaysCreateDefault->isChecked();
    s.alwaysConvertEntities = alwaysConvertEntities->isChecked();
    // Stored as typed, blanks around a known name included.
    if (useEncRadio->isChecked())
        s.defaultEncoding = defEncTxt->text();
    // The name is forgotten on saving; it stays in the field only for as long as the window is
    // open.
    if (useEntRadio->isChecked())
        s.defaultEncoding = QString();

    // The maps are told only after every new value is stored, so none of them redraws while the
    // settings are half written.
    if (repaint)
        repaintMaps();
    done(QDialog::Accepted);
}

void settingsWin::repaintMaps()
{
    // Without a maps menu there is nothing to repaint. The menu's items serve as the list of open
    // maps, and an item whose window is not a mainWin is passed over.
    MenuItem *maps = mapsMenu();
    if (!maps)
        return;
    // Each document hears that its areas look different and repaints once.
    for (int i = 0; i < maps->count(); ++i) {
        auto *w = qobject_cast<mainWin *>(mapsMenuItem::windowOf(maps->child(i)));
        if (w)
            w->doc().announce(MapDocument::Change::Display);
    }
}

// ---- The previews

void settingsWin::refreshPreview()
{
    // The slider's value is used directly as the alpha, with no conversion to transparency.
    preview->backdrop = swatchPicture(preview->size(), dimColor, dimObjectsValue->value());
    preview->update();
}

// Makes the swatch from its arguments alone: the colour at the given opacity inside a solid frame.
// At 14 by 14 pixels the translucent inside measures 12 by 12.
QImage settingsWin::swatchPicture(QSize size, const QColor &colour, int opacity)
{
    QImage picture(size, QImage::Format_ARGB32);
    // The opacity is kept within 0 to 255 because QColor turns invalid when a component lies
    // outside that range.
    QColor inside(colour.red(), colour.green(), colour.blue(), qBound(0, opacity, 255));
    picture.fill(inside);
    // An opaque black frame, one pixel wide, on all four sides.
    const QRgb black = qRgba(0, 0, 0, 255);
    // Drawn after the fill so the frame replaces the translucent edge pixels; the corners are
    // simply set twice.
    for (int x = 0; x < size.width(); ++x) {
        picture.setPixel(x, 0, black);
        picture.setPixel(x, size.height() - 1, black);
    }
    for (int y = 0; y < size.height(); ++y) {
        picture.setPixel(0, y, black);
        picture.setPixel(size.width() - 1, y, black);
    }
    return picture;
}

void settingsWin::refreshOutput()
{
    // No choice counts as "never". While the window opens, the case menus can be without a choice
    // as well, and then read as lowercase until Event_Open has set them.
    const int k = qMax(0, trimPop->currentIndex());
    // Only mode 2 puts the indentation into the code, so in the other modes the slider would
    // change nothing in the sample.
    indentTxt->setEnabled(k == 2);
    indentSlide->setEnabled(k == 2);
    outputExampleFld->setPlainText(sampleCode(k, indentSlide->value(), casePop1->currentIndex() == 0,
                                              casePop2->currentIndex() == 0, jsCase->isChecked()));
}

// With apply false the text comes back as it is, which is how a script event keeps its mixed case.
QString settingsWin::changeCase(const QString &s, bool upper, bool apply)
{
    if (!apply)
        return s;
    return upper ? casekey::toUpper(s) : casekey::toLower(s);
}

// Builds the sample piece by piece, with breaks that are empty strings where the mode has none.
// Mode 0 gives a single line, mode 1 three lines (MAP, AREA and the closing tag). Mode 2 gives
// six, as NAME, SHAPE and onMouseOver each get their own; at an indentation of 2 these start with
// four blanks. The field's fixed height in buildOutput() counts on six being the most.
QString settingsWin::sampleCode(int trimCode, int indent, bool tagsUppercase, bool attrsUppercase,
                                bool keepScriptMixed)
{
    const QString &le = lineEnd();
    // A negative indentation gives no blanks.
    const QString blanks(qMax(0, indent), u' ');
    const QString tagBreak = trimCode > 0 ? le : QString();
    // The sample's attribute lines begin with the indentation twice.
    const QString attrBreak = trimCode == 2 ? le + blanks + blanks : QString();
    const QChar qm = u'"';
    const bool T = tagsUppercase;
    const bool A = attrsUppercase;
    QString out;
    out += changeCase(QStringLiteral("<MAP "), T, true);
    out += attrBreak;
    out += changeCase(QStringLiteral("NAME="), A, true);
    // Attribute values are added outside changeCase(), so the case menus affect only the names of
    // tags and attributes.
    out += qm + QStringLiteral("name") + qm + u'>';
    out += tagBreak;
    out += changeCase(QStringLiteral("<AREA "), T, true);
    out += attrBreak;
    out += changeCase(QStringLiteral("SHAPE="), A, true);
    out += qm + QStringLiteral("default") + qm + u' ';
    out += attrBreak;
    // When mixed case is kept this stays "onMouseOver="; otherwise it follows the attribute menu
    // and becomes "ONMOUSEOVER=" or "onmouseover=".
    out += changeCase(QStringLiteral("onMouseOver="), A, !keepScriptMixed);
    out += qm + QStringLiteral("doSomething") + qm + u'>';
    if (trimCode > 0)
        out += le;
    out += changeCase(QStringLiteral("</MAP> "), T, true);
    return out;
}
