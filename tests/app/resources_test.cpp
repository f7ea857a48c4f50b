#include "app/resources.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(ToolIcons, LooksDiffer)
{
    const QImage plain = canvasdraw::toolIcon(1, false, false);
    const QImage current = canvasdraw::toolIcon(1, true, false);
    const QImage locked = canvasdraw::toolIcon(1, true, true);
    ASSERT_EQ(plain.size(), QSize(32, 32));
    EXPECT_EQ(plain, withMask(tools().copy(32, 0, 32, 32), toolsm().copy(32, 0, 32, 32)));
    EXPECT_NE(plain, current);
    EXPECT_NE(current, locked);
    // The badge lies at (20, 16): above it the two current looks agree.
    EXPECT_EQ(current.copy(0, 0, 32, 16), locked.copy(0, 0, 32, 16));
    // Locked means nothing for a tool that is not current.
    EXPECT_EQ(canvasdraw::toolIcon(2, false, true), canvasdraw::toolIcon(2, false, false));
}
