// The catalogue files, the channel assignment file and their golden copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "catalogue/CatalogueFiles.h"
#include "catalogue/SensorCfg.h"
#include "platform/ByteRecord.h"
#include "tests/catalogue/Samples.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::TempDir;

// The trailing slash lets file names be appended directly. VX_TEST_DATA_DIR has to be defined as a
// string by the build.
const std::string kGoldenDir = std::string(VX_TEST_DATA_DIR) + "/catalogue/";
// This text is stored inside the golden option file, backslashes and Cyrillic letters included, so
// changing it breaks the byte comparison until that file is written anew.
const std::string kDefaultName = "Options\\WorkSpace\\По умолчанию.ini";

// A failed EXPECT_TRUE does not end the function, so after a failed write the caller still gets
// whatever had reached the sink.
std::vector<std::uint8_t> SensorBytes(const TCategorys& cats) {
    TBufferSink sink;
    EXPECT_TRUE(WriteSensorCatalogue(sink, cats));
    return sink.Bytes();
}

std::vector<std::uint8_t> OptionBytes(const TCtgrOptns& cats, const std::string& def) {
    TBufferSink sink;
    EXPECT_TRUE(WriteOptionCatalogue(sink, cats, def));
    return sink.Bytes();
}

// `now` is used only for rewriting; the result is what the file holds. With VX_WRITE_GOLDEN set to
// anything, even 0, the caller compares its own bytes with themselves, so only a run without the
// variable can notice a changed format.
std::vector<std::uint8_t> ReadGolden(const std::string& name,
                                     const std::vector<std::uint8_t>& now) {
    // VX_WRITE_GOLDEN=1 writes the files anew from our own writer.
    if (std::getenv("VX_WRITE_GOLDEN"))
        TempDir::WriteBytes(kGoldenDir + name, std::string(now.begin(), now.end()));
    const std::string bytes = TempDir::ReadBytes(kGoldenDir + name);
    return {bytes.begin(), bytes.end()};
}

// Ties writer, reader and stored file together: the sample must encode to the golden bytes, these
// must load as the sample, and saving what was loaded must give the same bytes again.
TEST(CatalogueFiles, GoldenSensorFile) {
    const TCategorys sample = test::SampleSensors();
    const std::vector<std::uint8_t> golden = ReadGolden("sample.sns", SensorBytes(sample));
    EXPECT_EQ(SensorBytes(sample), golden);
    // The header is 5 bytes, the version at offset 0 and a 32-bit category count at offset 1, so
    // the size is asserted before those offsets are read.
    ASSERT_GT(golden.size(), 5u);
    EXPECT_EQ(golden[0], 2);
    EXPECT_EQ(LoadU32(golden.data() + 1), 2u);

    TCategorys loaded;
    std::uint8_t version = 0;
    ASSERT_TRUE(LoadSensorFile(loaded, kGoldenDir + "sample.sns", version));
    EXPECT_EQ(version, 2);
    EXPECT_EQ(loaded, sample);

    // Every cut of the file fails and leaves nothing behind.
    for (std::size_t n = 0; n < golden.size(); ++n) {
        TBlockSource source({golden.data(), n});
        // Filled beforehand, so the check below shows that a failed read clears the caller's list
        // rather than leaving old entries in it.
        TCategorys cats = sample;
        ASSERT_FALSE(ReadSensorCatalogue(source, cats, version)) << n;
        ASSERT_TRUE(cats.empty());
    }

    TempDir dir;
    ASSERT_TRUE(SaveSensorFile(loaded, dir / "Sensors.sns"));
    EXPECT_EQ(TempDir::ReadBytes(dir / "Sensors.sns"), std::string(golden.begin(), golden.end()));
    // Saving does not create a missing directory; it fails.
    EXPECT_FALSE(SaveSensorFile(loaded, dir / "missing/Sensors.sns"));
    // A file that cannot be opened leaves the version as it was, here 9, yet still empties the
    // list.
    version = 9;
    EXPECT_FALSE(LoadSensorFile(loaded, dir / "none.sns", version));
    EXPECT_EQ(version, 9);
    EXPECT_TRUE(loaded.empty());
}

