/*
 * Switches the registration mode and loads single frames from a frames file into the state's held
 * signal. ShowFrame finds the frame's extent from the table of frame ends, drops the previous
 * packets, then reads and checks the header in the layout that FileOrigin selects. Packets are
 * read only when the header's size fits the extent exactly.
 */
#include "oscilloscope/signal/FrameBrowse.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <vector>

#include "oscilloscope/datafile/DataFile.h"
#include "oscilloscope/datafile/EarlierBlocks.h"
#include "platform/ByteRecord.h"

namespace vx {
namespace {

// Reading by position leaves the descriptor's own offset alone, so others using it are not
// disturbed. Reaching the end of the file early is a failure.
bool ReadAt(int fd, std::int64_t pos, std::uint8_t* out, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(pos));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        pos += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Counts and indices that unpacking relies on.
bool EarlierHeaderUsable(const TAdcPrm& h) {
    // The count is checked first because it bounds the walk through ScanList.
    if (h.ChannelsOn > kAnalogChannels) return false;
    for (std::size_t i = 0; i < h.ChannelsOn; ++i)
        if (h.ScanList[i] >= kAnalogChannels) return false;
    return std::isfinite(h.Rate) && h.Rate > 0;
}

}  // namespace

TMetModeResult ChangeMetMode(TOscState& state, TOscControls& controls, TSignalMode mode,
                             const std::function<void()>& changeControlPrm) {
    // Set before the callback, so the controls are rebuilt for the new mode; None falls back to
    // Osc.
    state.ModeMet = mode == TSignalMode::None ? TSignalMode::Osc : mode;
    if (changeControlPrm && !state.UpdatingControls) changeControlPrm();
    TMetModeResult r;
    // The buttons are read after the callback, which may have changed them. With RunSingle down
    // and a switch to Frames, Run takes over and the registration is told to end.
    if ((controls.Run || controls.RunSingle) && state.ModeMet != TSignalMode::Osc) {
        controls.RunSingle = false;
        controls.Run = true;
        r.EndRegistration = true;
    }
    return r;
}

TFrameShow ShowFrame(TOscState& st, int n) {
    if (st.CurSignalMode != TSignalMode::Frames || n < 1 ||
        static_cast<std::size_t>(n) > st.FrameEnds.size())
        return TFrameShow::Ignored;

    THeldSignal& frame = st.AdcPrmFrame;
    // File and base are kept aside so that both fail and the success path can put them back,
    // whatever the release leaves in Place.
    const int file = frame.Place.File;
    const std::int64_t base = frame.Place.FileOffset;
    frame.ReleaseMemory();
    const std::uint64_t start = FrameStart(st.FrameEnds, n);
    const std::uint64_t end = st.FrameEnds[static_cast<std::size_t>(n - 1)];
    // An end not past its start gives 0 instead of wrapping round, and the extent check below then
    // refuses the frame.
    const std::uint64_t extent = end > start ? end - start : 0;
    const auto pos = static_cast<std::int64_t>(static_cast<std::uint64_t>(base) + start);

    // A failed read leaves nothing to unpack: a header without its packets would be
    // unpacked from memory that holds none.
    const auto fail = [&](TFrameShow why) {
        frame.Header = TAdcPrm{};
        frame.ReleaseMemory();
        frame.Place.File = file;
        frame.Place.FileOffset = base;
        return why;
    };

    std::uint64_t size = 0;
    std::size_t headerSize = 0;
    if (st.FileOrigin != kOriginOlder) {
        headerSize = kAdcPrmSize;
        TAdcPrmBytes bytes{};
        TAdcPrm h;
        if (file < 0 || !ReadAt(file, pos, bytes.data(), bytes.size()) || !DecodeAdcPrm(bytes, h))
            return fail(TFrameShow::HeaderFailed);
        // The header has to pass before its fields are used to work out the packet size.
        if (!CheckFileHeader(h)) return fail(TFrameShow::ExtentMismatch);
        frame.Header = h;
        size = AnnouncedSampleBytes(h);
    } else {
        headerSize = kOldFrameHeaderSize;
        std::vector<std::uint8_t> bytes(kOldFrameHeaderSize);
        TOldFrameHeader old;
        if (file < 0 || !ReadAt(file, pos, bytes.data(), bytes.size()) ||
            !DecodeOldFrameHeader(bytes, old))
            return fail(TFrameShow::HeaderFailed);
        TAdcPrm h;
        ConvertOldHeaderA(old, h);
        if (!EarlierHeaderUsable(h)) return fail(TFrameShow::ExtentMismatch);
        // Stored only once the converted header is usable, but before the extent check, so a frame
        // refused there has already replaced it.
        st.OldFrameHeader = old;
        frame.Header = h;
        // In the older layout the packet size comes from the raw record, not from the converted
        // header.
        size = LoadU32(bytes.data() + kEarlierRecordBytesOffset);
    }
    // The header must describe exactly the bytes its frame takes before anything is
    // allocated on its word.
    if (extent < headerSize || size != extent - headerSize) return fail(TFrameShow::ExtentMismatch);

    frame.Place.File = file;
    frame.Place.FileOffset = base;
    // The header stays filled in here; only the packet buffer is missing.
    if (size == 0) return TFrameShow::Empty;
    std::shared_ptr<TFrameBuffer> buffer = TFrameBuffer::Make(static_cast<std::size_t>(size));
    if (!buffer) return fail(TFrameShow::AllocFailed);
    if (!ReadAt(file, pos + static_cast<std::int64_t>(headerSize), buffer->Data(),
                static_cast<std::size_t>(size)))
        return fail(TFrameShow::PacketsFailed);
    // The buffer is handed over only after a complete read. Place.Memory points into it without
    // owning it, so frame.Buffer must live as long as that pointer is used.
    frame.Buffer = std::move(buffer);
    frame.Place.Memory = frame.Buffer->Data();
    frame.Place.MemorySize = frame.Buffer->Size();
    return TFrameShow::Shown;
}

}  // namespace vx
