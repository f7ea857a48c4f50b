/*
 * Builds the modal greeting dialog: a header band, a wrapped text and one button, with a faded
 * logo painted behind the text. The accessor at the end creates and shows the dialog on demand and
 * returns the same one while it is open. Closing deletes the dialog, which clears the guarded
 * pointer, so a later call builds a new one.
 */
#include "welcomewin.h"

#include "app/dialoglook.h"
#include "app/resources.h"
#include "settings/localization.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPointer<welcomeWin> g_welcome;

class fadedLogoCanvas : public QWidget {
public:
    using QWidget::QWidget;
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, welcomeWin::fadedLogo());
    }
};
} // namespace

QString welcomeWin::welcomeText()
{
    const QString le = localizationModule::lineEnd();
    // The whole text goes to the lookup as one string, so changing a word or a line end changes
    // what is looked up.
    return QStringLiteral("Thank you for downloading Zentar!") + le + le
           + QStringLiteral("The program can open existing imagemaps from HTML-documents and create new ones. "
                            "If you want to create a new imagemap, you will need a picture to work with, saved "
                            "as either JPG, GIF or PNG.")
           + le + le
           + QStringLiteral("It could be a good idea to check out the FAQ  and the examples to learn how take "
                            "the most advantage of the program.")
           + le + le + QStringLiteral("Enjoy!");
}

QImage welcomeWin::fadedLogo()
{
    // The logo through its mask, with white laid over the mask at 192/255:
    // every pixel keeps 63/255 of its opacity.
    QImage logo = withMask(ztr(), ztrm());
    QImage out(294, 285, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    // The smaller of both sizes bounds each loop, so a logo of another size is cropped or leaves a
    // transparent margin.
    for (int y = 0; y < qMin(out.height(), logo.height()); ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(logo.constScanLine(y));
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < qMin(out.width(), logo.width()); ++x) {
            // Integer division rounds down: alpha 255 gives 63, 128 gives 31, and 4 or less gives
            // 0.
            const int a = qAlpha(src[x]) * 63 / 255;
            dst[x] = qRgba(qRed(src[x]), qGreen(src[x]), qBlue(src[x]), a);
        }
    }
    return out;
}

welcomeWin::welcomeWin(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // No command opens the window at start-up: its title is its greeting.
    setWindowTitle(localizationModule::lookup(QStringLiteral("Welcome to Zentar!")));
    setSizeGripEnabled(false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // The header band across the top, the headline centred on it.
    auto *placard = new QFrame(this);
    placard->setFrameShape(QFrame::StyledPanel);
    placard->setAutoFillBackground(true);
    QPalette pp = placard->palette();
    pp.setColor(QPalette::Window, QColor(232, 232, 232));
    placard->setPalette(pp);
    StaticText1 = new QLabel(placard);
    dialogLook::setType(StaticText1, dialogLook::Type::Bold);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setText(localizationModule::lookup(QStringLiteral("Welcome to Zentar!")));
    auto *band = new QHBoxLayout(placard);
    band->setContentsMargins(20, 8, 20, 8);
    band->addWidget(StaticText1);

    // The faded logo lies under the text, reaching past the window's left
    // and bottom edges; it is placed once the window has its size.
    auto *canvas = new fadedLogoCanvas(this);
    canvas->resize(294, 285);

    StaticText2 = new WrappedText(QString(), dialogLook::scaled(this, 432), this);
    dialogLook::setType(StaticText2, dialogLook::Type::Small);
    StaticText2->setText(localizationModule::lookup(welcomeText()));

    PushButton1 = new QPushButton(this);
    PushButton1->setText(localizationModule::lookup(QStringLiteral("Go!")));
    PushButton1->setDefault(true);
    PushButton1->setAutoDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &welcomeWin::PushButton1_Action);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 8, 20, 20);
    body->setSpacing(12);
    body->addWidget(StaticText2);
    body->addWidget(PushButton1, 0, Qt::AlignRight);

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    // The window keeps the layout's size hint, so a longer translated text enlarges it and the
    // user cannot resize it.
    window->setSizeConstraint(QLayout::SetFixedSize);
    window->addWidget(placard);
    window->addLayout(body);
    // Runs the layout now; before this the band's geometry below would not be settled.
    window->activate();
    // QRect's bottom() is top plus height minus 1, so the added 1 reaches the first row under the
    // band and 12 is the gap: a band 40 high puts the logo at y 52. Its left 53 pixels are cut
    // off.
    canvas->move(-53, placard->geometry().bottom() + 1 + 12);
}

void welcomeWin::PushButton1_Action()
{
    close();
}

welcomeWin *welcomeWinInstance()
{
    if (!g_welcome) {
        g_welcome = new welcomeWin();
        // show() returns at once even for a modal dialog, so the caller gets the pointer while the
        // window is still open.
        g_welcome->show();
    }
    return g_welcome;
}
