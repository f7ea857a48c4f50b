/*
 * Checks the items HMenu makes: getHMenu() sets caption, tag, icon and check mark, with the
 * caption standing in for a missing or empty tag, and getSeparator() gives a fresh "-" item on
 * each call.
 */
#include "app/hmenu.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(HMenu, ItemsCarryCaptionTagIconAndCheckMark)
{
    HMenu f;
    struct Case {
        const char *label;
        QVariant tag;
        QVariant expectedTag;
    };
    const Case cases[] = {
        {"no tag", QVariant(), QVariant(QString("Move"))},
        {"empty text", QVariant(QString()), QVariant(QString("Move"))},
        {"number 0 is kept", QVariant(0), QVariant(0)},
        {"text", QVariant(QString("mv")), QVariant(QString("mv"))},
        {"blank text is not empty", QVariant(QString(" ")), QVariant(QString(" "))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        auto it = f.getHMenu("Move", c.tag, true);
        EXPECT_EQ(it->text(), "Move");
        EXPECT_EQ(it->tag(), c.expectedTag);
        // Comparing two QVariants may convert between number types, so the stored type is checked
        // separately.
        EXPECT_EQ(it->tag().typeId(), c.expectedTag.typeId());
        EXPECT_TRUE(it->checked());
        EXPECT_TRUE(it->icon().isNull());
    }

    // The pixels are never set, since only the size is compared.
    QPixmap icon = QPixmap::fromImage(QImage(16, 16, QImage::Format_ARGB32));
    auto withIcon = f.getHMenu("Rect", 1, icon, false);
    EXPECT_EQ(withIcon->icon().size(), QSize(16, 16));
    EXPECT_FALSE(withIcon->checked());
    EXPECT_EQ(withIcon->tag(), QVariant(1));
    EXPECT_TRUE(f.getHMenu("Rect", 1, QPixmap(), false)->icon().isNull());
}

TEST(HMenu, SeparatorsAreNewItemsEachTime)
{
    HMenu f;
    MenuItem menu;
    // The menu takes over each item and keeps it alive, so two different addresses prove two
    // separate items.
    MenuItem *a = menu.append(f.getSeparator());
    MenuItem *b = menu.append(f.getSeparator());
    EXPECT_NE(a, b);
    for (MenuItem *s : {a, b}) {
        EXPECT_TRUE(s->isSeparator());
        EXPECT_EQ(s->text(), "-");
        EXPECT_EQ(s->tag(), QVariant(QString("-")));
    }
    EXPECT_EQ(menu.count(), 2);
}
