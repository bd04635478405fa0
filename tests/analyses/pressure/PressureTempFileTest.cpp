// Results of a record in the oscilloscope's temporary file read their cycles' stretches
// again from it when shown. A later import or registration makes that file anew: the old
// results must still show their own record, bit for bit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>

#include "analyses/cylinder/pressure/CpxView.h"
#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "analyses/cylinder/pressure/engine/CpxRound.h"
#include "core/samples/Clbr.h"
#include "sim/EngineKinds.h"
#include "sim/EngineSource.h"
#include "sim/Packer.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"
#include "tests/analyses/pressure/PressureRecordSetup.h"
#include "tests/oscilloscope/ForeignFileBytes.h"
#include "tests/oscilloscope/OscFileFixture.h"
#include "tests/sim/RegFixture.h"

namespace vx {
namespace {

// The simulator's engine (pressure, intake pulsation, crank with its wheel) written at path
// as a recorder registration leaves its temporary file, and the snapshot reading it there.
struct TTempRecord {
    TOscSnapshot Snap;
    TCpxSettings Set;
    int Fd = -1;

    TTempRecord(const std::string& path, double rate, double seconds) {
        EngineSource engine;
        engine.Profile = EngineProfile::Cycle;
        const TAdcPrm h = test::PressureEngineHeader(engine, rate, seconds);
        Fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(Fd, 0);
        EXPECT_TRUE(WriteRecorderStream(Fd, 0, h, MakeEngineSource(engine, h.Rate, h.SyncRate)));
        TAdcPlace place;
        place.File = Fd;
        test::ReadAsPressure(OwnSource(h, place), true, Snap, Set);
        Set.KeepGrid = false;
    }
    ~TTempRecord() { LetGo(); }
    // The oscilloscope closes its descriptor (a new signal comes).
    void LetGo() {
        if (Fd >= 0) ::close(Fd);
        Fd = -1;
    }
};

// What the window shows and exports of some cycles: their stretches of the grid and the
// three curves drawn of them, every double as its bits.
std::vector<std::uint64_t> ShownBits(const TCpxResults& res) {
    std::vector<std::uint64_t> bits;
    const auto put = [&bits](double v) {
        std::uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        bits.push_back(b);
    };
    for (int k : {0, res.CycleCount / 2, res.CycleCount - 1}) {
        const TCpxCycle& cy = res.Cycles[static_cast<std::size_t>(k)];
        const std::int64_t at = RoundHalfEven(cy.Angle + 450);
        std::vector<double> stretch;
        std::int64_t first = 0;
        if (!CpxGridRange(res, at - 450, at + 809, stretch, first)) {
            ADD_FAILURE() << "cycle " << k << " not read";
            return {};
        }
        for (double v : stretch) put(v);
        TCpxCycleView view;
        if (!BuildCycleView(res, k, 0xFFFFFF, view)) {
            ADD_FAILURE() << "cycle " << k << " not drawn";
            return {};
        }
        for (const auto* y : {&view.Pressure.Y, &view.Gas.Y, &view.Polar.Y})
            for (double v : *y) put(v);
    }
    return bits;
}

struct TComputed {
    TCpxRun Run;
    TCpxResults Res;
    TResultList List;
    std::vector<std::uint64_t> Shown;
};

// Results on the record, the oscilloscope then letting go of its descriptor.
void Compute(TTempRecord& record, TComputed& out) {
    ASSERT_TRUE(CpxCalc(record.Snap, record.Set, out.Res, out.List, out.Run));
    ASSERT_TRUE(out.Res.Grid.empty());
    ASSERT_TRUE(out.Res.GridSource) << "the stretches are read again from the file";
    ASSERT_GT(out.Res.CycleCount, 10);
    out.Shown = ShownBits(out.Res);
    ASSERT_FALSE(out.Shown.empty());
    record.LetGo();
}

class PressureTempFileImport : public test::OscFileFixture {};

TEST_F(PressureTempFileImport, AnImportedRecordLeavesEarlierResultsTheirOwnRecord) {
    const std::string temp = unit_->State.TempFileName;
    TTempRecord a(temp, 100000, 4);
    TComputed was;
    ASSERT_NO_FATAL_FAILURE(Compute(a, was));
    const std::string before = test::TempDir::ReadBytes(temp);

    // Another instrument's recorder record goes through the same temporary file.
    test::ForeignFile f;
    f.recorder = true;
    f.ch1 = std::vector<double>(4000, 0.0);
    for (std::size_t i = 0; i < f.ch1->size(); ++i) (*f.ch1)[i] = static_cast<double>(i % 90);
    ASSERT_TRUE(Read(Put("другой.dat", f.Bytes()))) << Reader().ReadErrorText;
    ASSERT_EQ(unit_->State.CurSignalMode, TSignalMode::Recorder);
    ASSERT_NE(test::TempDir::ReadBytes(temp), before) << "the import wrote the file";

    EXPECT_EQ(ShownBits(was.Res), was.Shown);
}

class PressureTempFileRegistration : public test::RegistrationLink {};

TEST_F(PressureTempFileRegistration, ANewRecordingLeavesEarlierResultsTheirOwnRecord) {
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    const std::string temp = files_ / "TempData.tmp";
    TTempRecord a(temp, 100000, 4);
    TComputed was;
    ASSERT_NO_FATAL_FAILURE(Compute(a, was));
    const std::string before = test::TempDir::ReadBytes(temp);

    test::FakeOsc& osc = *osc_;
    osc.header = test::CodeHeader({0, 3}, 1e5);
    osc.header.Recorder = 1;
    osc.header.RecordLength = 1000000;
    osc.stopAtPackets = 100;
    ASSERT_EQ(osc.Start(temp), 0);
    ASSERT_TRUE(osc.WaitEnd());
    EXPECT_EQ(reg_->Error(), 0);
    ASSERT_NE(test::TempDir::ReadBytes(temp), before) << "the registration wrote the file";

    EXPECT_EQ(ShownBits(was.Res), was.Shown);
}

}  // namespace
}  // namespace vx
