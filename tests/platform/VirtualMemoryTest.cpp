// Reserved ranges committed, used, decommitted and committed again: the memory goes back to
// the system and comes back as zeros; stretches outside the range are refused.
#include "platform/VirtualMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vx {
namespace {

// Pages of the stretch that hold memory now.
std::size_t ResidentPages(const unsigned char* p, std::size_t bytes) {
    const std::size_t pages = (bytes + PageSize() - 1) / PageSize();
    std::vector<unsigned char> v(pages);
    if (mincore(const_cast<unsigned char*>(p), bytes, v.data()) != 0) return SIZE_MAX;
    std::size_t n = 0;
    for (unsigned char c : v) n += c & 1;
    return n;
}

TEST(VirtualMemory, CommitTouchDecommitRecommitReadsZeros) {
    const std::size_t page = PageSize();
    ASSERT_GE(page, 4096u);
    TVirtualRange r;
    ASSERT_TRUE(r.Reserve(256 * page + 1));
    EXPECT_EQ(r.Size(), 257 * page);  // whole pages
    EXPECT_EQ(ResidentPages(r.Data(), r.Size()), 0u);

    // A stretch across a page border commits both pages.
    ASSERT_TRUE(r.Commit(3 * page - 10, 20));
    std::memset(r.Data() + 2 * page, 0xA5, 2 * page);
    EXPECT_EQ(ResidentPages(r.Data() + 2 * page, 2 * page), 2u);

    ASSERT_TRUE(r.Decommit(2 * page, 2 * page));
    EXPECT_EQ(ResidentPages(r.Data() + 2 * page, 2 * page), 0u);
    ASSERT_TRUE(r.Commit(2 * page, 2 * page));
    for (std::size_t i = 0; i < 2 * page; ++i) {
        if (r.Data()[2 * page + i] != 0) {
            FAIL() << "byte " << i << " survived the decommit";
        }
    }
}

TEST(VirtualMemory, PrefaultGivesCommittedPagesTheirMemory) {
    const std::size_t page = PageSize();
    TVirtualRange r;
    ASSERT_TRUE(r.Reserve(8 * page));
    ASSERT_TRUE(r.Commit(page, 3 * page));
    EXPECT_FALSE(r.Prefault(0, page));             // not committed
    EXPECT_FALSE(r.Prefault(7 * page, 2 * page));  // past the range
    EXPECT_EQ(ResidentPages(r.Data(), r.Size()), 0u);
    // A stretch inside three pages brings all three, and nothing beyond.
    if (!r.Prefault(page + 10, 2 * page)) {
        GTEST_SKIP() << "the system does not populate pages";
    }
    EXPECT_EQ(ResidentPages(r.Data() + page, 3 * page), 3u);
    EXPECT_EQ(ResidentPages(r.Data(), r.Size()), 3u);
    for (std::size_t i = page; i < 4 * page; ++i) {
        if (r.Data()[i] != 0) {
            FAIL() << "byte " << i << " not zero";
        }
    }
}

TEST(VirtualMemory, DecommitKeepsPartlyCoveredPages) {
    const std::size_t page = PageSize();
    TVirtualRange r;
    ASSERT_TRUE(r.Reserve(4 * page));
    ASSERT_TRUE(r.Commit(0, 4 * page));
    std::memset(r.Data(), 7, 4 * page);
    // Only page 1 lies wholly inside: pages 0 and 2 keep their bytes.
    ASSERT_TRUE(r.Decommit(page - 1, 2 * page));
    EXPECT_EQ(r.Data()[page - 1], 7);
    EXPECT_EQ(r.Data()[2 * page], 7);
    ASSERT_TRUE(r.Commit(page, page));
    EXPECT_EQ(r.Data()[page], 0);
}

TEST(VirtualMemory, StretchesOutsideTheRangeAreRefused) {
    const std::size_t page = PageSize();
    TVirtualRange r;
    EXPECT_FALSE(r.Commit(0, 1));  // nothing reserved
    ASSERT_TRUE(r.Reserve(8 * page));
    const struct {
        std::size_t Offset, Bytes;
        bool Ok;
    } cases[] = {
        {0, 8 * page, true},  {8 * page, 0, true},
        {8 * page, 1, false}, {7 * page, page + 1, false},
        {9 * page, 0, false}, {page, SIZE_MAX, false},  // no wrap-round past the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Offset << "+" << c.Bytes);
        EXPECT_EQ(r.Commit(c.Offset, c.Bytes), c.Ok);
        EXPECT_EQ(r.Decommit(c.Offset, c.Bytes), c.Ok);
    }
    EXPECT_FALSE(r.Reserve(0));
    EXPECT_FALSE(r.Reserved());
}

TEST(VirtualMemory, MovedRangeIsReleasedOnce) {
    TVirtualRange a;
    ASSERT_TRUE(a.Reserve(PageSize()));
    unsigned char* p = a.Data();
    TVirtualRange b(std::move(a));
    EXPECT_FALSE(a.Reserved());
    EXPECT_EQ(b.Data(), p);
    b.Release();
    EXPECT_FALSE(b.Reserved());
}

}  // namespace
}  // namespace vx