TEST(CatalogueFiles, GoldenOptionFileAlsoReadAsFactoryCopy) {
    const TCtgrOptns sample = test::SampleOptions();
    const std::vector<std::uint8_t> golden =
        ReadGolden("sample.opt", OptionBytes(sample, kDefaultName));
    EXPECT_EQ(OptionBytes(sample, kDefaultName), golden);

    TempDir dir;
    TempDir::WriteBytes(dir / "WorkSpace.def", std::string(golden.begin(), golden.end()));
    // The same bytes under two names and extensions must load alike, so the reader may not depend
    // on the file name.
    for (const std::string& name : {kGoldenDir + "sample.opt", dir / "WorkSpace.def"}) {
        TCtgrOptns loaded;
        std::string def;
        std::uint8_t version = 0;
        ASSERT_TRUE(LoadOptionFile(loaded, name, def, version)) << name;
        EXPECT_EQ(loaded, sample);
        EXPECT_EQ(def, kDefaultName);
    }
    for (std::size_t n = 0; n < golden.size(); ++n) {
        // The default name is the last thing in the file, so the longest cuts damage nothing but
        // that name; the categories read before it must be dropped all the same.
        TBlockSource source({golden.data(), n});
        TCtgrOptns cats;
        std::string def;
        std::uint8_t version = 0;
        ASSERT_FALSE(ReadOptionCatalogue(source, cats, def, version)) << n;
        ASSERT_TRUE(cats.empty());
    }

    // No categories: the default name still travels.
    const std::vector<std::uint8_t> bare = OptionBytes({}, kDefaultName);
    TBlockSource source(bare);
    // Starts with the sample in it, which shows that a successful read replaces the list instead
    // of adding to it.
    TCtgrOptns cats = sample;
    std::string def;
    std::uint8_t version = 0;
    ASSERT_TRUE(ReadOptionCatalogue(source, cats, def, version));
    EXPECT_TRUE(cats.empty());
    EXPECT_EQ(def, kDefaultName);
}

