#include "aboutwin.h"

#include "app/dialoglook.h"
#include "app/resources.h"
#include "info/welcomewin.h"
#include "settings/localization.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using localizationModule::lookup;

namespace {
QPointer<aboutWin> g_about;

// The credits line. The maker's name and web site, with the link to it,
// stand here once the program has a home of its own; until then no link
// leads anyone to an address that is not the maker's.
const char *const kCreditsLine = "By the Zentar developers";

// The component the credits name, and its maker.
const char *const kComponent = "Qt";
const char *const kComponentAuthor = "The Qt Company";

const QString kWord = QStringLiteral("welcome");

// The logo with the transparency its mask gives.
class logoCanvas : public QWidget {
public:
    explicit logoCanvas(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(294, 285);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, withMask(ztr(), ztrm()));
    }
};

QString replaceFirst(QString text, const QString &placeholder, const QString &value)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
    return text;
}

QLabel *centredLine(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    dialogLook::setType(l, dialogLook::Type::Small);
    return l;
}
} // namespace

// --- aboutWin ---

QString aboutWin::versionLine(int major, int minor, int bug, int nonRelease)
{
    QString line = QStringLiteral("Zentar ") + QString::number(major) + u'.' + QString::number(minor);
    if (bug > 0)
        line += u'.' + QString::number(bug);
    if (nonRelease > 0)
        line += u'b' + QString::number(nonRelease);
    return line;
}

QString aboutWin::creditsText()
{
    const QString &le = localizationModule::lineEnd();
    QString text = lookup(QStringLiteral("The easy way to handle imagemaps")) + le;
    // The credits line is never translated.
    text += QString::fromUtf8(kCreditsLine) + le;
    text += le;
    const QString component = replaceFirst(lookup(QStringLiteral("%1 by %2")), QStringLiteral("%1"),
                                           QString::fromUtf8(kComponent));
    text += replaceFirst(component, QStringLiteral("%2"), QString::fromUtf8(kComponentAuthor)) + le;
    // A language with a translator names them under this key.
    const QString key = QStringLiteral("localization_by");
    const QString translator = lookup(key);
    if (translator.compare(key, Qt::CaseInsensitive) != 0)
        text += translator;
    return text;
}

aboutWin::aboutWin(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setSizeGripEnabled(false);
    setWindowTitle(lookup(QStringLiteral("About")) + QStringLiteral(" Zentar"));

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(20, 12, 20, 20);
    rows->setSpacing(10);
    rows->setSizeConstraint(QLayout::SetFixedSize);

    rows->addWidget(new logoCanvas(this), 0, Qt::AlignHCenter);

    StaticText1 = new QLabel(versionLine(ZENTAR_VERSION_MAJOR, ZENTAR_VERSION_MINOR, ZENTAR_VERSION_FIX,
                                         ZENTAR_VERSION_NONRELEASE),
                             this);
    StaticText1->setTextFormat(Qt::PlainText);
    StaticText1->setAlignment(Qt::AlignCenter);
    {
        // Drawn at 16 points beside a 13-point system font.
        QFont f = dialogLook::font(StaticText1->font(), dialogLook::Type::Bold);
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * 16.0 / 13.0);
        else if (f.pixelSize() > 0)
            f.setPixelSize(f.pixelSize() * 16 / 13);
        StaticText1->setFont(f);
    }
    rows->addWidget(StaticText1);

    // The white box of the tag line and the credits.
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("Rectangle1"));
    box->setFrameShape(QFrame::Box);
    box->setLineWidth(1);
    box->setAutoFillBackground(true);
    QPalette bp = box->palette();
    bp.setColor(QPalette::Window, Qt::white);
    bp.setColor(QPalette::WindowText, QColor(0xBF, 0xBF, 0xBF));
    box->setPalette(bp);
    auto *inside = new QVBoxLayout(box);
    inside->setContentsMargins(10, 6, 10, 6);
    inside->setSpacing(0);

    const QStringList lines = creditsText().split(localizationModule::lineEnd());
    auto black = [](QLabel *l) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
        return l;
    };
    tagLine = black(centredLine(box));
    tagLine->setText(lines.value(0));
    inside->addWidget(tagLine);

    creditsLine = black(centredLine(box));
    creditsLine->setText(lines.value(1));
    inside->addWidget(creditsLine);

    inside->addSpacing(creditsLine->fontMetrics().lineSpacing());
    componentCredit = black(centredLine(box));
    componentCredit->setText(lines.value(3));
    inside->addWidget(componentCredit);
    translatorCredit = black(centredLine(box));
    translatorCredit->setText(lines.value(4));
    translatorCredit->setVisible(!translatorCredit->text().isEmpty());
    inside->addWidget(translatorCredit);
    rows->addWidget(box);

    // Not translated, as the box was drawn.
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setDefault(true);
    PushButton1->setAutoDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &aboutWin::PushButton1_Action);
    rows->addWidget(PushButton1, 0, Qt::AlignHCenter);
    PushButton1->setFocus();
}

bool aboutWin::Event_KeyDown(const QString &key)
{
    typeBuffer += key;
    if (typeBuffer.compare(kWord, Qt::CaseInsensitive) == 0) {
        welcomeWin *w = welcomeWinInstance();
        w->show();
        w->raise();
        w->activateWindow();
        typeBuffer.clear();
    }
    // A key that breaks the word empties the buffer; it does not start a
    // new attempt.
    if (kWord.left(typeBuffer.size()).compare(typeBuffer, Qt::CaseInsensitive) != 0)
        typeBuffer.clear();
    return false;
}

void aboutWin::keyPressEvent(QKeyEvent *event)
{
    if (!event->text().isEmpty())
        Event_KeyDown(event->text());
    // The box has no cancel button: Escape leaves it open.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void aboutWin::PushButton1_Action()
{
    close();
}

aboutWin *aboutWinInstance()
{
    if (!g_about) {
        g_about = new aboutWin();
        g_about->show();
    }
    return g_about;
}
