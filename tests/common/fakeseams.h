#pragma once
// Test replacements for the seams: scripted alerts and file choosers, an
// in-memory clipboard, a controllable system, a window manager's word.
// Install them with the Scoped* guards; the previous seam comes back when
// the guard goes.

#include "platform/seams.h"
#include "platform/windowbond.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

class FakeAlerts : public seams::Alerts {
public:
    QList<seams::Alert> shown;    // every alert shown, in order
    std::deque<int> answers;      // answers to give, in order; default button when empty
    int show(const seams::Alert &a) override;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
};

class FakeFiles : public seams::FileChooser {
public:
    QList<seams::FileRequest> requests;
    std::deque<QString> answers;  // paths to answer, in order; empty text = cancel
    QString openFile(const seams::FileRequest &r) override;
    QString saveFile(const seams::FileRequest &r) override;
};

class FakeClipboard : public seams::Clipboard {
public:
    QString content;
    QString text() const override { return content; }
    void setText(const QString &t) override { content = t; }
};

class FakeSystem : public seams::System {
public:
    int beeps = 0;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    QRect screen = QRect(0, 0, 1600, 1200);
    QDateTime clock = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    int64_t tickCount = 0;
    int randomValue = 0;          // random() answers this, bounded to its range
    QList<QUrl> openedUrls;
    // What each opener was told to do should it fail, in the order of openedUrls.
    QList<std::function<void()>> openerFailures;
    int32_t version = 0x1040;
    bool networkAddress = true;

    void beep() override { ++beeps; }
    Qt::KeyboardModifiers modifiers() const override { return mods; }
    QRect screenRect(const QPoint &) const override { return screen; }
    int screenDepth() const override { return 32; }
    QDateTime now() const override { return clock; }
    int64_t ticks() const override { return tickCount; }
    int random(int lo, int hi) override { return qBound(lo, randomValue, hi); }
    bool openUrl(const QUrl &u, std::function<void()> failed) override
    {
        openedUrls << u;
        openerFailures << std::move(failed);
        return true;
    }
    int32_t systemVersion() const override { return version; }
    bool hasLocalNetworkAddress() const override { return networkAddress; }
};

class FakeColorPicker : public seams::ColorPicker {
public:
    struct Request {
        QColor start;
        QString prompt;
        QWidget *parent = nullptr;
    };
    QList<Request> requests;
    std::deque<std::optional<QColor>> answers;  // colours to confirm, in order; nullopt or none left = cancel
    bool pick(QColor &colour, const QString &prompt, QWidget *parent) override;
};

// A window manager as a test states it: what it says of each window (of
// one it is not told about, what a missing window system says: nothing),
// and the workspace it shows.
class FakeWindowManager : public windowbond::ManagerWord {
public:
    QHash<const QWindow *, onscreen::ManagerView> views;
    std::optional<quint32> shownDesktop;
    onscreen::ManagerView view(QWindow *window) const override { return views.value(window); }
    std::optional<quint32> currentDesktop() const override { return shownDesktop; }
};

// Installs a fake for the life of the guard.
template <typename Fake, auto Setter>
class ScopedSeam {
public:
    ScopedSeam() { m_old = Setter(&fake); }
    ~ScopedSeam() { Setter(m_old); }
    ScopedSeam(const ScopedSeam &) = delete;
    ScopedSeam &operator=(const ScopedSeam &) = delete;
    Fake fake;
private:
    decltype(Setter(nullptr)) m_old = nullptr;
};

using ScopedAlerts = ScopedSeam<FakeAlerts, &seams::setAlerts>;
using ScopedFiles = ScopedSeam<FakeFiles, &seams::setFiles>;
using ScopedClipboard = ScopedSeam<FakeClipboard, &seams::setClipboard>;
using ScopedSystem = ScopedSeam<FakeSystem, &seams::setSystem>;
using ScopedColorPicker = ScopedSeam<FakeColorPicker, &seams::setColorPicker>;
using ScopedWindowManager = ScopedSeam<FakeWindowManager, &windowbond::setManagerWord>;