// Version-1 records are shorter; the missing fields read as zero and a save writes version 2.
TEST(CatalogueFiles, VersionOneLoadsAndSavesAsTwo) {
    TCategorys v2 = test::SampleSensors();
    TBufferSink sink;
    // The file is built by hand because the writer produces version 2 only. Order matters:
    // version, category count, then for each category its sensor count, record and picture,
    // followed by its sensors.
    WriteU8(sink, 1);
    WriteU32(sink, static_cast<std::uint32_t>(v2.size()));
    for (const TCategoryData& c : v2) {
        std::uint8_t cb[kCategoryDataSize];
        EncodeCategory(c, cb);
        WriteU32(sink, static_cast<std::uint32_t>(c.Sensors.size()));
        WriteDataBlock(sink, cb, sizeof cb);
        WritePictureBlock(sink, c.Picture);
        for (const TSensorData& s : c.Sensors) {
            std::uint8_t sb[kSensorDataSize];
            EncodeSensor(s, sb);
            // The full record is encoded but only its first kSensorDataSizeV1 bytes are written.
            // This stands for a version-1 record because the later version added its field at the
            // end.
            WriteDataBlock(sink, sb, kSensorDataSizeV1);
            WritePictureBlock(sink, s.Picture);
        }
    }
    TempDir dir;
    const std::string bytes(sink.Bytes().begin(), sink.Bytes().end());
    TempDir::WriteBytes(dir / "Sensors.sns", bytes);
    TCategorys loaded;
    std::uint8_t version = 0;
    ASSERT_TRUE(LoadSensorFile(loaded, dir / "Sensors.sns", version));
    EXPECT_EQ(version, 1);
    // XShift is the field that version 1 lacks, so the expected list has it at zero while
    // everything else must survive.
    for (auto& c : v2) {
        for (auto& s : c.Sensors) s.XShift = 0;
    }
    EXPECT_EQ(loaded, v2);
    ASSERT_TRUE(SaveSensorFile(loaded, dir / "Sensors.sns"));
    // Encoded after XShift was cleared, so the saved file must be a full version-2 file with zeros
    // in the added field.
    const std::vector<std::uint8_t> saved = SensorBytes(v2);
    EXPECT_EQ(TempDir::ReadBytes(dir / "Sensors.sns"), std::string(saved.begin(), saved.end()));

    // The other lists the same way: a version-1 logic setting has no pulse detector, a
    // version-1 option no window set.
    TBufferSink l;
    // A logic list has no nested level: after the version and count, each entry is just a record
    // and its picture.
    WriteU8(l, 1);
    WriteU32(l, 1);
    TSlogicData lg = test::SampleSlogics()[0];
    std::uint8_t lb[kSlogicDataSize];
    EncodeSlogic(lg, lb);
    WriteDataBlock(l, lb, kSlogicDataSizeV1);
    WritePictureBlock(l, lg.Picture);
    TBlockSource ls(l.Bytes());
    TSlogics list;
    ASSERT_TRUE(ReadSlogicList(ls, list, version));
    lg.PulseDetector = 0;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], lg);

    TBufferSink o;
    WriteU8(o, 1);
    WriteU32(o, 1);
    TCtgrOptnData oc = test::SampleOptions()[0];
    // The hand-written counts below say one category with one option, so the expected category is
    // cut down to match.
    oc.Options.resize(1);
    std::uint8_t cb[kCtgrOptnDataSize], ob[kOptionDataSize];
    EncodeCtgrOptn(oc, cb);
    EncodeOption(oc.Options[0], ob);
    WriteU32(o, 1);
    WriteDataBlock(o, cb, sizeof cb);
    WritePictureBlock(o, oc.Picture);
    WriteDataBlock(o, ob, kOptionDataSizeV1);
    WritePictureBlock(o, oc.Options[0].Picture);
    // Unlike a sensor, an option is followed by its settings file name. The empty string after it
    // is the default name that closes the file.
    WriteStringBlock(o, oc.Options[0].SettingsFile);
    WriteStringBlock(o, "");
    TBlockSource os(o.Bytes());
    TCtgrOptns opts;
    std::string def;
    ASSERT_TRUE(ReadOptionCatalogue(os, opts, def, version));
    oc.Options[0].ActiveWindow = 0;
    oc.Options[0].Windows = {};
    ASSERT_EQ(opts.size(), 1u);
    EXPECT_EQ(opts[0], oc);
}

