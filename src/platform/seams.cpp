#include "seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>

#include "filetypes.h"

namespace seams {
namespace {

class QtAlerts : public Alerts {
public:
    int show(const Alert &a) override
    {
        QMessageBox box(a.parent);
        if (a.parent)
            box.setWindowModality(Qt::WindowModal);
        switch (a.icon) {
        case AlertIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case AlertIcon::Note: box.setIcon(QMessageBox::Information); break;
        case AlertIcon::Caution: box.setIcon(QMessageBox::Warning); break;
        case AlertIcon::Stop: box.setIcon(QMessageBox::Critical); break;
        }
        // The first paragraph is the headline, the rest the explanation.
        const qsizetype split = a.text.indexOf(QStringLiteral("\n\n"));
        if (split >= 0) {
            box.setText(a.text.left(split));
            box.setInformativeText(a.text.mid(split + 2));
        } else {
            box.setText(a.text);
        }
        QStringList captions = a.buttons;
        if (captions.isEmpty())
            captions << QStringLiteral("OK");
        QList<QPushButton *> buttons;
        for (int i = 0; i < captions.size(); ++i)
            buttons << box.addButton(captions[i], QMessageBox::ActionRole);
        if (a.defaultButton >= 0 && a.defaultButton < buttons.size())
            box.setDefaultButton(buttons[a.defaultButton]);
        if (a.cancelButton >= 0 && a.cancelButton < buttons.size())
            box.setEscapeButton(buttons[a.cancelButton]);
        box.exec();
        const int i = int(buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
        if (i < 0)
            return a.cancelButton;
        return i;
    }
};

// Puts the prompt on a line of its own above everything else in the dialog.
void addPrompt(QFileDialog &d, const QString &prompt)
{
    auto *label = new QLabel(prompt, &d);
    label->setObjectName(QStringLiteral("prompt"));
    // A picture's path is the page's text: never markup, never elided. It
    // wraps at blanks, and a word longer than the line widens the dialog.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *grid = qobject_cast<QGridLayout *>(d.layout());
    if (!grid) {
        // Qt's dialog has always been one grid; should that change, the
        // prompt still shows, as the title.
        delete label;
        d.setWindowTitle(d.windowTitle().isEmpty() ? prompt : d.windowTitle() + QStringLiteral(": ") + prompt);
        return;
    }
    // A grid cannot insert a row: every item moves one row down.
    struct Placed {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> items;
    for (int i = grid->count() - 1; i >= 0; --i) {
        Placed p{};
        grid->getItemPosition(i, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(i);
        items.prepend(p);
    }
    for (const Placed &p : items)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan, p.item->alignment());
    grid->addWidget(label, 0, 0, 1, qMax(1, grid->columnCount()));
}

class QtFiles : public FileChooser {
public:
    QString openFile(const FileRequest &r) override { return run(r, FileAction::Open); }
    QString saveFile(const FileRequest &r) override { return run(r, FileAction::Save); }
private:
    static QString run(const FileRequest &r, FileAction action)
    {
        const std::unique_ptr<QFileDialog> d = makeFileDialog(r, action);
        if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
            return QString();
        return d->selectedFiles().first();
    }
};

class QtClipboard : public Clipboard {
public:
    QString text() const override
    {
        return QGuiApplication::clipboard() ? QGuiApplication::clipboard()->text() : QString();
    }
    void setText(const QString &t) override
    {
        if (QGuiApplication::clipboard())
            QGuiApplication::clipboard()->setText(t);
    }
};

class QtSystem : public System {
public:
    QtSystem() { m_timer.start(); }
    void beep() override { QApplication::beep(); }
    Qt::KeyboardModifiers modifiers() const override { return QGuiApplication::queryKeyboardModifiers(); }
    QRect screenRect(const QPoint &near) const override
    {
        QScreen *s = QGuiApplication::screenAt(near);
        if (!s)
            s = QGuiApplication::primaryScreen();
        return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    }
    int screenDepth() const override
    {
        QScreen *s = QGuiApplication::primaryScreen();
        return s ? s->depth() : 32;
    }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    int64_t ticks() const override { return m_timer.elapsed() * 60 / 1000; }
    int random(int lo, int hi) override
    {
        if (hi <= lo)
            return lo;
        return int(QRandomGenerator::global()->bounded(qint64(lo), qint64(hi) + 1));
    }
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
    int32_t systemVersion() const override { return 0x1040; }
    bool hasLocalNetworkAddress() const override
    {
        const auto addrs = QNetworkInterface::allAddresses();
        for (const auto &a : addrs)
            if (!a.isLoopback() && !a.isNull())
                return true;
        return false;
    }
private:
    QElapsedTimer m_timer;
};

class QtColorPicker : public ColorPicker {
public:
    bool pick(QColor &colour, const QString &prompt, QWidget *parent) override
    {
        QColorDialog d(colour, parent);
        d.setWindowTitle(prompt);
        if (d.exec() != QDialog::Accepted)
            return false;
        const QColor chosen = d.selectedColor();
        if (!chosen.isValid())
            return false;
        colour = chosen;
        return true;
    }
};

Alerts *g_alerts = nullptr;
FileChooser *g_files = nullptr;
Clipboard *g_clipboard = nullptr;
System *g_system = nullptr;
ColorPicker *g_colorPicker = nullptr;

} // namespace

std::unique_ptr<QFileDialog> makeFileDialog(const FileRequest &r, FileAction action)
{
    auto d = std::make_unique<QFileDialog>(r.parent, r.title, r.startFolder,
                                           filetypes::nameFilter(r.fileTypes));
    d->setOption(QFileDialog::DontUseNativeDialog);
    if (action == FileAction::Open) {
        d->setAcceptMode(QFileDialog::AcceptOpen);
        d->setFileMode(QFileDialog::ExistingFile);
    } else {
        d->setAcceptMode(QFileDialog::AcceptSave);
        d->setFileMode(QFileDialog::AnyFile);
        if (!r.suggestedName.isEmpty())
            d->selectFile(r.suggestedName);
    }
    if (!r.buttonCaption.isEmpty())
        d->setLabelText(QFileDialog::Accept, r.buttonCaption);
    if (!r.prompt.isEmpty())
        addPrompt(*d, r.prompt);
    return d;
}

Alerts &defaultAlerts() { static QtAlerts a; return a; }
FileChooser &defaultFiles() { static QtFiles f; return f; }
Clipboard &defaultClipboard() { static QtClipboard c; return c; }
System &defaultSystem() { static QtSystem s; return s; }
ColorPicker &defaultColorPicker() { static QtColorPicker c; return c; }

Alerts &alerts() { return g_alerts ? *g_alerts : defaultAlerts(); }
FileChooser &files() { return g_files ? *g_files : defaultFiles(); }
Clipboard &clipboard() { return g_clipboard ? *g_clipboard : defaultClipboard(); }
System &system() { return g_system ? *g_system : defaultSystem(); }
ColorPicker &colorPicker() { return g_colorPicker ? *g_colorPicker : defaultColorPicker(); }

Alerts *setAlerts(Alerts *a) { Alerts *o = g_alerts; g_alerts = a; return o; }
FileChooser *setFiles(FileChooser *f) { FileChooser *o = g_files; g_files = f; return o; }
Clipboard *setClipboard(Clipboard *c) { Clipboard *o = g_clipboard; g_clipboard = c; return o; }
System *setSystem(System *s) { System *o = g_system; g_system = s; return o; }
ColorPicker *setColorPicker(ColorPicker *c) { ColorPicker *o = g_colorPicker; g_colorPicker = c; return o; }

void alert(const QString &text, AlertIcon icon, QWidget *parent)
{
    Alert a;
    a.text = text;
    a.icon = icon;
    a.parent = parent;
    alerts().show(a);
}

} // namespace seams
