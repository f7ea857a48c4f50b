#pragma once
// Checks of a dialog's layout as the user sees it: every text fits its
// control, no two controls overlap, nothing runs past the window's edge,
// and controls line up in columns and rows.

#include "app/controls.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <initializer_list>

namespace dialogchecks {

// The place of a control in its window's coordinates.
inline QRect placeIn(const QWidget &window, const QWidget &w)
{
    return QRect(w.mapTo(&window, QPoint(0, 0)), w.size());
}

// A name for messages: the object name, else the class and the text.
inline QString nameOf(const QWidget &w)
{
    if (!w.objectName().isEmpty())
        return w.objectName();
    QString text;
    if (auto *l = qobject_cast<const QLabel *>(&w))
        text = l->text();
    else if (auto *b = qobject_cast<const QAbstractButton *>(&w))
        text = b->text();
    return QString::fromLatin1(w.metaObject()->className()) + QStringLiteral(" \"") + text.left(40) + u'"';
}

// The visible controls of a window: texts, buttons, fields, lists, bars,
// group boxes and the icon; not plain panels or pictures.
inline QList<QWidget *> visibleControls(QWidget &window)
{
    QList<QWidget *> out;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&window) || w->isWindow())
            continue;
        if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QProgressBar *>(w)
            || qobject_cast<QGroupBox *>(w) || qobject_cast<iconCanvas *>(w))
            out << w;
    }
    // Parts of a control (the viewport of a list, a spin box's field) are
    // not controls of their own.
    QList<QWidget *> controls;
    for (QWidget *w : out) {
        bool part = false;
        for (QWidget *p = w->parentWidget(); p && p != &window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(p))
                part = true;
        if (!part)
            controls << w;
    }
    return controls;
}

// A text fits when its control is at least as large as it asks; a wrapping
// text when it is as tall as its lines need at the width it has and no
// narrower than its longest word.
inline void expectTextFits(const QWidget &w)
{
    SCOPED_TRACE(nameOf(w).toStdString());
    const auto *l = qobject_cast<const QLabel *>(&w);
    if (l && l->wordWrap()) {
        EXPECT_GE(w.width(), l->minimumSizeHint().width());
        EXPECT_GE(w.height(), l->heightForWidth(w.width()));
        return;
    }
    EXPECT_GE(w.width(), w.sizeHint().width());
    EXPECT_GE(w.height(), w.sizeHint().height());
}

// Every text of the window fits, every control lies inside the window and
// no two controls overlap (a control and what it contains excepted).
inline void expectLayoutFits(QWidget &window)
{
    const QList<QWidget *> controls = visibleControls(window);
    ASSERT_FALSE(controls.isEmpty());
    for (QWidget *w : controls) {
        if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w))
            expectTextFits(*w);
        EXPECT_TRUE(window.rect().contains(placeIn(window, *w)))
            << nameOf(*w).toStdString() << " runs past the window's edge";
    }
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i];
            QWidget *b = controls[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            EXPECT_FALSE(placeIn(window, *a).intersects(placeIn(window, *b)))
                << nameOf(*a).toStdString() << " overlaps " << nameOf(*b).toStdString();
        }
}

// Controls one under the other, top down, sharing their left edge.
inline void expectColumn(const QWidget &window, std::initializer_list<const QWidget *> column)
{
    const QWidget *above = nullptr;
    for (const QWidget *w : column) {
        if (above) {
            SCOPED_TRACE(nameOf(*w).toStdString());
            EXPECT_EQ(placeIn(window, *w).left(), placeIn(window, *above).left());
            EXPECT_GE(placeIn(window, *w).top(), placeIn(window, *above).bottom());
        }
        above = w;
    }
}

// Controls on one line, left to right, centred on the same height.
inline void expectRow(const QWidget &window, std::initializer_list<const QWidget *> row)
{
    const QWidget *before = nullptr;
    for (const QWidget *w : row) {
        if (before) {
            SCOPED_TRACE(nameOf(*w).toStdString());
            EXPECT_LE(qAbs(placeIn(window, *w).center().y() - placeIn(window, *before).center().y()), 1);
            EXPECT_GT(placeIn(window, *w).left(), placeIn(window, *before).right());
        }
        before = w;
    }
}

} // namespace dialogchecks
