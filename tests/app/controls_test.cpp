#include "app/controls.h"
#include "app/menubar.h"
#include "app/resources.h"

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

TEST(InstalledIcon, HasTheMasksTransparentCorners)
{
    // The picture the build makes for the desktop, which is installed.
    const QImage installed(QStringLiteral(ZENTAR_ICON));
    ASSERT_FALSE(installed.isNull());
    ASSERT_EQ(installed.size(), QSize(128, 128));
    const QImage icon = installed.convertToFormat(QImage::Format_ARGB32);
    for (const QPoint corner : {QPoint(0, 0), QPoint(127, 0), QPoint(0, 127), QPoint(127, 127), QPoint(3, 3)})
        EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << corner.x() << "," << corner.y();
    EXPECT_EQ(qAlpha(icon.pixel(64, 64)), 255);
    // The picture with its mask, as the program shows it in its windows.
    EXPECT_EQ(icon, withMask(zIcon(), zIconMask()));
}

} // namespace
