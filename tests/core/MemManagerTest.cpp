/*
 * Exercises the shift that makes room at the tail of stream buffers by moving the still needed
 * elements to the front. An owner keeps its positions and arrays itself and hands their addresses
 * to a manager. A shift takes a group of managers, finds one distance that suits them all, moves
 * the arrays by it and corrects the positions through those addresses. BasePos collects what was
 * dropped, so base plus array index remains the stream index. A request that cannot be met sets
 * Overflow on the managers and leaves data and positions as they were.
 */
#include "core/crank/MemManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace vx {
namespace {

// One stream: the owner's positions, two parallel arrays of doubles and the manager over
// them. Element i holds its stream index in the first array and minus that in the second.
struct Stream {
    // The manager holds the addresses of these fields, so a Stream must stay where it was built
    // while M is in use.
    std::int32_t Cur = 0, Start = 0, End = 0, Keep = 0, Base = 0;
    std::vector<double> Values, Negated;
    TMemManager M;

    Stream(std::uint32_t capacity, std::int32_t end) : Values(capacity), Negated(capacity) {
        void* arrays[] = {Values.data(), Negated.data()};
        MemManagerInit(M, arrays, capacity, sizeof(double), &Cur, &Start, &End, &Keep, &Base);
        End = end;
        // The fill is bounded at both ends, so an end that is negative or above the capacity still
        // writes inside the arrays.
        for (std::int32_t i = 0; i < std::max(0, std::min<std::int32_t>(end, capacity)); ++i) {
            Values[i] = i;
            Negated[i] = -i;
        }
    }
};

TEST(MemManager, InitStoresTheArraysAndFreeReleasesOnlyThem) {
    std::int32_t pos[5] = {7, 7, 7, 7, 7};
    std::vector<double> a(10), b(10);
    TMemManager m;
    // Set beforehand to show that initialising clears a leftover Overflow, which a shift by itself
    // does not do.
    m.Overflow = true;
    void* arrays[] = {a.data(), b.data()};
    MemManagerInit(m, arrays, 10, 8, &pos[0], &pos[1], &pos[2], &pos[3], &pos[4]);
    ASSERT_EQ(m.Arrays.size(), 2u);
    EXPECT_EQ(m.Arrays[0], a.data());
    EXPECT_EQ(m.Arrays[1], b.data());
    EXPECT_EQ(m.Capacity, 10u);
    EXPECT_EQ(m.ElemSize, 8);
    EXPECT_EQ(m.KeepPos, &pos[3]);
    EXPECT_FALSE(m.Overflow);
    EXPECT_EQ(pos[0], 7);  // positions are the owner's
    MemManagerFree(m);
    EXPECT_TRUE(m.Arrays.empty());
    a[9] = 1;  // the arrays are still the owner's
}

struct FitCase {
    std::int32_t End;
    std::uint32_t Need;
    std::int32_t Keep;
};

class MemManagerFits : public testing::TestWithParam<FitCase> {};

TEST_P(MemManagerFits, LeavesEverythingAlone) {
    const FitCase& c = GetParam();
    Stream s(1000, c.End);
    s.Cur = c.Keep;
    s.Keep = c.Keep;
    s.Start = 3;
    TMemManager* group[] = {&s.M};
    MemManagerShift(group, c.Need);
    EXPECT_EQ(s.End, c.End);
    EXPECT_EQ(s.Cur, c.Keep);
    EXPECT_EQ(s.Keep, c.Keep);
    EXPECT_EQ(s.Start, 3);
    EXPECT_EQ(s.Base, 0);
    EXPECT_FALSE(s.M.Overflow);
    // Element 0 still holding 0 shows that the data did not move: in the first row a shift by Keep
    // would have put 400 here.
    EXPECT_EQ(s.Values[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Table, MemManagerFits,
                         testing::Values(FitCase{500, 500, 400},  // exactly fills
                                         FitCase{100, 10, 90},    // KeepPos far ahead of 0
                                         FitCase{1000, 0, 0},     // full, nothing to write
                                         FitCase{0, 1000, 0}));

// 1800 used + 500 needed exceeds 2000, so a shift is due. The owners allow 1000 and 600, and the
// smaller wins because the streams must stay aligned: 1800 - 600 leaves 1200.
TEST(MemManager, GroupShiftsByTheSmallestKeepPos) {
    Stream a(2000, 1800);
    Stream b(2000, 1800);
    a.Keep = 1000;
    a.Cur = 1500;
    a.Start = 900;
    b.Keep = 600;
    b.Cur = 700;
    a.Base = b.Base = 5000;
    TMemManager* group[] = {&a.M, &b.M};
    MemManagerShift(group, 500);

    for (Stream* s : {&a, &b}) {
        EXPECT_EQ(s->End, 1200);
        EXPECT_EQ(s->Base, 5600);
        // Keep and Start restart at 0 instead of being lowered by the distance: the first stream's
        // Keep of 1000 does not become 400. An owner that needs them later has to set them again.
        EXPECT_EQ(s->Keep, 0);
        EXPECT_EQ(s->Start, 0);
        EXPECT_FALSE(s->M.Overflow);
        // Both arrays of each manager moved: element 0 now holds old element 600.
        EXPECT_EQ(s->Values[0], 600);
        EXPECT_EQ(s->Negated[0], -600);
        EXPECT_EQ(s->Values[1199], 1799);
        EXPECT_EQ(s->Negated[1199], -1799);
    }
    // Cur is lowered by the distance, 1500 - 600 and 700 - 600, so it still points at the same
    // stream element.
    EXPECT_EQ(a.Cur, 900);
    EXPECT_EQ(b.Cur, 100);
}

// Distances count elements, and ElemSize turns them into bytes. Here 8 + 3 exceeds 10, so the four
// bytes from index 4 on move to the front.
TEST(MemManager, ByteStreamsMoveByteElements) {
    std::int32_t cur = 5, start = 0, end = 8, keep = 4, base = 0;
    std::vector<std::uint8_t> bytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    TMemManager m;
    void* arrays[] = {bytes.data()};
    MemManagerInit(m, arrays, 10, 1, &cur, &start, &end, &keep, &base);
    TMemManager* group[] = {&m};
    MemManagerShift(group, 3);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(cur, 1);
    EXPECT_EQ(base, 4);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[3], 7);
}

TEST(MemManager, OverflowSetsEveryManagerAndChangesNothing) {
    Stream a(1000, 1000);
    Stream b(1000, 1000);
    a.Keep = 300;
    a.Cur = 400;
    b.Keep = 0;  // the second owner still needs everything
    b.Cur = 10;
    TMemManager* group[] = {&a.M, &b.M};
    MemManagerShift(group, 1);
    for (Stream* s : {&a, &b}) {
        EXPECT_TRUE(s->M.Overflow);
        EXPECT_EQ(s->End, 1000);
        EXPECT_EQ(s->Base, 0);
        EXPECT_EQ(s->Values[0], 0);
        EXPECT_EQ(s->Values[999], 999);
    }
    EXPECT_EQ(a.Keep, 300);
    EXPECT_EQ(a.Cur, 400);

    // Overflow stays set even when a later shift succeeds.
    b.Keep = 500;
    // The smallest Keep is now 300, and 700 kept + 1 fits. The flag still reports the earlier
    // failure, and in these tests only initialising clears it.
    MemManagerShift(group, 1);
    EXPECT_EQ(a.Base, 300);
    EXPECT_TRUE(a.M.Overflow);
    EXPECT_TRUE(b.M.Overflow);
}

TEST(MemManager, NeedLargerThanTheKeptRoomOverflows) {
    Stream s(1000, 900);
    s.Keep = 500;
    s.Cur = 600;
    TMemManager* group[] = {&s.M};
    MemManagerShift(group, 601);  // 400 kept + 601 > 1000
    EXPECT_TRUE(s.M.Overflow);
    EXPECT_EQ(s.End, 900);
    // The refused call left End and Keep alone, so this one starts from the same state: 400 + 600
    // fills the 1000 exactly.
    MemManagerShift(group, 600);  // fits after the shift, but Overflow stays
    EXPECT_EQ(s.End, 400);
    EXPECT_EQ(s.Values[0], 500);
}

// With a window, a chunk that fits is still shifted once it would pass the window, but
// only when that drops something and moves no more than the chunk; a chunk that does not
// fit is shifted as without a window.
struct WindowCase {
    const char* Name;
    std::uint32_t Window;
    std::int32_t End, Keep;
    std::uint32_t Need;
    std::int32_t Base;  // BasePos after the call: what was dropped
};

class MemManagerWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(MemManagerWindow, ShiftsEarlyOnlyWhenCheap) {
    const WindowCase& c = GetParam();
    Stream s(1000, c.End);
    s.M.Window = c.Window;
    s.Keep = c.Keep;
    s.Cur = c.End;
    s.Start = 3;
    TMemManager* group[] = {&s.M};
    MemManagerShift(group, c.Need);
    EXPECT_FALSE(s.M.Overflow);
    EXPECT_EQ(s.Base, c.Base);
    EXPECT_EQ(s.End, c.End - c.Base);
    EXPECT_EQ(s.Cur, c.End - c.Base);
    EXPECT_EQ(s.Start, c.Base > 0 ? 0 : 3);
    // With all elements dropped End is 0, and the last index below would be -1.
    if (c.End > c.Base) {
        EXPECT_EQ(s.Values[0], c.Base);
        EXPECT_EQ(s.Values[c.End - c.Base - 1], c.End - 1);
    }
}

// With a window of 200, 150 + 50 just reaches it and nothing moves, while 190 + 50 passes it. Then
// the kept part decides: 190 - 140 = 50 is no longer than the chunk and is moved, 190 - 139 = 51
// is not. In the last row 990 + 50 exceeds the capacity, so 890 elements move whatever the cost.
INSTANTIATE_TEST_SUITE_P(
    Table, MemManagerWindow,
    testing::Values(WindowCase{"InsideTheWindow", 200, 150, 140, 50, 0},
                    WindowCase{"PastTheWindowKeepingLittle", 200, 190, 150, 50, 150},
                    WindowCase{"KeptAsLongAsTheChunk", 200, 190, 140, 50, 140},
                    WindowCase{"KeptLongerThanTheChunk", 200, 190, 139, 50, 0},
                    WindowCase{"NothingToDrop", 200, 190, 0, 50, 0},
                    WindowCase{"KeepingNothing", 200, 190, 190, 50, 190},
                    WindowCase{"NoWindow", 0, 190, 150, 50, 0},
                    WindowCase{"FullBufferShiftsWhateverIsKept", 200, 990, 100, 50, 100}),
    [](const auto& info) { return std::string(info.param.Name); });

// The first manager sets no window, yet follows the second one's. The distance is again the
// smallest Keep, 150, so the first stream retains ten elements more than it asked for.
TEST(MemManager, WindowOfOneManagerShiftsTheGroup) {
    Stream a(1000, 190);
    Stream b(1000, 190);
    b.M.Window = 200;
    a.Keep = 160;
    b.Keep = 150;
    a.Cur = b.Cur = 190;
    TMemManager* group[] = {&a.M, &b.M};
    MemManagerShift(group, 50);
    for (Stream* s : {&a, &b}) {
        EXPECT_EQ(s->Base, 150);
        EXPECT_EQ(s->End, 40);
        EXPECT_EQ(s->Values[0], 150);
    }
}

// Positions that break the invariants never make the shift read or write outside the
// arrays, and a stream index past 32 bits is refused.
struct BadCase {
    const char* Name;
    std::int32_t End, Keep, Base;
    std::uint32_t Need;
    bool Overflow;
    std::int32_t EndAfter;
};

class MemManagerGuards : public testing::TestWithParam<BadCase> {};

TEST_P(MemManagerGuards, StayInsideTheArrays) {
    const BadCase& c = GetParam();
    Stream s(100, 0);
    // End is set after construction, so the bad value reaches the shift without having steered the
    // fill.
    s.End = c.End;
    s.Keep = c.Keep;
    s.Cur = std::max(0, c.End);
    s.Base = c.Base;
    TMemManager* group[] = {&s.M};
    MemManagerShift(group, c.Need);
    EXPECT_EQ(s.M.Overflow, c.Overflow);
    EXPECT_EQ(s.End, c.EndAfter);
}

// A Keep beyond End counts as End, so 90 elements go and none remain. A negative Keep frees
// nothing, and 90 + 20 does not fit in 100. The base row would pass the 32-bit maximum by 30 after
// dropping 80. In the last row 10 + Need would wrap to 9 in 32 bits and seem to fit.
INSTANTIATE_TEST_SUITE_P(
    Table, MemManagerGuards,
    testing::Values(BadCase{"EndBeyondCapacity", 150, 50, 0, 10, true, 150},
                    BadCase{"NegativeEnd", -5, 0, 0, 10, true, -5},
                    BadCase{"KeepBeyondEnd", 90, 500, 0, 20, false, 0},
                    BadCase{"NegativeKeep", 90, -40, 0, 20, true, 90},
                    BadCase{"BasePast32Bits", 90, 80, std::numeric_limits<std::int32_t>::max() - 50,
                            20, true, 90},
                    BadCase{"HugeNeed", 10, 10, 0, std::numeric_limits<std::uint32_t>::max(), true,
                            10}),
    [](const auto& info) { return std::string(info.param.Name); });

// On its own the first stream could drop 50 and fit the 10, so the refusal comes from the other
// entries. The null entry is passed over when the flags are set.
TEST(MemManager, UnsetManagerInAGroupOverflowsInsteadOfCrashing) {
    Stream a(100, 100);
    a.Keep = 50;
    TMemManager empty;
    TMemManager* group[] = {&a.M, &empty, nullptr};
    MemManagerShift(group, 10);
    EXPECT_TRUE(a.M.Overflow);
    EXPECT_TRUE(empty.Overflow);
    EXPECT_EQ(a.End, 100);
}

}  // namespace
}  // namespace vx
