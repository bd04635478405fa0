// Opening data files into the window: what each block does to the window, the rules of
// the ruler blocks and the window blocks, the sensors a file brings, the three kinds of
// signal, and files that fail (nothing changes then).
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Broadcast.h"
#include "oscilloscope/files/FileSensorMerge.h"
#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "platform/Log.h"
#include "tests/datafile/Blocks.h"
#include "tests/datafile/Golden.h"
#include "tests/oscilloscope/OscFileFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/ScopedProgramLog.h"

namespace vx {
namespace {

using test::JoinBlocks;
using test::LoadGolden;
using test::RawFile;
using test::SplitBlocks;

// Opens golden files, either as stored or with some blocks altered, and compares the window, the
// catalogue and the recorded hook calls with what the file holds. Altered files come from
// splitting a golden file into tagged blocks, editing these and joining them again. Read returns
// when the file has been applied or refused, while the last test goes through the window's open
// command, which works in the background and reports through OnOpened. The sensor merge is also
// tested by itself, on plain catalogues without a window. This ID is the one under which the
// record's sensor clashes with a catalogue entry.
constexpr const char* kFileSensorID = "0123456789ABCDEF0123456789ABCDEF";

class OscFileReader : public test::OscFileFixture {};

TEST_F(OscFileReader, RecordShowsItsSignalViewsAndSettings) {
    const std::string path = Put("record.vx4", LoadGolden("record.golden"));
    ASSERT_TRUE(Read(path)) << Reader().ReadErrorText;
    // A reference and not a copy, so the checks see the state as the read left it.
    const TOscState& st = unit_->State;
    EXPECT_EQ(st.CurSignalMode, TSignalMode::Osc);
    EXPECT_TRUE(st.DataFileName.empty()) << "a record is loaded, not kept open";
    EXPECT_LT(st.AdcPrmFrame.Place.File, 0);
    EXPECT_GT(Probe(*win_).srCh[0]->Count(), 0);
    EXPECT_NE(std::find(codes_.begin(), codes_.end(), ncode::FileRead), codes_.end());
    // The view block's settings (rmReadPrm).
    EXPECT_EQ(win_->Controls.Frec, 100000);
    EXPECT_TRUE(win_->Controls.TriggerEdgeFalling);
    EXPECT_EQ(st.ModeMet, TSignalMode::Osc);
    // Channel views: on/off, tab, caption, range, axis, boxes.
    EXPECT_TRUE(win_->Controls.Ch[0].On);
    EXPECT_FALSE(win_->Controls.Ch[1].On);
    EXPECT_TRUE(Probe(*win_).actxCh[8]->Visible());
    EXPECT_EQ(activeTab_, 1);
    EXPECT_EQ(win_->Controls.Ch[0].Caption, "Ch A");
    // The stored range goes through the channel's knob, which keeps to its sensor's series.
    EXPECT_EQ(win_->Controls.Ch[0].Range, win_->ChannelTabs().knRange[0]->SeriesValue());
    EXPECT_TRUE(win_->Controls.ThCh9);
    EXPECT_TRUE(win_->Controls.ThAutoLfc);
    EXPECT_FALSE(win_->Controls.ThPdP);
    const TAxisControlToolEx& a = *Probe(*win_).actxCh[0];
    EXPECT_EQ(a.Minimum(), -10);
    EXPECT_EQ(a.Maximum(), 10);
    EXPECT_EQ(a.AxisLayout(), alRight);
    EXPECT_TRUE(a.Axis()->Inverted());
    // The channel's sensor came from the file into the hidden category.
    EXPECT_EQ(win_->Controls.Ch[0].Sensor.Name, "Pressure");
    EXPECT_EQ(win_->Controls.Ch[0].Sensor.Category, kTempCategoryID);
    // The fixture's catalogue starts empty, so the file's sensor is new to it and the merged
    // catalogue is handed back once.
    EXPECT_EQ(catalogueSets_, 1);
    ASSERT_TRUE(notes_.has_value());
    EXPECT_EQ(notesClears_, 1);
    EXPECT_EQ(rulerResets_, 1);
    Shot("osc_opened_record");
}

// The analyses' channel lists learn of every change of the channels' on/off states (code
// 16, on which they redraw their frames): a data file's channels and Alt+A's "only the
// active channel" change them as the on/off buttons do.
TEST_F(OscFileReader, ChannelsSwitchedByAFileOrAltAReachTheAnalyses) {
    const std::string path = Put("record.vx4", LoadGolden("record.golden"));
    // Counts the arrivals since codes_ was last cleared; the checks ask for at least one, as
    // several may come for a single change.
    const auto count16 = [this] {
        return std::count(codes_.begin(), codes_.end(), ncode::ChannelOnOff);
    };
    // The file switches channel 2 off again and leaves channel 1 on.
    win_->Controls.Ch[1].On = true;
    // Brings the widgets in line with the changed state first. The codes are cleared after it, so
    // that whatever this step broadcasts is not counted for the read.
    win_->ControlsToWidgets();
    codes_.clear();
    ASSERT_TRUE(Read(path)) << Reader().ReadErrorText;
    EXPECT_FALSE(win_->Controls.Ch[1].On);
    EXPECT_GE(count16(), 1) << "after a data file's channels";
    const auto first16 = std::find(codes_.begin(), codes_.end(), ncode::ChannelOnOff);
    // Positions in codes_ are the order of arrival, so a smaller index means an earlier broadcast.
    // Listeners to the end of the read then already know which channels are on.
    EXPECT_LT(first16 - codes_.begin(),
              std::find(codes_.begin(), codes_.end(), ncode::FileRead) - codes_.begin())
        << "the channels before the end of the read";
    // Alt+A on channel 3's tab: only that one stays on.
    win_->Controls.Ch[2].On = true;
    win_->ControlsToWidgets();
    // Tab index 2 belongs to channel 3, which is Ch[2] in the controls. Channel 1 was left on by
    // the file and is the one that has to go off.
    win_->ChannelTabs().pcCh->setCurrentIndex(2);
    codes_.clear();
    win_->FormKeyDown('A', ssAlt);
    EXPECT_TRUE(win_->Controls.Ch[2].On);
    EXPECT_FALSE(win_->Controls.Ch[0].On);
    EXPECT_GE(count16(), 1) << "after Alt+A";
}

TEST_F(OscFileReader, PartsLeaveOutWhatTheyName) {
    const std::string path = Put("record.vx4", LoadGolden("record.golden"));
    // The set is a bit mask with one bit for each part, so this names a single part and leaves out
    // all the others.
    const TReadDataFileSet parts = 1u << rmAxisAddPrm;  // no rmReadPrm, ruler or sensors
    const double frec = win_->Controls.Frec;
    ASSERT_TRUE(Read(path, parts)) << Reader().ReadErrorText;
    EXPECT_EQ(win_->Controls.Frec, frec) << "the rate stays without rmReadPrm";
    EXPECT_EQ(unit_->State.ModeMet, TSignalMode::Osc) << "the mode follows the file all the same";
    EXPECT_EQ(rulerApplies_, 0);
    EXPECT_EQ(rulerResets_, 1) << "the ruler is reset and stays so";
    EXPECT_EQ(catalogueSets_, 0) << "no sensor merged without rmChOptions";
    EXPECT_EQ(win_->Controls.Ch[0].Sensor, DefaultSensor()) << "an unknown ID gives no sensor";
}

// Moves the block of tag `what` to just before the first block of tag `before`.
RawFile MoveBefore(RawFile f, std::int16_t what, std::int16_t before) {
    // Both tags must be in the file: the index found is used without a check. The block is copied
    // before the erase, which would destroy it.
    const int i = test::FindBlock(f, what);
    test::RawBlock b = f.Blocks[static_cast<std::size_t>(i)];
    f.Blocks.erase(f.Blocks.begin() + i);
    // The target is looked up again because the erase may have shifted it. With 129 at index 4 and
    // the moved block taken from index 2, 129 is at 3 by now.
    f.Blocks.insert(f.Blocks.begin() + test::FindBlock(f, before), b);
    return f;
}

TEST_F(OscFileReader, RulerBlocksCountOnlyInTheirOrder) {
    const RawFile record = SplitBlocks(LoadGolden("record.golden"));
    struct Case {
        const char* name;
        RawFile file;
        const char* parts;  // table box, boxes, autotune: letter when applied
    };
    // The inner call puts 130 before 129 and the outer one puts 132 between them, giving 130, 132,
    // 129. Both now come before the ruler they belong to and are dropped, while the boxes still
    // count.
    RawFile early = MoveBefore(MoveBefore(record, 130, 129), 132, 129);
    const std::vector<Case> cases = {
        {"in order", record, "TBA"},
        {"table box and autotune before the ruler", early, "-B-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window and one set of counters, so the count starts again for each
        // file.
        rulerApplies_ = 0;
        ASSERT_TRUE(Read(Put("r.vx4", JoinBlocks(c.file)))) << Reader().ReadErrorText;
        EXPECT_EQ(rulerApplies_, 1);
        EXPECT_EQ(rulerParts_, c.parts);
    }

    // An earlier generation's ruler block (128) after a 129 is ignored, before it the 129
    // wins as well.
    RawFile earlier = SplitBlocks(LoadGolden("earlier_record.golden"));
    // Remembered as an index into the unchanged file; each round below inserts into a fresh copy,
    // so it stays right for both.
    const int at128 = test::FindBlock(earlier, 128);
    ASSERT_GE(at128, 0);
    test::RawBlock r129 = record.Blocks[static_cast<std::size_t>(test::FindBlock(record, 129))];
    // The two changed bytes make this ruler differ from the one in the 128 block, so the
    // comparison tells which of them won.
    r129.Payload[0] = 1;     // Visible
    r129.Payload[9] = 0x42;  // a start position byte to recognise
    TRulerRecord want;
    {
        std::int32_t v = 0, p = 0;
        // The expected record comes from the program's own decoder; the two further outputs are
        // not needed here.
        DecodeRulerRecord(r129.Payload.data(), want, v, p);
    }
    for (bool after : {true, false}) {
        SCOPED_TRACE(after ? "128 after 129" : "128 before 129");
        RawFile f = earlier;
        // Inserting at the index of 128 puts 129 in front of it, and one further puts 129 behind
        // it. The flag tells where 128 stands, so true adds 0.
        f.Blocks.insert(f.Blocks.begin() + at128 + (after ? 0 : 1), r129);
        // Emptied so that the ruler of the first round cannot satisfy the second.
        ruler_.reset();
        ASSERT_TRUE(Read(Put("old.vx", JoinBlocks(f)))) << Reader().ReadErrorText;
        ASSERT_TRUE(ruler_.has_value());
        EXPECT_EQ(*ruler_, want);
    }
}

TEST_F(OscFileReader, WindowBlocksReachOnlyWindowsThatRestore) {
    // The table points into this array and the reader's hook points at the table, so both have to
    // exist for as long as the hook is set.
    std::array<TWindowPending, kWindowSlots> pending{};
    TWindowFileTable table{};
    int applied = 0;
    for (std::size_t i = 0; i < kWindowSlots; ++i) {
        table[i].Pending = &pending[i];
        table[i].Exists = [] { return true; };
        table[i].Apply = [&applied] { ++applied; };
        // The secondary window restores, the efficacy window does not.
        table[i].RestoreOpt = [i] { return i != static_cast<std::size_t>(TWindowSlot::Efficacy); };
    }
    Reader().Hooks.Windows = &table;
    ASSERT_TRUE(Read(Put("record.vx4", LoadGolden("record.golden"))));
    EXPECT_TRUE(pending[static_cast<std::size_t>(TWindowSlot::Secondary)].Flag);
    // This window exists like the others; only its restore option is off, and that alone keeps the
    // block from it.
    EXPECT_FALSE(pending[static_cast<std::size_t>(TWindowSlot::Efficacy)].Flag);
    EXPECT_EQ(applied, 4);
    // The window outlives this test body, so the pointer to the local table is taken away before
    // the table goes.
    Reader().Hooks.Windows = nullptr;
}

TSensorData FileSensor() {
    // Describes the sensor of record.golden, as far as the tests compare them: the name, the ID
    // and the output maximum of 100. Each call gives a new object that a test may alter to create
    // a clash or a near match.
    TSensorData s;
    s.Name = "Pressure";
    s.ID = kFileSensorID;
    s.Category = 4;
    s.Conversion = 1;
    s.MinIn = 0;
    s.MaxIn = 5;
    s.MinOut = 0;
    s.MaxOut = 100;
    s.Prefix = 5;
    s.Unit = "bar";
    s.Powering = 1;
    s.XShift = 0.5;
    return s;
}

TCategorys CatalogueWith(TSensorData s) {
    TCategoryData c;
    c.Name = "Engine";
    // The same number as the Category of FileSensor, so the sensor lies in the category it names.
    c.ID = 4;
    TSensorData first;
    first.Name = "Other";
    first.ID = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
    // The unrelated sensor comes first, which puts the given one at index 1. A copy inserted right
    // behind it is then told apart from one placed at the front.
    c.Sensors = {first, std::move(s)};
    return {c};
}

TEST_F(OscFileReader, SensorConflictGoesToTempOrToACopy) {
    const std::string path = Put("record.vx4", LoadGolden("record.golden"));
    TSensorData clash = FileSensor();
    clash.Name = "Known";
    // The file says 100 where the catalogue says 250. Using the catalogue's entry would scale the
    // file's signal wrongly, and overwriting it would change a sensor the user already has.
    clash.MaxOut = 250;  // same ID, another conversion
    for (bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "RenameIdOpt on" : "RenameIdOpt off");
        // Set again in each round, because the read before it has added a sensor.
        catalogue_ = CatalogueWith(clash);
        renameIdOpt_ = rename;
        ASSERT_TRUE(Read(path)) << Reader().ReadErrorText;
        const TSensorData& used = win_->Controls.Ch[0].Sensor;
        // The old ID still belongs to the catalogue's own sensor, so the file's version has to get
        // another one.
        EXPECT_NE(used.ID, kFileSensorID);
        EXPECT_EQ(used.MaxOut, 100) << "the channel converts as the file says";
        if (rename) {
            // With the option on no category is added: the copy joins its original and is told
            // apart by the underscore.
            ASSERT_EQ(catalogue_.size(), 1u);
            ASSERT_EQ(catalogue_[0].Sensors.size(), 3u);
            EXPECT_EQ(catalogue_[0].Sensors[1].Name, "Known");
            EXPECT_EQ(catalogue_[0].Sensors[2].Name, "Known_") << "right after its original";
            EXPECT_EQ(catalogue_[0].Sensors[2].ID, used.ID);
        } else {
            // With the option off the catalogue's own category is left alone and the file's sensor
            // goes into a second one that is not visible.
            ASSERT_EQ(catalogue_.size(), 2u);
            EXPECT_EQ(catalogue_[1].Name, "Temp");
            EXPECT_EQ(catalogue_[1].ID, kTempCategoryID);
            EXPECT_EQ(catalogue_[1].Visible, 0);
            ASSERT_EQ(catalogue_[1].Sensors.size(), 1u);
            EXPECT_EQ(catalogue_[1].Sensors[0].ID, used.ID);
            EXPECT_EQ(used.ID.size(), 32u);
        }
    }
}

TEST(FileSensorMerge, KnownAlikeOrElsewhereLeavesTheCatalogue) {
    const std::vector<TSensorData> file = {FileSensor()};
    struct Case {
        const char* name;
        TCategorys catalogue;
        std::string id;  // the record's ID afterwards
    };
    TSensorData alike = FileSensor();
    // Only the ID and the name differ. The channel is expected to take over the catalogue's ID
    // instead of bringing in a second sensor with the same conversion.
    alike.ID = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    alike.Name = "Same conversion";
    TSensorData limiting = FileSensor();
    limiting.Conversion = 0;
    limiting.MaxOut = 1;  // outputs do not count for a limiting sensor
    std::vector<TSensorData> limitingFile = {limiting};
    // The output maximum is 7 in the file and 1 in the catalogue, which would be a clash for a
    // sensor with Conversion 1.
    limitingFile[0].MaxOut = 7;
    const std::vector<Case> cases = {
        {"same ID, same conversion", CatalogueWith(FileSensor()), kFileSensorID},
        {"another ID converts alike", CatalogueWith(alike), alike.ID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The merge works on a copy, so the case's own catalogue remains to compare with.
        TCategorys cat = c.catalogue;
        std::string id = kFileSensorID;
        // The ID goes in as the file's and may come out changed. The result tells whether the
        // catalogue was altered, so false goes with an equal catalogue here.
        EXPECT_FALSE(MergeFileSensor(id, file, cat, false));
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(cat, c.catalogue);
    }
    TCategorys cat = CatalogueWith(limiting);
    std::string id = kFileSensorID;
    // Run apart from the table because it needs a file list of its own.
    EXPECT_FALSE(MergeFileSensor(id, limitingFile, cat, false));
    EXPECT_EQ(id, kFileSensorID);

    // Unknown: into "Temp" under its own ID; the empty ID or no file list: nothing.
    cat = {};
    // The rename option is on, yet the sensor goes to "Temp" under its old ID: nothing in the
    // empty catalogue clashes with it, so there is no original to put a copy beside.
    EXPECT_TRUE(MergeFileSensor(id, file, cat, true));
    EXPECT_EQ(id, kFileSensorID);
    ASSERT_EQ(cat.size(), 1u);
    EXPECT_EQ(cat[0].Sensors[0].Category, kTempCategoryID);
    std::string none;
    EXPECT_FALSE(MergeFileSensor(none, file, cat, false));
    EXPECT_FALSE(MergeFileSensor(id, {}, cat, false));
}

template <typename T>
void Poke(std::vector<std::uint8_t>& bytes, std::size_t at, T value) {
    // The type of the value decides how many bytes are written, 8 for a double and 4 for an int32,
    // which is why callers spell the type out. Copying bytes also works at odd offsets such as
    // 1035. The caller has to see to it that the value fits into the buffer.
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

TEST_F(OscFileReader, FramesAndRecorderFilesStayTheSampleSource) {
    // Frame 2 gets the record's header, cut to its one packet.
    const RawFile record = SplitBlocks(LoadGolden("record.golden"));
    // Refers into the record's blocks, so record must stay unchanged while the header is in use.
    const std::vector<std::uint8_t>& header =
        record.Blocks[static_cast<std::size_t>(test::FindBlock(record, tag::FrameHeader))].Payload;
    std::uint32_t samples = 0;
    std::memcpy(&samples, header.data() + adcprm::Samples, 4);
    RawFile raw = SplitBlocks(LoadGolden("frames.golden"));
    std::vector<std::uint8_t>& frames2 =
        raw.Blocks[static_cast<std::size_t>(test::FindBlock(raw, tag::Frames))].Payload;
    // Overwrites the header of frame 2 in place, from byte 1035 of the payload on. The block keeps
    // its length, so the blocks after it do not move.
    std::copy(header.begin(), header.end(), frames2.begin() + 1035);
    // The sample count and the packet count are changed together, as one packet carries half of
    // the samples. The series is expected to show exactly this half further down.
    Poke(frames2, 1035 + adcprm::Samples, samples / 2);
    Poke(frames2, 1035 + adcprm::Packets, std::int32_t{1});
    const std::string frames = Put("frames.vx4", JoinBlocks(raw));
    ASSERT_TRUE(Read(frames)) << Reader().ReadErrorText;
    const TOscState& st = unit_->State;
    EXPECT_EQ(st.CurSignalMode, TSignalMode::Frames);
    EXPECT_EQ(Probe(*win_).cscbMain->FrameCount(), 2);
    EXPECT_EQ(Probe(*win_).cscbMain->FrameCurrent(), 2) << "the stored current frame";
    EXPECT_EQ(st.AdcPrmFrame.Header.ChannelsOn, 1) << "frame 2's own header was read";
    // Unlike a record, which is loaded and closed, this file stays open, so the descriptor is
    // valid and the state keeps the file's name.
    EXPECT_GE(st.AdcPrmFrame.Place.File, 0);
    EXPECT_EQ(st.DataFileName, frames);
    EXPECT_EQ(st.ModeMet, TSignalMode::Frames);

    EXPECT_EQ(Probe(*win_).srCh[0]->Count(), static_cast<int>(samples / 2));

    // The recorder's view: a quarter in, half of [0, 60] s.
    raw = SplitBlocks(LoadGolden("recorder.golden"));
    // Two neighbouring doubles of 8 bytes each in the first block: the start of the view at 24 and
    // its width at 32, both as fractions of the whole time.
    Poke(raw.Blocks[0].Payload, 24, 0.25);
    Poke(raw.Blocks[0].Payload, 32, 0.5);
    const std::string rec = Put("recorder.vx4", JoinBlocks(raw));
    ASSERT_TRUE(Read(rec)) << Reader().ReadErrorText;
    const TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
    EXPECT_DOUBLE_EQ(bar.DataMin, 0);
    EXPECT_DOUBLE_EQ(bar.DataMax, 60);
    // The start is 0.25 * 60 = 15 s and the end is 15 + 0.5 * 60 = 45 s.
    EXPECT_NEAR(bar.ViewMin, 15, 1e-9);
    EXPECT_NEAR(bar.ViewMax, 45, 1e-9);
    EXPECT_EQ(st.CurSignalMode, TSignalMode::Recorder);
    EXPECT_GE(st.AdcPrmFrame.Place.File, 0);
    // The samples follow other blocks, so they cannot begin at the start of the file.
    EXPECT_GT(st.AdcPrmFrame.Place.FileOffset, 0);
    EXPECT_EQ(st.AdcPrmFrame.Place.Memory, nullptr) << "the samples stay in the file";
    EXPECT_EQ(st.DataFileName, rec);
}

TEST_F(OscFileReader, FailedFilesChangeNothing) {
    const std::vector<std::uint8_t> good = LoadGolden("record.golden");
    const std::string goodPath = Put("good.vx4", good);
    // One good file comes first, so that there is a signal, a catalogue and settings which a
    // failing read could damage.
    ASSERT_TRUE(Read(goodPath));
    const RawFile raw = SplitBlocks(good);

    RawFile viewsOnly = raw;
    // Ends at a block boundary, so each block left is intact and only the samples are missing.
    viewsOnly.Blocks.resize(2);
    RawFile longTag = raw;
    // Only the stated length grows, not the payload, so the block claims bytes that the file does
    // not have.
    longTag.Blocks[3].Length += 100000;
    RawFile negativeTag = raw;
    negativeTag.Blocks[2].Length = -8;
    RawFile shortTag = raw;  // the sensor block says less than one entry
    shortTag.Blocks[2].Length = 100;
    // Payload and length shrink together, so the following blocks are still found and the size of
    // the sensor entry is the only thing wrong.
    shortTag.Blocks[2].Payload.resize(100);
    RawFile noView = raw;
    noView.Blocks[0].Tag = 7;
    std::vector<std::uint8_t> truncated = good;
    // The last 300 bytes belong to the samples, so everything before them still reads well.
    truncated.resize(good.size() - 300);
    // A file that reads but does not hold is damaged: in the samples the registration's
    // data, elsewhere the file; "busy" is for a file that could not be read at all.
    const std::string damagedText = UnsupportedText("%");
    // The percent sign stands in for the file name, and cutting there leaves the words before the
    // name, which are the same for every damaged file.
    const std::string damaged = damagedText.substr(0, damagedText.find('%'));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string text;  // the start of the error text
    };
    const std::vector<Case> cases = {
        {"ends after the channel views", JoinBlocks(viewsOnly), kNoRegistrationDataText},
        {"truncated in the samples", truncated, kNoRegistrationDataText},
        {"a length past the end", JoinBlocks(longTag), damaged},
        {"a negative length", JoinBlocks(negativeTag), damaged},
        {"a block shorter than its record", JoinBlocks(shortTag), damaged},
        {"no view block", JoinBlocks(noView), "Неподдерживаемый формат"},
        {"empty", {}, "Неподдерживаемый формат"},
    };
    const TOscState& st = unit_->State;
    // A copy, whereas st refers to the live state, so the two can be compared after each failure.
    const TAdcPrm header = st.AdcPrmFrame.Header;
    const int count = Probe(*win_).srCh[0]->Count();
    const TCategorys catalogue = catalogue_;
    const int resets = rulerResets_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The good file would set this caption to "Ch A", so finding "kept" shows that no channel
        // view was applied before the failure.
        win_->Controls.Ch[0].Caption = "kept";
        codes_.clear();
        EXPECT_FALSE(Read(Put("bad.vx4", c.bytes)));
        EXPECT_TRUE(Reader().ReadFailed);
        // A search from position 0 that yields 0 means that the text starts with the expected
        // words; what follows them may differ.
        EXPECT_EQ(Reader().ReadErrorText.rfind(c.text, 0), 0u) << Reader().ReadErrorText;
        EXPECT_EQ(st.CurSignalMode, TSignalMode::Osc);
        // Comparing the bytes covers the whole header without naming its fields.
        EXPECT_EQ(std::memcmp(&st.AdcPrmFrame.Header, &header, sizeof header), 0);
        EXPECT_EQ(Probe(*win_).srCh[0]->Count(), count);
        EXPECT_EQ(win_->Controls.Ch[0].Caption, "kept");
        EXPECT_EQ(catalogue_, catalogue);
        EXPECT_EQ(rulerResets_, resets);
        // A failed read stays silent: listeners must not be told of a file that was never applied.
        EXPECT_TRUE(codes_.empty());
    }
    // A file that cannot be opened has its own message, different from those for damaged contents.
    EXPECT_FALSE(Read(files_ / "missing.vx4"));
    EXPECT_EQ(Reader().ReadErrorText.rfind("Не удалось открыть выбранный файл", 0), 0u);
}

// Each failed read leaves a line in the log with the file and the cause, as the box
// "Ошибка чтения" alone tells nothing afterwards.
TEST_F(OscFileReader, EachFailedReadIsLoggedWithTheFileAndTheCause) {
    // Declared before the log, so the folder is removed only after the log has gone.
    test::TempDir logDir;
    test::ScopedProgramLog programLog(logDir.path());
    ASSERT_TRUE(programLog.Open());
    std::vector<std::uint8_t> truncated = LoadGolden("record.golden");
    truncated.resize(truncated.size() - 300);
    // A folder with a data file's name: the path exists, so the cause must differ from that of a
    // missing file.
    std::filesystem::create_directory(files_ / "folder.vx4");
    // Failures to open are checked with the system's reason at the end; for failures while reading
    // only the verb and the path are fixed.
    const struct {
        std::string path;
        std::string line;  // what the log line says after "ERROR file: "
    } cases[] = {
        {files_ / "missing.vx4", "open " + (files_ / "missing.vx4") + ": No such file"},
        {files_ / "folder.vx4", "open " + (files_ / "folder.vx4") + ": Is a directory"},
        {Put("empty.vx4", {}), "read " + (files_ / "empty.vx4") + ": "},
        {Put("short.vx4", truncated), "read " + (files_ / "short.vx4") + ": "},
    };
    for (const auto& c : cases) EXPECT_FALSE(Read(c.path)) << c.path;
    // Closed before it is read back, so that the lines written so far are in the file.
    CloseProgramLog();
    std::ifstream in(logDir / kLogFileName);
    std::stringstream log;
    log << in.rdbuf();
    for (const auto& c : cases)
        EXPECT_NE(log.str().find("ERROR file: " + c.line), std::string::npos) << c.line << "\n"
                                                                              << log.str();
}

TEST_F(OscFileReader, OpenReadsInTheBackgroundAndReportsToTheMainWindow) {
    TOscFileOpen& open = win_->FileOpen();
    std::vector<std::string> captions, recent, errors, removed;
    open.Hooks.SetCaption = [&](const std::string& t) { captions.push_back(t); };
    open.Hooks.AddRecentFile = [&](const std::string& p) { recent.push_back(p); };
    open.Hooks.DeleteRecentFile = [&](const std::string& p) { removed.push_back(p); };
    open.Hooks.ErrorBox = [&](const std::string& caption, const std::string& text) {
        errors.push_back(caption + "|" + text);
    };
    int done = 0;
    bool shown = false;
    // The counter, not the flag, tells the two opens apart: the waits look for 1 and then 2, while
    // shown holds the latest outcome.
    open.OnOpened = [&](bool ok) {
        ++done;
        shown = ok;
    };
    const std::string good = Put("good.vx4", LoadGolden("record.golden"));
    open.Hooks.ChooseFile = [&](const QString& filter) {
        EXPECT_TRUE(filter.contains("*.vx4") && filter.contains("*.dat"));
        return good;
    };
    // Takes the whole path of the button, including the choice of a file, which the hook answers
    // without a dialog.
    win_->btOpenClick();
    // The wait keeps the event loop running, which lets the background read hand its result to the
    // main thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, 10000));
    EXPECT_TRUE(shown);
    // The caption gets the bare file name, while the recent list gets the full path.
    EXPECT_EQ(captions, std::vector<std::string>{"good.vx4"});
    EXPECT_EQ(recent, std::vector<std::string>{good});

    std::vector<std::uint8_t> bytes = LoadGolden("record.golden");
    // Half of the file is cut off, so it opens but cannot be read to the end.
    bytes.resize(bytes.size() / 2);
    const std::string bad = Put("bad.vx4", bytes);
    win_->OpenDataFile(bad, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 10000));
    EXPECT_FALSE(shown);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Ошибка чтения|", 0), 0u);
    // A file that fails is taken off the recent list, by the same full path under which it was
    // opened.
    EXPECT_EQ(removed, std::vector<std::string>{bad});
    EXPECT_EQ(unit_->State.CurSignalMode, TSignalMode::Osc) << "the record opened first stays";
}

}  // namespace
}  // namespace vx
