#include "app/controls.h"
#include "app/menubar.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(extEditField, SelectAllWorksOnTheFocusedFieldOnly)
{
    defaultMenubar &bar = defaultMenubar::instance();
    MenuModel::setApplicationMenuBar(&bar);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new extEditField(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);

    field->setText("hello world");
    field->setFocus();
    QApplication::processEvents();
    bar.enableMenuItems();
    EXPECT_TRUE(EditSelectAll()->enabled());
    bar.dispatch(QStringLiteral("EditSelectAll"));
    EXPECT_EQ(field->selectedText(), "hello world");

    // An empty field: the selection is empty, and nothing breaks.
    field->clear();
    bar.dispatch(QStringLiteral("EditSelectAll"));
    EXPECT_EQ(field->selectedText(), "");

    // With the focus elsewhere the field leaves the command alone.
    field->setText("abc");
    field->deselect();
    other->setFocus();
    QApplication::processEvents();
    bar.dispatch(QStringLiteral("EditSelectAll"));
    EXPECT_EQ(field->selectedText(), "");
}

TEST(iconCanvas, ShowsTheIconAtHalfSizeThroughItsMask)
{
    iconCanvas c;
    const QImage &img = c.backdrop();
    ASSERT_EQ(img.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);      // outside the rounded square
    EXPECT_EQ(qAlpha(img.pixel(32, 32)), 255);  // the icon itself
}

} // namespace
