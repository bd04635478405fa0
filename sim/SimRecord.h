// A recorder record as the simulated unit's registration leaves it: the stream's packets
// in an anonymous file (in memory, or in a folder the benchmarks name), read through a
// signal source like the registration's temporary file. For the analyses' tests, tool and
// benchmarks, which feed engines from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "core/samples/Clbr.h"
#include "core/samples/SignalSource.h"
#include "sim/Packer.h"

namespace vx {

struct SimUnitConfig;

class TSimRecord {
public:
    TSimRecord() = default;
    ~TSimRecord();
    TSimRecord(const TSimRecord&) = delete;
    TSimRecord& operator=(const TSimRecord&) = delete;

    // Where the next Pack keeps the record: empty (the default) for an anonymous file in
    // memory; otherwise a file without a name in this folder, so that reading the record
    // goes through the folder's file system as reading the registration's temporary file
    // in the program folder does (a file in memory is read a page at a time, several times
    // slower than a disk's cached file).
    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    // Packs h.Packets payloads from the packet of h.FirstSample on (see SetRecord). False
    // with the reason; a record packed before is dropped either way.
    bool Pack(const TAdcPrm& h, const TPackSource& src, std::string& error);
    bool Ok() const { return fd_ >= 0; }
    // The record as a source of this generation; valid while this object lives.
    TSignalSource Source() const;

private:
    int fd_ = -1;
    TAdcPrm header_;
    std::string folder_;
};

// The header the registration builds from the unit's calibration with every range knob at
// rangeVolts: the channels and clock of MakeAdcPrm, and per channel the gain and offset of
// the smallest input range holding rangeVolts. Rate 0 when the unit cannot run at rate.
TAdcPrm UnitAdcPrm(std::span<const int> channels, double rate, const TClbrData& clbr,
                   double rangeVolts);

// The record of a simulated unit's engine (unit.Engine) over `seconds` at `rate`: the
// channels that carry a --signal, the synchronisation channel with the first-cylinder
// mark, the header of the unit's calibration (its memory, nominal when it holds none) at
// the oscilloscope's default 1 V range, and round(rate x seconds) samples at the rate the
// unit's clock gives. False with a one-line reason.
bool MakeEngineRecord(const SimUnitConfig& unit, double rate, double seconds, TSimRecord& out,
                      std::string& error);

}  // namespace vx