// Counts and lengths are outside input: over the limits, or more than the bytes left, the
// read is refused before anything is allocated for them.
TEST(CatalogueFiles, BadCountsAndLengthsAreRefused) {
    // Builds a file whose header may promise more than its body holds. `categories` and `sensors`
    // are written as given, but at most 256 entries of each follow: enough to step over the limit
    // of 255 with real data, while 0xFFFFFFFF stays a small buffer.
    auto sensorFile = [](std::uint32_t categories, std::uint32_t sensors, std::uint8_t version) {
        TBufferSink s;
        WriteU8(s, version);
        WriteU32(s, categories);
        TCategoryData c;
        std::uint8_t cb[kCategoryDataSize];
        EncodeCategory(c, cb);
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(categories, 256); ++i) {
            WriteU32(s, sensors);
            WriteDataBlock(s, cb, sizeof cb);
            WritePictureBlock(s, std::nullopt);
            std::uint8_t sb[kSensorDataSize];
            EncodeSensor(TSensorData(), sb);
            for (std::uint32_t k = 0; k < std::min<std::uint32_t>(sensors, 256); ++k) {
                WriteDataBlock(s, sb, sizeof sb);
                WritePictureBlock(s, std::nullopt);
            }
        }
        return s.Bytes();
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool ok;
    };
    std::vector<std::uint8_t> hugeBlock = sensorFile(1, 1, 2);
    // Offset 9 is reached by skipping the 5-byte header and the 4-byte sensor count of the first
    // category.
    StoreU32(hugeBlock.data() + 5 + 4, 0xFFFFFFF0u);  // the category's record length
    std::vector<std::uint8_t> hugePicture = sensorFile(1, 0, 2);
    // With no sensors the file ends in the category's empty picture block, whose last four bytes
    // are the length replaced here.
    StoreU32(hugePicture.data() + hugePicture.size() - 4, 0x7FFFFFFFu);
    const Case cases[] = {
        {"255 categories", sensorFile(255, 0, 2), true},
        {"256 categories", sensorFile(256, 0, 2), false},
        {"255 sensors", sensorFile(1, 255, 2), true},
        {"256 sensors", sensorFile(1, 256, 2), false},
        {"count beyond the data", sensorFile(0xFFFFFFFFu, 0, 2), false},
        {"record longer than the file", hugeBlock, false},
        {"picture longer than the file", hugePicture, false},
        {"version 3 with sensors", sensorFile(1, 1, 3), false},
        {"version 3 without sensors", sensorFile(1, 0, 3), true},
    };
    // Version 3 fails only when there is a sensor record to read. A file with categories alone
    // still loads, since the category record has the same size in versions 1 and 2.
    for (const Case& c : cases) {
        TBlockSource source(c.bytes);
        TCategorys cats;
        std::uint8_t version = 0;
        EXPECT_EQ(ReadSensorCatalogue(source, cats, version), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_TRUE(cats.empty()) << c.what;
        }
    }

    // Option counts have no limit of their own, only the bytes left.
    TBufferSink o;
    WriteU8(o, 2);
    // Claims 268,435,456 categories with only four bytes behind the count, so the read must fail
    // on the bytes left.
    WriteU32(o, 0x10000000u);
    WriteU32(o, 0);
    TBlockSource os(o.Bytes());
    TCtgrOptns opts;
    std::string def;
    std::uint8_t version = 0;
    EXPECT_FALSE(ReadOptionCatalogue(os, opts, def, version));
    TBufferSink l;
    WriteU8(l, 2);
    // The whole file is this 5-byte header, with none of the 256 promised entries behind it.
    WriteU32(l, 256);
    TBlockSource ls(l.Bytes());
    TSlogics list;
    EXPECT_FALSE(ReadSlogicList(ls, list, version));
}

TEST(CatalogueFiles, ExportsWriteOnlyTheSelection) {
    const TCategorys sample = test::SampleSensors();
    TBufferSink none;
    ASSERT_TRUE(ExportSensors(none, sample, MakeSensorCheck(sample, false)));
    // An empty selection still gives a valid file: version 2 and a count of zero.
    EXPECT_EQ(none.Bytes(), (std::vector<std::uint8_t>{2, 0, 0, 0, 0}));

    TSensorCheck checks = MakeSensorCheck(sample, false);
    // Only the first category has anything ticked, so the other one must be left out of the file
    // altogether, not written without sensors.
    checks[0][0] = checks[0][2] = true;
    TempDir dir;
    ASSERT_TRUE(ExportSensors(sample, dir / "part.sns", checks));
    TCategorys back;
    std::uint8_t version = 0;
    ASSERT_TRUE(LoadSensorFile(back, dir / "part.sns", version));
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(back[0].Sensors.size(), 2u);
    // The gap closes up: the sensor that was third in the sample becomes second in the export.
    EXPECT_EQ(back[0].Sensors[1], sample[0].Sensors[2]);

    const TCtgrOptns options = test::SampleOptions();
    TOptionCheck oc = MakeOptionCheck(options, false);
    oc[1][0] = true;
    ASSERT_TRUE(ExportOptions(options, dir / "part.opt", oc));
    TCtgrOptns ob;
    // Starts non-empty to show that loading overwrites it: an export carries an empty default
    // name, not the one of the full catalogue.
    std::string def = "x";
    ASSERT_TRUE(LoadOptionFile(ob, dir / "part.opt", def, version));
    ASSERT_EQ(ob.size(), 1u);
    EXPECT_EQ(ob[0].Name, options[1].Name);
    // The single tick equals the whole option list because that category has just one option.
    EXPECT_EQ(ob[0].Options, options[1].Options);
    EXPECT_EQ(def, "");

    const TSlogics slogics = test::SampleSlogics();
    // The logic list is flat, so its selection is one flag per entry.
    ASSERT_TRUE(ExportSlogics(slogics, dir / "part.slg", {false, true}));
    TSlogics lb;
    ASSERT_TRUE(LoadSlogicFile(lb, dir / "part.slg", version));
    EXPECT_EQ(lb, TSlogics{slogics[1]});
}

