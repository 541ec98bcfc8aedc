// The engine's glyph lookup for device faces: a search by halves over runs
// that ascend, answering what a walk over every run answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/engine/textfont.h"

using namespace qx::engine;

namespace {

struct Run {
    char16_t low;
    USHORT count;
    bool handles;   // false: the run has no handle array
};

// A glyph set with its handle arrays: run r's glyph k has handle
// 1000 * (r + 1) + k.
class GlyphSet {
public:
    explicit GlyphSet(const std::vector<Run>& runs)
        : block_(sizeof(FD_GLYPHSET) + runs.size() * sizeof(WCRUN)), handles_(runs.size()) {
        set_ = reinterpret_cast<FD_GLYPHSET*>(block_.data());
        set_->cRuns = ULONG(runs.size());
        for (size_t r = 0; r < runs.size(); ++r) {
            for (USHORT k = 0; k < runs[r].count; ++k) handles_[r].push_back(HGLYPH(1000 * (r + 1) + k));
            set_->awcrun[r] = WCRUN{runs[r].low, runs[r].count, runs[r].handles ? handles_[r].data() : nullptr};
        }
    }
    const FD_GLYPHSET* Get() const { return set_; }

private:
    std::vector<uint8_t> block_;
    std::vector<std::vector<HGLYPH>> handles_;
    FD_GLYPHSET* set_;
};

// What the engine answered before: every run looked at, the last one that
// holds the character (and has handles) deciding.
HGLYPH WalkEveryRun(const FD_GLYPHSET* set, char16_t ch) {
    HGLYPH hg = 0;
    for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        if (ch >= run.wcLow && ULONG(ch) < ULONG(run.wcLow) + run.cGlyphs && run.phg) hg = run.phg[ch - run.wcLow];
    }
    return hg;
}

void ExpectSameForEveryCharacter(const FD_GLYPHSET* set) {
    const bool ordered = RunsAreOrdered(set);
    for (ULONG c = 0; c <= 0xFFFF; ++c)
        ASSERT_EQ(GlyphOf(set, char16_t(c), ordered), WalkEveryRun(set, char16_t(c))) << "U+" << std::hex << c;
}

TEST(GlyphLookup, RunBoundariesGapsAndMissingCharacters) {
    // Adjacent runs, a gap, a run without handles, a run of one and the last
    // character of the code space.
    const GlyphSet glyphs({{u'\x20', 3, true}, {u'\x23', 2, true}, {u'\x30', 4, true}, {u'\x40', 2, false},
                           {u'\x50', 1, true}, {u'\xFFF0', 16, true}});
    const FD_GLYPHSET* set = glyphs.Get();
    ASSERT_TRUE(RunsAreOrdered(set));
    const struct {
        char16_t ch;
        HGLYPH hg;
    } cases[] = {
        {u'\x00', 0},       // before the first run
        {u'\x1F', 0},
        {u'\x20', 1000},    // first of the first run
        {u'\x22', 1002},    // its last
        {u'\x23', 2000},    // first of the run right after it
        {u'\x24', 2001},
        {u'\x25', 0},       // the gap
        {u'\x2F', 0},
        {u'\x30', 3000},
        {u'\x33', 3003},
        {u'\x34', 0},
        {u'\x40', 0},       // a run without handles
        {u'\x50', 5000},    // a run of one
        {u'\x51', 0},
        {u'\xFFEF', 0},
        {u'\xFFF0', 6000},
        {u'\xFFFF', 6015},  // the last character there is
    };
    for (const auto& c : cases) EXPECT_EQ(GlyphOf(set, c.ch, true), c.hg) << "U+" << std::hex << int(c.ch);
    ExpectSameForEveryCharacter(set);
}

TEST(GlyphLookup, UnorderedOrEmptySetsAnswerAsTheWalkDid) {
    // Overlapping runs: the later one wins where both hold the character.
    const GlyphSet overlapping({{u'\x30', 10, true}, {u'\x35', 10, true}, {u'\x20', 4, true}});
    EXPECT_FALSE(RunsAreOrdered(overlapping.Get()));
    EXPECT_EQ(GlyphOf(overlapping.Get(), u'\x36', false), 2001u);
    ExpectSameForEveryCharacter(overlapping.Get());

    const GlyphSet empty({});
    EXPECT_TRUE(RunsAreOrdered(empty.Get()));
    EXPECT_EQ(GlyphOf(empty.Get(), u'A', true), 0u);
    EXPECT_EQ(GlyphOf(nullptr, u'A', true), 0u);
}

}  // namespace
