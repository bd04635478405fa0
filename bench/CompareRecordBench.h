// An intake-vacuum recorder record of channel 1 with the synchronisation bytes, packed as
// the oscilloscope keeps it, and the snapshot the comparison window reads of it: what the
// comparison benchmarks run on. The generated signal is dropped after packing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "analyses/common/OscSnapshot.h"
#include "sim/CompareRecord.h"

namespace vx::bench {

struct TCompareRecord {
    TSimRecord Record;
    TOscSnapshot Snap;
};

inline std::unique_ptr<TCompareRecord> PackCompareIntake(const CmpEngine& e, const IntakeVacuum& v,
                                                         double rate, double seconds) {
    auto p = std::make_unique<TCompareRecord>();
    TAdcPrm h = CmpRecordHeader(0, rate);
    {
        const CmpSimRecord sim = MakeCmpIntake(e, v, h.Rate, seconds);
        std::string error;
        if (!PackCmpRecord(sim.Signal, sim.Sync, 0, 1000, h, p->Record, error)) {
            std::fprintf(stderr, "record: %s\n", error.c_str());
            std::exit(1);
        }
    }
    TOscSnapshot& s = p->Snap;
    s.Header = h;
    s.Source = p->Record.Source();
    s.SignalMode = TSignalMode::Recorder;
    s.DataMax = h.Samples / h.Rate;
    s.ViewMax = s.DataMax;
    s.ChannelOn[0] = true;
    s.SyncOn = true;
    s.Captions = {"Канал 1", "Канал 2", "Канал 3", "Канал 4", "Канал 5",
                  "Канал 6", "Канал 7", "Канал 8", "Синхр."};
    return p;
}

}  // namespace vx::bench
