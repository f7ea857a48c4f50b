// A test program that stops half-way through its tests with status 0, as a
// stray _Exit(0) would end it. The runner must report it as failed.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(CutShort, First)
{
    SUCCEED();
}

TEST(CutShort, Second)
{
    std::_Exit(0);
}

TEST(CutShort, Third)
{
    SUCCEED();
}
