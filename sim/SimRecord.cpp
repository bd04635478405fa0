#include "sim/SimRecord.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/link/DevCmd.h"
#include "sim/EngineKinds.h"
#include "sim/EngineSource.h"
#include "sim/UnitSim.h"

namespace vx {

namespace {

// A record is packed whole before it is read; beyond this it is a typing error.
constexpr std::int64_t kMaxRecordBytes = std::int64_t{1} << 30;

}  // namespace

TSimRecord::~TSimRecord() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// A file without a name in `folder`, gone when closed: O_TMPFILE where the file system has
// it, else a unique name unlinked at once. -1 with errno set when neither can be made.
int OpenUnnamedFile(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
    std::string name = folder + "/vextor4-record-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

}  // namespace

bool TSimRecord::Pack(const TAdcPrm& h, const TPackSource& src, std::string& error) {
    if (fd_ >= 0) ::close(fd_);
    header_ = h;
    fd_ =
        folder_.empty() ? ::memfd_create("vextor4-record", MFD_CLOEXEC) : OpenUnnamedFile(folder_);
    if (fd_ < 0) {
        error = (folder_.empty() ? std::string("no file in memory for the record: ")
                                 : "no file in " + folder_ + " for the record: ") +
                std::strerror(errno);
        return false;
    }
    if (!WriteRecorderStream(fd_, 0, h, src)) {
        error = std::string("the record could not be written: ") + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

TSignalSource TSimRecord::Source() const {
    TAdcPlace place;
    place.File = fd_;
    return OwnSource(header_, place);
}

namespace {

// A channel's range code with the calibration's line of that range.
void SetChannelRange(TAdcPrm& h, int ch, const TClbrData& clbr, double rangeVolts) {
    std::uint8_t index = 0;
    h.SetRangeCode(ch, GetRangeCode(index, rangeVolts));
    h.Gain[static_cast<std::size_t>(ch)] = clbr.Gain[index][static_cast<std::size_t>(ch)];
    h.Offset[static_cast<std::size_t>(ch)] = clbr.Offset[index][static_cast<std::size_t>(ch)];
}

}  // namespace

TAdcPrm UnitAdcPrm(std::span<const int> channels, double rate, const TClbrData& clbr,
                   double rangeVolts) {
    TAdcPrm h = MakeAdcPrm(channels, rate);
    for (int ch = 0; ch < kAllChannels; ++ch) SetChannelRange(h, ch, clbr, rangeVolts);
    return h;
}

bool MakeEngineRecord(const SimUnitConfig& unit, double rate, double seconds, TSimRecord& out,
                      std::string& error) {
    std::vector<int> channels;
    for (int ch = 0; ch < kAnalogChannels; ++ch)
        if (!unit.Engine.Channels[static_cast<std::size_t>(ch)].empty()) channels.push_back(ch);
    if (channels.empty()) {
        error = "no channel carries a signal: give --signal CH=KIND";
        return false;
    }
    if (!std::isfinite(seconds) || seconds <= 0) {
        error = "the record lasts more than 0 s";
        return false;
    }
    const std::vector<std::uint8_t> memory =
        unit.Memory.empty() ? DefaultUnitMemory(1) : unit.Memory;
    TClbrData clbr;
    AcceptClbrBlock(memory, true, clbr, "01.01.2024");
    // The oscilloscope's range knobs stand at 1 V until someone turns them; a kind read in
    // another range has its knob turned there.
    TAdcPrm h = UnitAdcPrm(channels, rate, clbr, 1.0);
    for (const int ch : channels) {
        const EngineKind* kind = FindEngineKind(unit.Engine.Channels[static_cast<std::size_t>(ch)]);
        if (kind != nullptr && kind->RangeVolts != 1.0)
            SetChannelRange(h, ch, clbr, kind->RangeVolts);
    }
    if (!std::isfinite(rate) || !(h.Rate > 0)) {
        char text[96];
        std::snprintf(text, sizeof text, "the unit cannot scan %zu channels at %g Hz",
                      channels.size(), rate);
        error = text;
        return false;
    }
    const double samples = std::round(h.Rate * seconds);
    const int n = std::max<int>(h.ScanCount, 1);
    const std::int64_t payload = kPacketSampleBytes + h.SyncBytes;
    if (samples < 1 || samples * n / kPacketSamples * payload > double(kMaxRecordBytes)) {
        error = "the record would hold no sample or more than 1 GiB";
        return false;
    }
    const auto total = static_cast<std::int64_t>(samples);
    SetRecord(h, 0, LastPacketOfScans(n, total) + 1);
    // The last packet holds a part of a scan more; the header counts the samples asked for.
    h.Samples = static_cast<std::uint32_t>(total);
    return out.Pack(h, MakeEngineSource(unit.Engine, h.Rate, h.SyncRate), error);
}

}  // namespace vx
