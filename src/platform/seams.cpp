#include "seams.h"

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QNetworkInterface>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <utility>

#include "filetypes.h"
#include "opener.h"
#include "windowregister.h"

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

// The screen's free area a dialog over parent shows on.
QRect freeAreaFor(const QWidget *parent)
{
    const QWidget *over = parent ? parent->window() : nullptr;
    return system().screenRect(over ? over->frameGeometry().center() : QPoint());
}

// Qt's dialog sizes its detail columns for texts narrower than the ones
// its list shows ("128.88 GB" against "58.33 KiB" with the margins of a
// cell, a two-digit year against the system's dates), and then cuts them.
// Each column gets the width of the widest text it can show: sizes of every
// unit, the kinds of folders and of the files the dialog offers, and dates
// of every month. The dialog opens as wide as the columns need beside its
// sidebar, once its layout has given the view its width, before it is
// centred over its window; never larger than the screen's free area.
class DetailColumnsFit : public QObject {
public:
    DetailColumnsFit(QFileDialog &d, const FileRequest &r)
        : QObject(&d), m_dialog(&d), m_parent(r.parent)
    {
        m_view = d.findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!m_view || !m_view->header() || m_view->header()->count() < 4)
            return;
        QHeaderView *header = m_view->header();
        const QLocale locale = QLocale::system();
        QList<QStringList> texts(header->count());
        // The largest number shown in each unit, from bytes to terabytes.
        qint64 unit = 1;
        for (int i = 0; i < 5; ++i, unit *= 1024)
            texts[1] << locale.formattedDataSize(unit * 1023 + unit * 99 / 100);
        if (QAbstractFileIconProvider *icons = d.iconProvider())
            texts[2] << icons->type(QFileInfo(QDir::tempPath()));
        const QMimeDatabase mimes;
        for (const QString &type : r.fileTypes)
            for (const QString &extension : filetypes::extensionsOf(type))
                texts[2] << mimes.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension).comment();
        for (int month = 1; month <= 12; ++month)
            texts[3] << locale.toString(QDateTime(QDate(2000, month, 28), QTime(23, 58, 58)), QLocale::ShortFormat);

        // A cell's width as the view draws it: the text and its margins.
        QStyleOptionViewItem cell;
        cell.initFrom(m_view);
        cell.font = m_view->font();
        cell.fontMetrics = QFontMetrics(cell.font);
        cell.features = QStyleOptionViewItem::HasDisplay;
        cell.widget = m_view;
        const auto widthOf = [&](const QString &text) {
            cell.text = text;
            return m_view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), m_view).width();
        };
        for (int c = 1; c < header->count(); ++c) {
            int width = header->sectionSizeHint(c);
            for (const QString &t : std::as_const(texts[c]))
                width = qMax(width, widthOf(t));
            header->resizeSection(c, width);
        }
        d.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show && !m_fitted) {
            m_fitted = true;
            fit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        QHeaderView *header = m_view->header();
        int columns = 0;
        for (int c = 0; c < header->count(); ++c)
            if (!header->isSectionHidden(c))
                columns += header->sectionSize(c);
        const int scrollBar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
        QSize size = m_dialog->size();
        size.rwidth() += qMax(0, columns + 2 * m_view->frameWidth() + scrollBar - m_view->width());
        const QRect free = freeAreaFor(m_parent);
        size = size.boundedTo(free.size().shrunkBy(WindowRegister::instance().frameMargins(m_dialog)));
        if (size != m_dialog->size())
            m_dialog->resize(size);
        // Until the window manager has framed the dialog its frame was only
        // guessed: the frame it gets is kept on the free area.
        const QPointer<QFileDialog> d = m_dialog;
        WindowRegister::whenFramed(m_dialog, [d, free] {
            if (!d)
                return;
            const QMargins frame = WindowRegister::instance().frameMargins(d);
            const QSize inside = d->size().boundedTo(free.size().shrunkBy(frame));
            if (inside != d->size())
                d->resize(inside);
            const QRect outer = d->frameGeometry();
            const QPoint corner(qBound(free.left(), outer.left(), free.right() + 1 - outer.width()),
                                qBound(free.top(), outer.top(), free.bottom() + 1 - outer.height()));
            if (corner != outer.topLeft())
                d->move(corner);
        });
    }

    QFileDialog *m_dialog;
    QPointer<QWidget> m_parent;
    QTreeView *m_view = nullptr;
    bool m_fitted = false;
};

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
    bool openUrl(const QUrl &url, std::function<void()> failed) override
    {
        // The opener run by the program, which hears how it ends.
        switch (opener::start(url, std::move(failed))) {
        case opener::Start::Started:
            return true;
        case opener::Start::Failed:
            return false;
        case opener::Start::NotFound:
            break;
        }
        // No xdg-open: whatever opener Qt knows of, started detached.
        return QDesktopServices::openUrl(url);
    }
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
    new DetailColumnsFit(*d, r);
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
