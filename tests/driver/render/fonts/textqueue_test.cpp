// Text items in the queues: where characters lie against the clip, how
// pieces join, how much an item and a page hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "driver/render/fonts/fontmodule_internal.h"
#include "driver/render/fonts/textcapture.h"

namespace {

TEST(TextCapture, CharacterPositionAgainstTheClip) {
    const RECTL clip{0, 0, 100, 50};
    struct Case {
        LONG x, y;
        int direction;
        int flags;
    };
    // A cell 10 wide and 20 high: half height 10, half width 5.
    const Case cases[] = {
        {50, 20, 0, 0},
        {50, -11, 0, CHARPOS_BEFORE_ACROSS},
        {50, -10, 0, 0},
        {50, 51, 0, CHARPOS_AFTER_ACROSS},
        {-6, 20, 0, CHARPOS_BEFORE_START},
        {101, 20, 0, CHARPOS_PAST_END},
        {-11, 20, 900, CHARPOS_BEFORE_ACROSS},
        {101, 20, 900, CHARPOS_AFTER_ACROSS},
        {50, 56, 900, CHARPOS_BEFORE_START},
        {50, -1, 900, CHARPOS_PAST_END},
        {50, 61, 1800, CHARPOS_BEFORE_ACROSS},
        {50, -1, 1800, CHARPOS_AFTER_ACROSS},
        {106, 20, 1800, CHARPOS_BEFORE_START},
        {-1, 20, 1800, CHARPOS_PAST_END},
        {111, 20, 2700, CHARPOS_BEFORE_ACROSS},
        {-1, 20, 2700, CHARPOS_AFTER_ACROSS},
        {50, -6, 2700, CHARPOS_BEFORE_START},
        {50, 51, 2700, CHARPOS_PAST_END},
        {500, 500, 9000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyCharPosition(clip, c.x, c.y, 10, 20, c.direction), c.flags)
            << c.x << "," << c.y << " at " << c.direction;
}

// A bare module: queues only, no font tables (no extra height).
class TextQueues : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&module, 0, sizeof module);
        ASSERT_TRUE(LoadTextQueue(&module, 0, TEXTQUEUE_ALLOC));
    }
    void TearDown() override {
        for (int n = 0; n < TEXTQUEUE_COUNT; ++n) LoadTextQueue(&module, n, TEXTQUEUE_FREE);
    }
    // An item of single-byte characters, 10 x 20 cells advancing by 10.
    static std::unique_ptr<TEXTITEM> Item(const std::string& text, SHORT x, SHORT y, int direction = 0) {
        auto item = std::make_unique<TEXTITEM>();
        std::memset(item.get(), 0, sizeof(TEXTITEM));
        item->FontId = 17;
        item->Direction = static_cast<WORD>(direction);
        item->CharWidth = 10;
        item->CharHeight = 20;
        item->FirstX = x;
        item->FirstY = y;
        LONG lx = x, ly = y;
        for (size_t i = 0; i < text.size(); ++i) {
            item->Text[i] = static_cast<BYTE>(text[i]);
            item->Chars[i] = static_cast<BYTE>(text[i]);
            item->Advances[i] = i + 1 < text.size() ? 10 : 0;
            if (i > 0) AdvancePosition(&lx, &ly, 10, direction);
        }
        item->LastX = static_cast<SHORT>(lx);
        item->LastY = static_cast<SHORT>(ly);
        item->ByteCount = static_cast<WORD>(text.size());
        return item;
    }
    void Queue(const std::string& text, SHORT x, SHORT y, int direction = 0) {
        EXPECT_EQ(QueueTextItem(&module, Item(text, x, y, direction).get()), 1);
    }
    // The used items, in queue order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (int q = 0; q < TEXTQUEUE_COUNT; ++q)
            if (TEXTQUEUE* queue = GetTextQueue(&module, q))
                for (const TEXTITEM& item : queue->Items)
                    if (item.ByteCount) out.emplace_back(reinterpret_cast<const char*>(item.Text), item.ByteCount);
        return out;
    }
    FONTMODULE module;
};

TEST_F(TextQueues, PiecesThatContinueOneAnotherJoin) {
    using Texts_ = std::vector<std::string>;
    // The tolerance is (10 + 1) / 2 + 20 + 2 = 27 dots from the last cell.
    Queue("AB", 0, 0);
    Queue("CD", 20, 0);
    EXPECT_EQ(Texts(), Texts_{"ABCD"});
    Queue("GH", 60, 0);     // 30 past the last cell: a new item
    EXPECT_EQ(Texts(), (Texts_{"ABCD", "GH"}));
    Queue("EF", 40, 0);     // continues ABCD and is continued by GH
    EXPECT_EQ(Texts(), Texts_{"ABCDEFGH"});
    EXPECT_EQ(GetTextQueue(&module, 0)->Count, 1);
    // The gap the joined piece left is added to the advance before it.
    const TEXTITEM& item = GetTextQueue(&module, 0)->Items[1];
    EXPECT_EQ(item.Advances[3], 10);
    EXPECT_EQ(item.Advances[5], 10);
    EXPECT_EQ(item.Advances[7], 0);
    // Behind the item, on another line or going the other way: no join.
    Queue("X", 60, 0);
    Queue("Y", 80, 1);
    Queue("Z", 80, 0, 1800);
    EXPECT_EQ(Texts().size(), 4u);
    // Upwards, the next piece lies above.
    Queue("UP", 300, 300, 900);
    Queue("TO", 300, 280, 900);
    EXPECT_EQ(Texts().back(), "UPTO");
}

TEST_F(TextQueues, AnItemHoldsWholeCharactersUpTo2048Bytes) {
    auto big = Item(std::string(2047, 'a'), 0, 0);
    auto piece = Item("", 0, 0);
    piece->Text[0] = 0x82;
    piece->Text[1] = 0xA0;
    piece->Chars[0] = 0x3042;   // one double-byte character
    piece->ByteCount = 2;
    AddTextToItem(big.get(), *piece);
    EXPECT_EQ(big->ByteCount, 2047);
    piece->Text[2] = 'b';
    piece->Chars[2] = 'b';
    piece->ByteCount = 3;
    auto room = Item(std::string(2046, 'a'), 0, 0);
    AddTextToItem(room.get(), *piece);
    EXPECT_EQ(room->ByteCount, 2048);
    EXPECT_EQ(room->Text[2047], 0xA0);
}

TEST_F(TextQueues, APageHoldsAThousandItems) {
    for (int i = 0; i < 1000; ++i) Queue("A", 0, static_cast<SHORT>(i * 30));
    EXPECT_NE(GetTextQueue(&module, 99), nullptr);
    EXPECT_EQ(QueueTextItem(&module, Item("A", 0, 30000).get()), 0);
    // A free slot in an early queue is used again.
    GetTextQueue(&module, 3)->Items[4].ByteCount = 0;
    --GetTextQueue(&module, 3)->Count;
    EXPECT_EQ(QueueTextItem(&module, Item("B", 0, 30000).get()), 1);
    EXPECT_EQ(GetTextQueue(&module, 3)->Items[4].Text[0], 'B');
}

}  // namespace