// A sink that fails after a number of bytes: the writer reports it and writes no more.
class FailingSink : public TBlockSink {
public:
    explicit FailingSink(std::size_t room) : room_(room) {}
    // A write that does not fit takes nothing and leaves room_ as it was, so a smaller one could
    // still succeed later. That is why calls after the first failure are counted: the return
    // values alone would not show a writer that carried on.
    bool Write(const void*, std::size_t count) override {
        if (failed_) ++afterFailure;
        if (count > room_) {
            failed_ = true;
            return false;
        }
        room_ -= count;
        return true;
    }
    int afterFailure = 0;

private:
    std::size_t room_;
    bool failed_ = false;
};

TEST(CatalogueFiles, WritersStopAtTheFirstFailedWrite) {
    const TCategorys sensors = test::SampleSensors();
    const TCtgrOptns options = test::SampleOptions();
    const std::size_t sensorSize = SensorBytes(sensors).size();
    const std::size_t optionSize = OptionBytes(options, kDefaultName).size();
    // room stays below the full size, so each run must fail somewhere. Steps of 7 bytes move the
    // failure through counts, records and pictures without trying every offset.
    for (std::size_t room = 0; room < sensorSize; room += 7) {
        FailingSink sink(room);
        EXPECT_FALSE(WriteSensorCatalogue(sink, sensors)) << room;
        EXPECT_EQ(sink.afterFailure, 0) << room;
    }
    for (std::size_t room = 0; room < optionSize; room += 7) {
        FailingSink sink(room);
        EXPECT_FALSE(WriteOptionCatalogue(sink, options, kDefaultName)) << room;
        EXPECT_EQ(sink.afterFailure, 0) << room;
    }
}

