#pragma once
// What the benchmarks that show real windows share: a system seam with a
// screen of a given size, and a counter of a widget's paint events.

#include "platform/seams.h"

#include <QDateTime>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <QSize>

namespace benchwindow {

// A screen of the given size, and nothing else of the system.
class BenchSystem : public seams::System {
public:
    explicit BenchSystem(QSize screen) : screen_(screen) {}
    void beep() override {}
    Qt::KeyboardModifiers modifiers() const override { return Qt::NoModifier; }
    QRect screenRect(const QPoint &) const override { return QRect(QPoint(0, 0), screen_); }
    int screenDepth() const override { return 32; }
    QDateTime now() const override { return QDateTime(); }
    int64_t ticks() const override { return 0; }
    int random(int lo, int) override { return lo; }
    bool openUrl(const QUrl &, std::function<void()>) override { return false; }
    int32_t systemVersion() const override { return 0x1040; }
    bool hasLocalNetworkAddress() const override { return false; }

private:
    QSize screen_;
};

// Counts a widget's paint events and the pixels they cover.
class PaintCounter : public QObject {
public:
    qint64 events = 0;
    qint64 pixels = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++events;
            for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

} // namespace benchwindow
