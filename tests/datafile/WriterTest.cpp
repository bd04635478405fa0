// The writer: what it refuses, how it cuts texts, and a file on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "Blocks.h"
#include "Codec.h"
#include "Golden.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::LoadGolden;
using test::ReadBytes;
using test::WriteBytes;

// A source that claims a size without holding it; reading it is a fault of the test.
class HugeSource final : public TByteSource {
public:
    explicit HugeSource(std::uint64_t size) : size_(size) {}
    std::uint64_t Size() const override { return size_; }
    // ADD_FAILURE records the failure and goes on. FAIL would not compile here, as it returns
    // without a value.
    bool Read(std::uint64_t, void*, std::size_t) const override {
        ADD_FAILURE() << "the writer read samples it should have refused";
        return false;
    }

private:
    std::uint64_t size_;
};

// Gives back the content and leaves the file's bytes in the second parameter, because the caller
// needs them as the source of the samples. EXPECT_TRUE is used since ASSERT_TRUE cannot be used in
// a function that returns a value.
TDataFileContent Loaded(const char* name, std::vector<std::uint8_t>& file) {
    file = LoadGolden(name);
    TDataFileContent c;
    EXPECT_TRUE(ReadBytes(file, c));
    return c;
}

// Starts each case from a golden file that reads well and spoils its content with one edit. A
// refusal must come with a reason and without any output bytes.
TEST(Writer, RefusesWhatWouldNotRead) {
    struct Case {
        const char* name;
        const char* file;
        void (*edit)(TDataFileContent&);
    };
    const Case cases[] = {
        {"ten_channel_views", "record.golden",
         [](TDataFileContent& c) { c.Channels.Views.resize(10); }},
        {"autotune_lists_differ", "record.golden",
         [](TDataFileContent& c) { c.Ruler.AutotuneValues.push_back(1); }},
        {"samples_not_announced", "record.golden",
         [](TDataFileContent& c) { c.Header.Packets = 3; }},
        {"stream_not_announced", "recorder.golden",
         [](TDataFileContent& c) { c.Samples.Length -= 1; }},
        {"frames_not_ending_with_samples", "frames.golden",
         [](TDataFileContent& c) { c.Frames.Ends.back() -= 1; }},
        {"frame_shorter_than_header", "frames.golden",
         [](TDataFileContent& c) {
             c.Frames.Ends = {1035, 1035 + 262};
         }},
        {"kind_zero", "record.golden", [](TDataFileContent& c) { c.Kind = TSignalMode::None; }},
        {"header_fails_check", "recorder.golden",
         [](TDataFileContent& c) { c.Header.ScanCount = 9; }},
        {"too_many_sensors", "record.golden", [](TDataFileContent& c) { c.Sensors.resize(256); }},
    };
    for (const Case& cc : cases) {
        std::vector<std::uint8_t> file;
        // Loaded afresh for each case, so that one edit does not carry over into the next.
        TDataFileContent c = Loaded(cc.file, file);
        cc.edit(c);
        TWriteResult w;
        EXPECT_TRUE(WriteBytes(c, file, &w).empty()) << cc.name;
        EXPECT_FALSE(w) << cc.name;
        EXPECT_FALSE(w.Reason.empty()) << cc.name;
    }
}

TEST(Writer, PayloadBeyondI32IsRefusedNotWrapped) {
    std::vector<std::uint8_t> file;
    TDataFileContent c = Loaded("recorder.golden", file);
    // 2^31 bytes: one more than a block can say.
    c.Header.PacketBytes = 768;
    // The division gives 2796202 whole packets within the i32 range. One more, at 768 bytes each,
    // comes to 2147483904 bytes and passes it.
    c.Header.Packets = 0x7FFFFFFF / 768 + 1;
    c.Samples = {0, AnnouncedSampleBytes(c.Header)};
    // Makes sure the content really is over the limit. Otherwise the refusal below could have
    // another cause.
    ASSERT_GT(c.Samples.Length, kMaxPayload);
    HugeSource src(c.Samples.Length);
    TVectorSink sink;
    const TWriteResult w = WriteDataFileContent(c, src, sink);
    EXPECT_FALSE(w);
    EXPECT_NE(w.Reason.find("too long"), std::string::npos) << w.Reason;
    // The length has to be checked before the first byte goes out, so a refused write leaves the
    // sink empty.
    EXPECT_TRUE(sink.Bytes().empty());
}

