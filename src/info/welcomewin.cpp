#include "welcomewin.h"

#include "app/resources.h"
#include "settings/localization.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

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
    for (int y = 0; y < qMin(out.height(), logo.height()); ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(logo.constScanLine(y));
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < qMin(out.width(), logo.width()); ++x) {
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
    setWindowTitle(QString());
    setFixedSize(472, 300);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *placard = new QFrame(this);
    placard->setGeometry(0, 0, 472, 36);
    placard->setFrameShape(QFrame::StyledPanel);
    placard->setAutoFillBackground(true);
    QPalette pp = placard->palette();
    pp.setColor(QPalette::Window, QColor(232, 232, 232));
    placard->setPalette(pp);

    auto *canvas = new fadedLogoCanvas(this);
    canvas->setGeometry(-53, 48, 294, 285);

    StaticText2 = new QLabel(this);
    StaticText2->setGeometry(20, 44, 432, 222);
    StaticText2->setWordWrap(true);
    StaticText2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = StaticText2->font();
    small.setPointSize(10);
    StaticText2->setFont(small);
    StaticText2->setText(localizationModule::lookup(welcomeText()));

    StaticText1 = new QLabel(this);
    StaticText1->setGeometry(20, 9, 432, 20);
    QFont bold = StaticText1->font();
    bold.setBold(true);
    StaticText1->setFont(bold);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setText(localizationModule::lookup(QStringLiteral("Welcome to Zentar!")));

    PushButton1 = new QPushButton(this);
    PushButton1->setGeometry(383, 260, 69, 20);
    PushButton1->setText(localizationModule::lookup(QStringLiteral("Go!")));
    PushButton1->setDefault(true);
    PushButton1->setAutoDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &welcomeWin::PushButton1_Action);
}

void welcomeWin::PushButton1_Action()
{
    close();
}

welcomeWin *welcomeWinInstance()
{
    if (!g_welcome) {
        g_welcome = new welcomeWin();
        g_welcome->show();
    }
    return g_welcome;
}