TEST(CatalogueFiles, SensorCfgBothLayouts) {
    // Lays out one record: the button order in 4 bytes, the ID length in one, then up to 32 bytes
    // of ID padded with zeros, 37 in all. The long layout adds 32 more bytes, filled with 'z' so
    // that reading them into an ID would show. `id` must fit, as its length is not checked here.
    auto record = [](std::uint32_t order, const std::string& id, std::size_t size) {
        std::string r(size, '\0');
        StoreU32(reinterpret_cast<std::uint8_t*>(r.data()), order);
        r[4] = static_cast<char>(id.size());
        std::memcpy(r.data() + 5, id.data(), id.size());
        if (size == kSensorCfgRecordLong) std::memset(r.data() + 37, 'z', 32);
        return r;
    };
    const std::string a(32, 'A'), b(32, 'B');
    struct Case {
        const char* what;
        std::string file;
        // True when the file holds a whole record for each button, even if a record names an
        // unknown order or bytes are left over; false does not undo the IDs already taken.
        bool ok;
        std::string id0, id1;  // IDs of the buttons with orders 5 and 7 afterwards
    };
    const Case cases[] = {
        {"short records", record(7, b, 37) + record(5, a, 37), true, a, b},
        {"long records", record(7, b, 69) + record(5, a, 69), true, a, b},
        {"69 bytes but not per button: short", record(5, a, 37) + std::string(32, 'j'), false, a,
         "old"},
        {"short file: the whole records count", record(7, b, 37) + "xx", false, "old", b},
        {"unknown order ignored", record(9, b, 37) + record(5, a, 37), true, a, "old"},
        {"extra bytes after the records", record(5, a, 37) + record(7, b, 37) + "tail", true, a, b},
    };
    // Two buttons make the long layout 2 x 69 = 138 bytes. The 69-byte file is therefore read as
    // short records: one of 37 bytes sets button 5, and the 32 bytes left are too few for another,
    // so button 7 keeps "old".
    for (const Case& c : cases) {
        TempDir dir;
        TempDir::WriteBytes(dir / "Sensors.cfg", c.file);
        std::vector<TSensorCfgItem> items = {{5, "old"}, {7, "old"}};
        EXPECT_EQ(LoadSensorCfg(items, dir / "Sensors.cfg"), c.ok) << c.what;
        EXPECT_EQ(items[0].ID, c.id0) << c.what;
        EXPECT_EQ(items[1].ID, c.id1) << c.what;
    }

    TempDir dir;
    // Saving writes the short layout, one record per item in the given order. The repeated order 7
    // is not merged, the empty ID becomes zeros, and the 40-character ID is cut to the 32 the
    // record can hold.
    const std::vector<TSensorCfgItem> items = {{5, a}, {7, ""}, {7, std::string(40, 'C')}};
    ASSERT_TRUE(SaveSensorCfg(items, dir / "Sensors.cfg"));
    const std::string saved = TempDir::ReadBytes(dir / "Sensors.cfg");
    EXPECT_EQ(saved, record(5, a, 37) + record(7, "", 37) + record(7, std::string(32, 'C'), 37));
    std::vector<TSensorCfgItem> none;
    // With no buttons to fill, loading reports failure even though the file exists and holds whole
    // records.
    EXPECT_FALSE(LoadSensorCfg(none, dir / "Sensors.cfg"));
    std::vector<TSensorCfgItem> back = {{7, ""}, {5, ""}};
    EXPECT_FALSE(LoadSensorCfg(back, dir / "missing.cfg"));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Saving streams the file in pieces: the bytes must be those of the whole-buffer writer,
// across piece boundaries and with a picture larger than a piece, and a save that fails
// after some pieces went out must leave the old file and no temporary one behind.
TEST(CatalogueFiles, StreamedSaveMatchesTheWriterAndAFailedOneChangesNothing) {
    TCategorys sensors = test::SampleSensors();
    // The reference stays valid only while `sensors` does not grow, so nothing more is added to it
    // below; the oversized list is made as a copy.
    TCategoryData& big = sensors.emplace_back();
    big.Name = "Большие";
    big.ID = 9;
    big.Picture = test::Gradient(400, 300, 1);  // 360,000 bytes of pixels
    for (int i = 0; i < 12; ++i) {
        TSensorData s = test::Sensor("Датчик " + std::to_string(i), "id" + std::to_string(i), 9);
        // Each is 100 x 100 x 3 = 30,000 bytes; twelve of them and the big picture come to
        // 720,000, above the 524,288 asserted below.
        s.Picture = test::Gradient(100, 100, i);
        big.Sensors.push_back(s);
    }
    TempDir dir;
    const std::string path = dir / "Sensors.sns";
    ASSERT_TRUE(SaveSensorFile(sensors, path));
    const std::vector<std::uint8_t> want = SensorBytes(sensors);
    ASSERT_GT(want.size(), std::size_t{2} << 18);  // more than two pieces
    EXPECT_EQ(TempDir::ReadBytes(path), std::string(want.begin(), want.end()));

    TCategorys tooMany = sensors;
    // The refused category is the last one, so all the valid data stands before it when the save
    // reaches the error.
    tooMany.emplace_back().Sensors.resize(kMaxSensors + 1);
    EXPECT_FALSE(SaveSensorFile(tooMany, path));
    EXPECT_EQ(TempDir::ReadBytes(path), std::string(want.begin(), want.end()));
    // Exactly one entry means that the target is there and the failed save left nothing beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace vx
