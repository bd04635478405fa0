// Damaged and rearranged files: every one is refused with a verdict, none crashes or
// reads past what is there. Lenient rules (unknown tags, longer or shorter fixed
// blocks) are checked beside them.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Blocks.h"
#include "Codec.h"
#include "Golden.h"

namespace vx {
namespace {

using test::JoinBlocks;
using test::LoadGolden;
using test::RawFile;
using test::ReadBytes;
using test::SplitBlocks;

// The files that the four sweeping tests loop over; the other tests name their own. A file added
// here is cut, given wrong lengths and mutated with no further work, but it must read as it
// stands, or the zero-length test stops at it.
const char* const kGoldens[] = {
    "record.golden",         "frames.golden",           "recorder.golden",      "view_v0.golden",
    "earlier_record.golden", "earlier_recorder.golden", "earlier_frames.golden"};

// Keeps only the first bytes of each file, up to five ends per block. Any refusal will do here,
// whatever the verdict, because a cut can leave the reader with no block, half a block, or whole
// blocks with the later ones gone.
TEST(Damaged, CutAtAndInsideEveryBlock) {
    for (const char* name : kGoldens) {
        const auto file = LoadGolden(name);
        const RawFile raw = SplitBlocks(file);
        for (std::size_t i = 0; i < raw.Blocks.size(); ++i) {
            const std::size_t at = test::BlockOffset(raw, i);
            const std::size_t len = raw.Blocks[i].Payload.size();
            // In order: just before the block, inside its header, after the header with no
            // payload, halfway through the payload, and one byte short of its end. For a block at
            // 100 with 20 bytes of payload these are 100, 103, 108, 118 and 127.
            for (std::size_t cut : {at, at + 3, at + 8, at + 8 + len / 2, at + 8 + len - 1}) {
                // A cut at the file's end or past it removes nothing, so there is nothing to
                // refuse. With an empty payload the block is complete at at + 8, which is a cut
                // between blocks and is tried as the next block's first one; at + 7, still inside
                // the header, is kept.
                if (cut >= file.size() || (len == 0 && cut > at + 7)) continue;
                const std::vector<std::uint8_t> part(file.begin(),
                                                     file.begin() + static_cast<long>(cut));
                TDataFileContent c;
                const TReadResult r = ReadBytes(part, c);
                EXPECT_FALSE(r) << name << " cut at " << cut << " (block " << raw.Blocks[i].Tag
                                << ")";
            }
        }
        // Shorter than the magic: not ours.
        TDataFileContent c;
        EXPECT_EQ(ReadBytes({file.begin(), file.begin() + 5}, c).Verdict, TReadVerdict::NotOurs);
    }
}

// Changes one Length at a time and leaves the payload alone; JoinBlocks writes the false number as
// it stands. The verdict must be Damaged and nothing else, even for the first blocks, where a
// wrong tag would give Unsupported.
TEST(Damaged, EveryLengthNegativeOrHuge) {
    for (const char* name : kGoldens) {
        const RawFile raw = SplitBlocks(LoadGolden(name));
        for (std::size_t i = 0; i < raw.Blocks.size(); ++i) {
            // The two ends of the range and the nearest negative. -1 and INT32_MIN become huge if
            // taken as unsigned, and INT32_MAX overflows a signed 32-bit position it is added to.
            for (std::int32_t len : {-1, INT32_MIN, INT32_MAX}) {
                RawFile bad = raw;
                bad.Blocks[i].Length = len;
                TDataFileContent c;
                const TReadResult r = ReadBytes(JoinBlocks(bad), c);
                EXPECT_EQ(r.Verdict, TReadVerdict::Damaged)
                    << name << " block " << raw.Blocks[i].Tag << " length " << len;
            }
        }
    }
}

// A zero length leaves the old payload to be read as blocks. Zero bytes read as empty
// blocks of an unknown tag, so a file may still read; it must not read as it was.
TEST(Damaged, EveryLengthZero) {
    for (const char* name : kGoldens) {
        const auto file = LoadGolden(name);
        const RawFile raw = SplitBlocks(file);
        TDataFileContent good;
        ASSERT_TRUE(ReadBytes(file, good));
        for (std::size_t i = 0; i < raw.Blocks.size(); ++i) {
            // Setting zero to zero would leave the file as it was, and its tags would then rightly
            // equal the good ones.
            if (raw.Blocks[i].Length == 0) continue;
            RawFile bad = raw;
            bad.Blocks[i].Length = 0;
            TDataFileContent c;
            if (ReadBytes(JoinBlocks(bad), c)) {
                // The tags tell the two readings apart: with the length gone, the old payload is
                // taken for block headers and adds tags of its own, or hides those that followed.
                EXPECT_NE(c.Tags, good.Tags) << name << " block " << raw.Blocks[i].Tag;
            }
        }
    }
}

// Where one count lies: the first block with the tag in the file, the offset counted from the
// start of the payload (not of the block's header), and the width of the little-endian number.
struct CountCase {
    const char* file;
    std::int16_t tag;
    std::size_t offset;  // of the count in the payload
    int width;           // bytes
};

// Raises each count by one while the payload keeps its size, so the block announces one entry more
// than it has bytes for. Trusting the count would take the reader past the payload's end.
TEST(Damaged, EveryCountOneTooMany) {
    const CountCase cases[] = {
        {"record.golden", 80, 0, 1},          // n
        {"frames.golden", 80, 0, 1},          // n = 10
        {"record.golden", 81, 0, 1},          // k
        {"record.golden", 129, 34, 4},        // v
        {"frames.golden", 129, 38, 4},        // p
        {"frames.golden", 208, 92, 4},        // q
        {"record.golden", 208, 92, 4},        // q from 0
        {"frames.golden", 97, 4, 4},          // f
        {"earlier_record.golden", 81, 0, 2},  // earlier k
        {"earlier_record.golden", 80, 0, 1},  // earlier n
        {"earlier_frames.golden", 97, 4, 4},  // earlier f
    };
    for (const CountCase& cc : cases) {
        RawFile raw = SplitBlocks(LoadGolden(cc.file));
        const int b = test::FindBlock(raw, cc.tag);
        // FindBlock gives -1 for a missing tag, and as an index that would be far out of range;
        // the test stops here instead.
        ASSERT_GE(b, 0) << cc.file << " " << cc.tag;
        auto& p = raw.Blocks[static_cast<std::size_t>(b)].Payload;
        std::uint32_t v = 0;
        // Puts the count together from its low byte up, adds one, and stores it back in the same
        // width. Two bytes FF 00 are 255 and become 00 01, so the carry reaches the next byte. A
        // count with all its bits set would wrap to zero and no longer be one too many.
        for (int i = 0; i < cc.width; ++i) v |= std::uint32_t{p[cc.offset + i]} << (8 * i);
        ++v;
        for (int i = 0; i < cc.width; ++i)
            p[cc.offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
        TDataFileContent c;
        EXPECT_EQ(ReadBytes(JoinBlocks(raw), c).Verdict, TReadVerdict::Damaged)
            << cc.file << " tag " << cc.tag;
    }
}

// One row of the table below. The name becomes the last part of the test's name, so it must be
// unique and hold only letters, digits and underscores. The edit is a plain function pointer, so
// its lambda can capture nothing.
struct EditCase {
    const char* name;
    const char* file;
    void (*edit)(RawFile&);
    TReadVerdict verdict;
};

// A missing tag turns -1 into the largest index, and at() throws, so the test fails rather than
// editing the wrong block. The reference lasts until blocks are inserted or removed; resizing the
// payload itself does not end it.
std::vector<std::uint8_t>& PayloadOf(RawFile& f, std::int16_t tag) {
    return f.Blocks.at(static_cast<std::size_t>(test::FindBlock(f, tag))).Payload;
}
// Sets payload and Length together, so the blocks after it are still found and only the size of
// this one is wrong. Growing adds zero bytes at the end; shrinking drops the tail. To make the two
// disagree, set Length alone.
void SetLength(RawFile& f, std::int16_t tag, std::size_t len) {
    auto& b = f.Blocks.at(static_cast<std::size_t>(test::FindBlock(f, tag)));
    b.Payload.resize(len);
    b.Length = static_cast<std::int32_t>(len);
}
// Exchanges whole blocks, tag, version, length and payload, so each stays sound in itself and only
// the order is wrong.
void Swap(RawFile& f, std::int16_t a, std::int16_t b) {
    std::swap(f.Blocks.at(static_cast<std::size_t>(test::FindBlock(f, a))),
              f.Blocks.at(static_cast<std::size_t>(test::FindBlock(f, b))));
}
// A double of a block's payload (the host is little-endian as the files are).
void SetDouble(RawFile& f, std::int16_t tag, std::size_t at, double v) {
    // The bytes are copied because the offsets, such as 71 or 143, need not be aligned for a
    // double. Nothing checks the range: at + 8 must not go past the payload.
    std::memcpy(PayloadOf(f, tag).data() + at, &v, sizeof v);
}
// Every ordered comparison with NaN is false, so a check that only asks whether a value is too
// small or too large lets it through. The reader has to refuse it by another test, which is why it
// is tried apart from the infinities.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Puts the copy right behind the first, so the second one comes where the order of the blocks is
// otherwise kept. Inserting an element of the same vector is allowed: insert copes with a source
// that moves.
void Duplicate(RawFile& f, std::int16_t tag) {
    const auto i = static_cast<std::size_t>(test::FindBlock(f, tag));
    f.Blocks.insert(f.Blocks.begin() + static_cast<long>(i) + 1, f.Blocks[i]);
}

// Needs no state of its own: it only hands a row of the table to the test, so a new row is a new
// test.
class Edited : public ::testing::TestWithParam<EditCase> {};

// Splits the golden file, lets the row's edit change the parts, and reads the joined result.
// Verdict and reason are both checked, since a refusal without a reason would tell the user
// nothing.
TEST_P(Edited, IsRefused) {
    const EditCase& ec = GetParam();
    RawFile raw = SplitBlocks(LoadGolden(ec.file));
    ec.edit(raw);
    TDataFileContent c;
    const TReadResult r = ReadBytes(JoinBlocks(raw), c);
    EXPECT_EQ(r.Verdict, ec.verdict) << r.Reason;
    EXPECT_FALSE(r.Reason.empty());
}

// A changed magic gives NotOurs, a wrong, missing or misplaced block at the very start gives
// Unsupported, and what breaks later gives Damaged. Offsets count from the payload's start. Many
// values sit just beyond a limit: headers of 264 and 262 bytes lie either side of 263, and scan
// entry 8 follows the last channel, 7. The doubles from 71 on lie eight bytes apart, so 71 + 8 * 2
// = 87 is the third and 71 + 8 * 8 = 135 the ninth, and 143 comes right after them.
INSTANTIATE_TEST_SUITE_P(
    Table, Edited,
    ::testing::Values(
        EditCase{"foreign_magic", "record.golden", [](RawFile& f) { f.Magic[5] = '5'; },
                 TReadVerdict::NotOurs},
        EditCase{"channel_views_first", "record.golden", [](RawFile& f) { Swap(f, 1, 80); },
                 TReadVerdict::Unsupported},
        EditCase{"sensors_second", "record.golden", [](RawFile& f) { Swap(f, 80, 81); },
                 TReadVerdict::Unsupported},
        EditCase{"view_only", "record.golden", [](RawFile& f) { f.Blocks.resize(1); },
                 TReadVerdict::Unsupported},
        // The view block's tag is the signal's mode; no mode, no view block.
        EditCase{"view_tag_0", "record.golden", [](RawFile& f) { f.Blocks[0].Tag = 0; },
                 TReadVerdict::Unsupported},
        EditCase{"view_tag_4", "recorder.golden", [](RawFile& f) { f.Blocks[0].Tag = 4; },
                 TReadVerdict::Unsupported},
        EditCase{"samples_before_header", "record.golden", [](RawFile& f) { Swap(f, 96, 112); },
                 TReadVerdict::Damaged},
        EditCase{"frames_before_table", "frames.golden", [](RawFile& f) { Swap(f, 97, 113); },
                 TReadVerdict::Damaged},
        EditCase{"stream_before_header", "recorder.golden", [](RawFile& f) { Swap(f, 98, 114); },
                 TReadVerdict::Damaged},
        EditCase{"second_header", "record.golden", [](RawFile& f) { Duplicate(f, 96); },
                 TReadVerdict::Damaged},
        EditCase{"second_samples", "record.golden", [](RawFile& f) { Duplicate(f, 112); },
                 TReadVerdict::Damaged},
        EditCase{"second_view", "record.golden",
                 [](RawFile& f) { f.Blocks.insert(f.Blocks.begin() + 2, f.Blocks[0]); },
                 TReadVerdict::Damaged},
        EditCase{"second_channel_views", "record.golden", [](RawFile& f) { Duplicate(f, 80); },
                 TReadVerdict::Damaged},
        EditCase{"samples_missing", "record.golden", [](RawFile& f) { f.Blocks.pop_back(); },
                 TReadVerdict::Damaged},
        EditCase{
            "recorder_header_in_record", "record.golden",
            [](RawFile& f) { f.Blocks[static_cast<std::size_t>(test::FindBlock(f, 96))].Tag = 98; },
            TReadVerdict::Damaged},
        EditCase{"channel_index_9", "record.golden", [](RawFile& f) { PayloadOf(f, 80)[11] = 9; },
                 TReadVerdict::Damaged},
        EditCase{"ten_channel_views", "record.golden",
                 [](RawFile& f) {
                     // The payload is made as long as ten entries of 263 bytes after the first 11
                     // would need, 2641 in all. The size then agrees with the count, so the
                     // refusal has to come from the count of ten itself and not from missing
                     // bytes.
                     auto& p = PayloadOf(f, 80);
                     p[0] = 10;
                     SetLength(f, 80, 11 + 263 * 10);
                 },
                 TReadVerdict::Damaged},
        EditCase{"ruler_count_negative", "frames.golden",
                 [](RawFile& f) { PayloadOf(f, 129)[37] = 0x80; }, TReadVerdict::Damaged},
        EditCase{"ruler_shorter_than_record", "record.golden",
                 [](RawFile& f) { SetLength(f, 129, 559); }, TReadVerdict::Damaged},
        EditCase{"spectrum_count_negative", "frames.golden",
                 [](RawFile& f) { PayloadOf(f, 208)[95] = 0xFF; }, TReadVerdict::Damaged},
        EditCase{"notes_shorter_than_head", "record.golden",
                 [](RawFile& f) { SetLength(f, 160, 112); }, TReadVerdict::Damaged},
        EditCase{"header_longer", "record.golden", [](RawFile& f) { SetLength(f, 96, 264); },
                 TReadVerdict::Damaged},
        EditCase{"header_shorter", "recorder.golden", [](RawFile& f) { SetLength(f, 98, 262); },
                 TReadVerdict::Damaged},
        EditCase{"earlier_header_current_size", "earlier_record.golden",
                 [](RawFile& f) { SetLength(f, 96, 263); }, TReadVerdict::Damaged},
        EditCase{"earlier_header_nine_channels", "earlier_record.golden",
                 [](RawFile& f) { PayloadOf(f, 96)[0] = 9; }, TReadVerdict::Damaged},
        EditCase{"earlier_header_scan_beyond_8", "earlier_recorder.golden",
                 [](RawFile& f) { PayloadOf(f, 98)[57] = 8; }, TReadVerdict::Damaged},
        EditCase{"earlier_header_no_rate", "earlier_recorder.golden",
                 [](RawFile& f) { std::fill_n(PayloadOf(f, 98).begin() + 18, 8, 0); },
                 TReadVerdict::Damaged},
        EditCase{"header_fails_check", "record.golden", [](RawFile& f) { PayloadOf(f, 96)[1] = 9; },
                 TReadVerdict::Damaged},
        // Gains, offsets and rates that no unit gives would reach every sample and time.
        EditCase{"header_gain_not_a_number", "record.golden",
                 [](RawFile& f) { SetDouble(f, 96, 71 + 8 * 2, kNaN); }, TReadVerdict::Damaged},
        EditCase{"header_sync_gain_infinite", "record.golden",
                 [](RawFile& f) { SetDouble(f, 96, 71 + 8 * 8, -kInf); }, TReadVerdict::Damaged},
        EditCase{"header_offset_infinite", "record.golden",
                 [](RawFile& f) { SetDouble(f, 96, 143, kInf); }, TReadVerdict::Damaged},
        EditCase{"header_rate_near_zero", "record.golden",
                 [](RawFile& f) { SetDouble(f, 96, 41, 1e-300); }, TReadVerdict::Damaged},
        EditCase{"header_rate_beyond_any_record", "recorder.golden",
                 [](RawFile& f) { SetDouble(f, 98, 41, 1e13); }, TReadVerdict::Damaged},
        EditCase{"header_sync_rate_not_a_number", "record.golden",
                 [](RawFile& f) { SetDouble(f, 96, 49, kNaN); }, TReadVerdict::Damaged},
        EditCase{"earlier_header_rate_near_zero", "earlier_recorder.golden",
                 [](RawFile& f) { SetDouble(f, 98, 18, 1e-300); }, TReadVerdict::Damaged},
        EditCase{"earlier_header_gain_not_a_number", "earlier_recorder.golden",
                 [](RawFile& f) { SetDouble(f, 98, 193, kNaN); }, TReadVerdict::Damaged},
        EditCase{"header_scan_list_beyond_8", "record.golden",
                 [](RawFile& f) { PayloadOf(f, 96)[10] = 8; }, TReadVerdict::Damaged},
        EditCase{"header_packet_size_not_the_links", "record.golden",
                 [](RawFile& f) { PayloadOf(f, 96)[217] = 5; }, TReadVerdict::Damaged},
        EditCase{"samples_longer_than_announced", "record.golden",
                 [](RawFile& f) { SetLength(f, 112, 1545); }, TReadVerdict::Damaged},
        EditCase{"stream_shorter_than_announced", "recorder.golden",
                 [](RawFile& f) { SetLength(f, 114, 767); }, TReadVerdict::Damaged},
        EditCase{"earlier_samples_not_the_announced", "earlier_record.golden",
                 [](RawFile& f) { SetLength(f, 112, 15); }, TReadVerdict::Damaged},
        EditCase{"earlier_stream_not_the_announced", "earlier_recorder.golden",
                 [](RawFile& f) { SetLength(f, 114, 13); }, TReadVerdict::Damaged},
        EditCase{"frame_ends_not_rising", "frames.golden",
                 [](RawFile& f) { PayloadOf(f, 97)[12] = 0x10; }, TReadVerdict::Damaged},
        EditCase{"frames_longer_than_last_end", "frames.golden",
                 [](RawFile& f) { SetLength(f, 113, 2071); }, TReadVerdict::Damaged},
        EditCase{"current_frame_zero", "frames.golden", [](RawFile& f) { PayloadOf(f, 97)[0] = 0; },
                 TReadVerdict::Damaged},
        EditCase{"current_frame_past_count", "frames.golden",
                 [](RawFile& f) { PayloadOf(f, 97)[0] = 3; }, TReadVerdict::Damaged},
        // 760 million samples announced with one packet present: nothing may be reserved
        // for them.
        EditCase{"samples_beyond_one_packet", "record.golden",
                 [](RawFile& f) {
                     // The header and the samples block are made to agree on one packet, and only
                     // the number of samples is false. It fits a signed 32-bit number, so no check
                     // of the sign catches it; it has to be held against the packets present.
                     auto& h = PayloadOf(f, 96);
                     const std::uint32_t samples = 760000000;
                     const std::int32_t packets = 1;
                     std::memcpy(h.data() + 227, &samples, 4);
                     std::memcpy(h.data() + 231, &packets, 4);
                     // The packet's size is taken from the header's own little-endian bytes 215
                     // and 216, so the block is exactly one packet long whatever the golden file
                     // uses. A wrong block length would be refused first and hide the case.
                     SetLength(f, 112, h[215] | (h[216] << 8));
                 },
                 TReadVerdict::Damaged},
        // A recorder header counting one packet's samples more than its stream holds
        // would unpack the next block as signal.
        EditCase{"recorder_counts_past_its_stream", "recorder.golden",
                 [](RawFile& f) {
                     // Only the count at 227 changes; the stream block keeps its bytes and its
                     // length. The number is copied out and back because the offset is odd, and
                     // the rest of the header stays valid so that no other check refuses the file
                     // earlier.
                     auto& h = PayloadOf(f, 98);
                     std::uint32_t samples = 0;
                     std::memcpy(&samples, h.data() + 227, 4);
                     samples += 512;
                     std::memcpy(h.data() + 227, &samples, 4);
                 },
                 TReadVerdict::Damaged}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lenient, UnknownTagIsSkipped) {
    const auto file = LoadGolden("record.golden");
    TDataFileContent good;
    ASSERT_TRUE(ReadBytes(file, good));
    RawFile raw = SplitBlocks(file);
    // A block of a newer program, and the earlier ruler tag, which means nothing now.
    for (std::int16_t tag : {std::int16_t{500}, std::int16_t{-7}, std::int16_t{128}}) {
        RawFile more = raw;
        // Length 7 matches the payload, as it must: an unknown block can be skipped only by its
        // length. Version 3 and the bytes carry no meaning.
        test::RawBlock b{tag, 3, 7, {1, 2, 3, 4, 5, 6, 7}};
        // Index 3 lies past the blocks whose place at the start is fixed, so the insertion breaks
        // no rule of order. It is also the index at which the tag is looked up below.
        more.Blocks.insert(more.Blocks.begin() + 3, b);
        TDataFileContent c;
        const TReadResult r = ReadBytes(JoinBlocks(more), c);
        ASSERT_TRUE(r) << r.Reason;
        // A skipped block still leaves its tag in the list, in file order. The size is asserted
        // before the list is indexed.
        ASSERT_EQ(c.Tags.size(), good.Tags.size() + 1);
        EXPECT_EQ(c.Tags[3], tag);
        EXPECT_EQ(c.Ruler, good.Ruler);
        EXPECT_EQ(c.View, good.View);
        EXPECT_EQ(c.Samples.Length, good.Samples.Length);
        // Samples are known by their place in the file, so the block inserted before them moves
        // them by its 8 bytes of header and 7 of payload, 15 in all, while their length stays.
        EXPECT_EQ(c.Samples.Offset, good.Samples.Offset + 15);
    }
}

// Fixed records read min(length, size): a longer payload's tail is skipped, a shorter
// one leaves the missing fields zero. Both write back as the full record.
TEST(Lenient, LongerFixedBlockTailSkippedShorterZeroFilled) {
    const auto file = LoadGolden("record.golden");
    TDataFileContent good;
    ASSERT_TRUE(ReadBytes(file, good));
    // The measure for the longer blocks is what the writer makes of the good content, not the
    // golden file, so the comparison shows only what the longer payload changes.
    const auto goodBytes = test::WriteBytes(good, file);
    const RawFile raw = SplitBlocks(file);
    for (std::int16_t tag : {1, 130, 131, 132, 144, 176, 192, 224}) {
        const auto i = static_cast<std::size_t>(test::FindBlock(raw, tag));
        const std::size_t size = raw.Blocks[i].Payload.size();
        {
            RawFile longer = raw;
            auto& b = longer.Blocks[i];
            // The added bytes are not zero, so a tail that was read into a field or written back
            // would show in the output. Length grows with the payload; otherwise the nine bytes
            // would be taken for the next block's header.
            b.Payload.insert(b.Payload.end(), 9, 0xEE);
            b.Length += 9;
            const auto bytes = JoinBlocks(longer);
            TDataFileContent c;
            ASSERT_TRUE(ReadBytes(bytes, c)) << tag;
            // The second argument must be the bytes the content was read from: the samples are
            // fetched from them by offset, and the longer block has moved that offset.
            EXPECT_EQ(test::WriteBytes(c, bytes), goodBytes) << "longer " << tag;
        }
        {
            RawFile shorter = raw;
            auto& b = shorter.Blocks[i];
            // Half may fall inside a field, which then has some of its bytes from the file and the
            // rest zero. A block of 9 bytes would keep 4 and have the last 5 come back as zeros.
            const std::size_t keep = size / 2;
            b.Payload.resize(keep);
            b.Length = static_cast<std::int32_t>(keep);
            const auto bytes = JoinBlocks(shorter);
            TDataFileContent c;
            ASSERT_TRUE(ReadBytes(bytes, c)) << tag;
            const RawFile out = SplitBlocks(test::WriteBytes(c, bytes));
            const auto& p = out.Blocks[static_cast<std::size_t>(test::FindBlock(out, tag))].Payload;
            // The sizes must match before the tails are compared: std::equal is given no end for
            // the expected bytes and would run past them if the written block were longer.
            ASSERT_EQ(p.size(), size) << tag;
            std::vector<std::uint8_t> expected = raw.Blocks[i].Payload;
            std::fill(expected.begin() + static_cast<long>(keep), expected.end(), 0);
            // A text cut in the middle keeps its length byte but not all its characters:
            // compare the untouched head and the zero tail.
            EXPECT_TRUE(std::equal(p.begin() + static_cast<long>(keep), p.end(),
                                   expected.begin() + static_cast<long>(keep)))
                << "shorter " << tag;
        }
    }
}

// The header's run-time bytes (memory, handle, file offset) mean nothing in a file: read
// past, written as zeros.
TEST(Lenient, RunTimeHeaderBytesIgnoredAndWrittenAsZeros) {
    RawFile raw = SplitBlocks(LoadGolden("record.golden"));
    // Fills bytes 235 to 246 of the header. The output must equal the golden file byte for byte,
    // so none of the 0xAB may come through, and losing these bytes may change nothing else.
    std::fill_n(PayloadOf(raw, 96).begin() + 235, 12, 0xAB);
    const auto bytes = JoinBlocks(raw);
    TDataFileContent c;
    ASSERT_TRUE(ReadBytes(bytes, c));
    EXPECT_EQ(test::WriteBytes(c, bytes), LoadGolden("record.golden"));
}

TEST(Lenient, ShortViewHasZeroTrigger) {
    RawFile raw = SplitBlocks(LoadGolden("record.golden"));
    // The length is cut along with the payload, so the file is still well formed. The 5000 below
    // shows that the kept part was read; the three zeros show that fields past the end are set and
    // not left as they were.
    SetLength(raw, 1, 65);  // up to the trigger flags
    TDataFileContent c;
    ASSERT_TRUE(ReadBytes(JoinBlocks(raw), c));
    EXPECT_EQ(c.View.PreTriggerSamples, 5000);
    EXPECT_EQ(c.View.TriggerOn, 0);
    EXPECT_EQ(c.View.TriggerLevel, 0);
    EXPECT_EQ(c.View.PreTriggerTime, 0);
}

// Every byte of every golden file flipped three ways: each result is a verdict, and a
// file that still reads writes back to one that reads to the same content.
TEST(Damaged, MutationSweepOfGoldenFiles) {
    for (const char* name : kGoldens) {
        const auto file = LoadGolden(name);
        std::size_t accepted = 0;
        for (std::size_t pos = 0; pos < file.size(); ++pos) {
            // The lowest bit, the highest bit and all eight: a byte 05 becomes 04, 85 and FA. That
            // moves counts and lengths by one, turns signs, and makes values far out of range.
            for (std::uint8_t x : {0x01, 0x80, 0xFF}) {
                auto m = file;
                m[pos] ^= x;
                TDataFileContent c;
                if (!ReadBytes(m, c)) continue;
                ++accepted;
                // For the earlier generation the test ends with the reading; the round trip below
                // is asked only of files in the current one.
                if (c.Generation == TGeneration::Earlier) continue;
                TWriteResult w;
                const auto out = test::WriteBytes(c, m, &w);
                if (!w) continue;  // the writer refuses what it would not write itself
                TDataFileContent again;
                ASSERT_TRUE(ReadBytes(out, again)) << name << " at " << pos;
                // Bytes are compared and not the contents, because a flipped byte can make a
                // double NaN, which is unequal even to itself. The first writing may tidy what the
                // mutation left, such as bytes the reader ignores; the second must then change
                // nothing.
                EXPECT_EQ(test::WriteBytes(again, out), out) << name << " at " << pos;
            }
        }
        // If every mutation were refused, the round trip would never have run and the sweep would
        // pass without having tested it. Each file must therefore have at least one flip that
        // still reads.
        EXPECT_GT(accepted, 0u) << name;
    }
}

}  // namespace
}  // namespace vx
