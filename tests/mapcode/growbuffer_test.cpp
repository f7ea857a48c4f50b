// The block the scan keeps its records in: texts come back as they were
// put, null or not, in either form, and offsets hold while it grows and
// moves.

#include "mapcode/growbuffer.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

using htmlModule::GrowBuffer;

namespace {

TEST(GrowBuffer, TextsComeBackAsTheyWerePut)
{
    const QString texts[] = {
        QString(),                                  // null
        QStringLiteral(""),                         // empty, not null
        QStringLiteral("rect"),                     // ASCII, one byte a unit
        QStringLiteral("caf\u00e9 \u00ff\u0080"),   // the top of Latin-1
        QStringLiteral("\u20ac 5"),                 // beyond Latin-1: two bytes a unit
        QStringLiteral("a\U0001F600b"),             // a surrogate pair
        // Texts checked in blocks of 8 units whose only units past Latin-1
        // differ from Latin-1 ones in the top bit alone.
        QStringLiteral("\u8005 author"),            // 8 units
        QStringLiteral("caf\u00e9 au lait, \u8000\u80ff"), // 16 units
        QString(3, QChar(0)),                       // NULs are units like any other
        QString(100000, u'v') + QChar(0x100),       // long, and wide at its very end
        QStringLiteral("x"),                        // after a wide one: alignment
    };
    GrowBuffer b;
    std::vector<size_t> at;
    for (const QString &t : texts)
        at.push_back(b.putText(t, t.isNull()));
    size_t next = at[0];
    QString scratch;
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(next, at[i]);  // each text ends where the next begins
        const QString back = b.text(at[i], &next);
        EXPECT_EQ(back, texts[i]);
        EXPECT_EQ(back.isNull(), texts[i].isNull());
        size_t viewEnd = 0;
        const QStringView view = b.textView(at[i], scratch, &viewEnd);
        EXPECT_EQ(view, QStringView(texts[i]));
        EXPECT_EQ(view.isNull(), texts[i].isNull());
        EXPECT_EQ(viewEnd, next);
    }
    EXPECT_EQ(next, b.size());
}

TEST(GrowBuffer, OffsetsHoldWhileItGrowsAndMoves)
{
    // Far past the first mapping and the size from which it asks for huge
    // pages, with and without room made at once; other mappings made in
    // between make moves likely.
    for (const size_t room : {size_t(0), size_t(5) * 1024 * 1024}) {
        SCOPED_TRACE(room);
        GrowBuffer b;
        b.reserve(room);
        EXPECT_EQ(b.size(), 0u);
        std::vector<std::pair<size_t, QString>> kept;
        std::vector<GrowBuffer> others;
        for (int i = 0; b.size() < 12u * 1024 * 1024; ++i) {
            const QString t = QString::number(i) + QString(i % 700, QChar(i % 3 ? u'a' : u'\u0436'));
            kept.emplace_back(b.putText(t), t);
            if (i % 5000 == 0)
                others.emplace_back().append("x", 1);
        }
        for (const auto &[at, t] : kept)
            ASSERT_EQ(b.text(at), t);
        // Room asked for once there is memory changes nothing.
        b.reserve(64u * 1024 * 1024);
        ASSERT_EQ(b.text(kept.front().first), kept.front().second);
        // A moved buffer takes its texts along; the one moved from is empty.
        GrowBuffer moved = std::move(b);
        EXPECT_EQ(b.size(), 0u);
        EXPECT_EQ(moved.text(kept.back().first), kept.back().second);
        moved.truncate(kept.back().first);
        EXPECT_EQ(moved.putText(QStringLiteral("again")), kept.back().first);
        EXPECT_EQ(moved.text(kept.back().first), QStringLiteral("again"));
    }
}

} // namespace