// A text that is too long is shortened without an error, while one that just fits stays whole. The
// capacity counts bytes as stored on disk.
TEST(Writer, TextLongerThanItsCapacityIsCut) {
    std::vector<std::uint8_t> file;
    TDataFileContent c = Loaded("record.golden", file);
    c.Channels.Views[0].Caption = std::string(40, 'x');           // capacity 30
    c.Ruler.Record.CylinderOrder = "1-2-3-4-5-6-7-8-9-10-11-12";  // 26 characters fit
    c.Autotune.Caption = std::string(300, 'a');                   // capacity 100
    c.Channels.Views[1].Caption = "Синхро";                       // cp1251 on disk
    TDataFileContent again;
    const auto out = WriteBytes(c, file);
    ASSERT_TRUE(ReadBytes(out, again));
    EXPECT_EQ(again.Channels.Views[0].Caption, std::string(30, 'x'));
    EXPECT_EQ(again.Ruler.Record.CylinderOrder, "1-2-3-4-5-6-7-8-9-10-11-12");
    EXPECT_EQ(again.Autotune.Caption, std::string(100, 'a'));
    EXPECT_EQ(again.Channels.Views[1].Caption, "Синхро");
    // The caption's length byte and the range right after its 30 characters.
    const auto raw = test::SplitBlocks(out);
    const auto& cv = raw.Blocks[static_cast<std::size_t>(test::FindBlock(raw, 80))].Payload;
    // The first view starts at byte 11 of the payload with its caption's length byte at 12, so the
    // 30 characters fill bytes 13 to 42. The second view starts at 274, which makes a view 263
    // bytes long.
    EXPECT_EQ(cv[11 + 1], 30);
    EXPECT_EQ(cv[11 + 1 + 31 - 1], 'x');
    EXPECT_EQ(cv[274 + 1], 6);  // six cp1251 bytes
    // 0xD1 is the first letter of the caption in cp1251, which shows that the text was converted
    // and not copied as UTF-8.
    EXPECT_EQ(cv[274 + 2], 0xD1);
}

// Of the five channels switched on, two share an ID and two have no sensor, so two entries are
// left. For a shared ID the copy of the lowest channel wins, and a sensor on a channel that is off
// is skipped.
TEST(Writer, SensorsListedOncePerIdInChannelOrder) {
    std::array<std::uint8_t, 8> on{1, 1, 1, 0, 1, 1, 0, 0};
    std::array<TSensorData, 8> s{};
    s[0].ID = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    s[0].Name = "first";
    s[1] = s[0];  // shared by channels 1 and 2
    s[1].Name = "second copy";
    s[3].ID = "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD";  // channel off
    s[4].ID = "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE";
    s[4].Picture = TPicture{};
    // s[2] and s[5] keep the empty sensor.
    const auto list = SensorsToSave(on, s);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, "first");
    EXPECT_EQ(list[1].ID, s[4].ID);
    // The picture set on this sensor above is left out of the list to be saved.
    EXPECT_FALSE(list[1].Picture);
}

// The callback gets the bytes copied so far and the total, after each piece. Returning false stops
// the copy.
TEST(Writer, SampleCopyReportsProgressAndCancels) {
    std::vector<std::uint8_t> file;
    TDataFileContent c = Loaded("recorder.golden", file);
    // 3.3 MB of samples: four pieces of up to 1 MiB.
    c.Header.Packets = 4096 + 200;
    // Offset 0, because the source below holds nothing but the samples. The offset refers to the
    // source and not to the file being written.
    c.Samples = {0, AnnouncedSampleBytes(c.Header)};
    std::vector<std::uint8_t> samples(c.Samples.Length);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7);
    TMemorySource src(samples);

    std::vector<std::uint64_t> seen;
    TVectorSink all;
    const TWriteResult done =
        WriteDataFileContent(c, src, all, [&](std::uint64_t d, std::uint64_t t) {
            EXPECT_EQ(t, c.Samples.Length);
            seen.push_back(d);
            return true;
        });
    ASSERT_TRUE(done) << done.Reason;
    const std::uint64_t mib = 1 << 20;
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{mib, 2 * mib, 3 * mib, c.Samples.Length}));
    // The samples come last in the output, so its tail is compared with them.
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(),
                           all.Bytes().end() - static_cast<std::ptrdiff_t>(samples.size())));

    // Cancelled after the first piece: no more is copied and the result says so.
    TVectorSink part;
    int calls = 0;
    const TWriteResult cancelled =
        WriteDataFileContent(c, src, part, [&](std::uint64_t, std::uint64_t) {
            ++calls;
            return false;
        });
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(calls, 1);
    // The full output less its samples is what comes before them. One piece was copied on top of
    // that before the callback was asked.
    EXPECT_EQ(part.Bytes().size(), all.Bytes().size() - samples.size() + mib);
}

// Writes through a file descriptor and reads back from the path, so that the sink and the source
// for real files are used in place of the ones in memory.
TEST(Writer, FileOnDiskReadsBackThroughPositionedReads) {
    std::vector<std::uint8_t> file;
    const TDataFileContent c = Loaded("frames.golden", file);
    test::TempDir dir;
    const std::string path = dir / "frames.vx4";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    TMemorySource mem(file);
    TFdSink sink(fd);
    ASSERT_TRUE(WriteDataFileContent(c, mem, sink));
    ::close(fd);

    TFileSource src;
    ASSERT_TRUE(src.Open(path));
    EXPECT_EQ(src.Size(), file.size());
    TDataFileContent again;
    ASSERT_TRUE(ReadDataFileContent(src, again));
    const auto frame = FramePlace(again, 0);
    ASSERT_TRUE(frame);
    // Fetches one frame straight from its place in the file, as the content read above does not
    // hold the samples.
    std::vector<std::uint8_t> bytes(frame->Length);
    ASSERT_TRUE(src.Read(frame->Offset, bytes.data(), bytes.size()));
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[263], 1);  // the first packet byte of the ramp
    // Two bytes from the last one on would pass the end. Such a read must fail as a whole and not
    // return the one byte there is.
    EXPECT_FALSE(src.Read(src.Size() - 1, bytes.data(), 2));

    TFileSource missing;
    EXPECT_FALSE(missing.Open(dir / "none.vx4"));
    EXPECT_FALSE(missing.Open(dir.path()));  // a folder is not a file
}

}  // namespace
}  // namespace vx
