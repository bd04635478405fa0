/*
 * Saves the oscilloscope signal in two stages: the window's state is copied into a snapshot and
 * turned into a self-contained plan, then a worker writes that plan out. TOscFileWriter drives
 * this: WriteDataFile gathers, plans and starts the worker, and Finished closes the progress
 * dialog and records the outcome. The stages share the plan and a job object, which carries
 * progress and cancel between the threads and brings back the result. The plan holds its own copy
 * of the samples or its own descriptor, so the window may change its signal while the copy runs.
 * After a whole frames or recorder save, the shown signal is switched to read from the new file,
 * provided it is still the signal that was saved.
 */
#include "oscilloscope/files/OscFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/SmallDialogs.h"
#include "charts/pack/Chart.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "oscilloscope/datafile/SampleStretch.h"
#include "oscilloscope/files/OscFilesWindow.h"
#include "oscilloscope/signal/OscControls.h"
#include "oscilloscope/signal/OscOptions.h"
#include "oscilloscope/signal/OscState.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace vx {

namespace {

// Replaces the first %s by plain insertion, so percent signs inside a path stay as they are. A
// pattern without %s comes back unchanged.
std::string Format(const char* pattern, const std::string& a) {
    std::string out;
    const std::string_view p(pattern);
    const std::size_t at = p.find("%s");
    if (at == std::string_view::npos) return std::string(p);
    out.append(p.substr(0, at)).append(a).append(p.substr(at + 2));
    return out;
}

// The cast gives %X the unsigned value it expects. Error 5 becomes "00000005"; eight digits and
// the terminator fit well inside the buffer.
std::string Hex8(int error) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.8X", static_cast<unsigned>(error));
    return buf;
}

constexpr std::uint64_t kPacketSampleBytes = 768;

// Positioned reads from a descriptor the plan owns.
class TFdSource final : public TByteSource {
public:
    TFdSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    // Fills the whole of dst or fails; a short read just continues the loop. pread leaves the file
    // offset alone, which matters because the plan's duplicated descriptor shares its offset with
    // the one the window uses.
    bool Read(std::uint64_t off, void* dst, std::size_t n) const override {
        auto* p = static_cast<std::uint8_t*>(dst);
        while (n > 0) {
            const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(off));
            if (got < 0 && errno == EINTR) continue;
            // Zero means the file ended before n bytes were read. errno says nothing in that case,
            // so EIO stands in for it and error is still nonzero after a failure.
            if (got <= 0) {
                error = got == 0 ? EIO : errno;
                return false;
            }
            p += got;
            off += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    // Mutable because Read is const in the interface. WritePlanToFile looks at it afterwards to
    // tell a failed read from other causes.
    mutable int error = 0;

private:
    int fd_;
    std::uint64_t size_;
};

// Appends to the new file and counts what it wrote. Every few MiB written are handed to
// the disk at once, so the disk works while the copy goes on instead of all at the flush.
class TCountingSink final : public TByteSink {
public:
    // The number is kept beside the sink because sync_file_range needs the raw descriptor.
    explicit TCountingSink(int fd) : fd_(fd), raw_(fd) {}
    bool Write(const void* src, std::size_t n) override {
        // Cleared first, so that a value left by an earlier call is not taken for the cause of
        // this failure.
        errno = 0;
        if (!fd_.Write(src, n)) {
            failed = true;
            error = errno != 0 ? errno : ENOSPC;  // a write of no bytes: the disk is full
            return false;
        }
        count += n;
        // With writes of 3 MiB the third brings count to 9 MiB, which passes the 8 MiB step: the
        // range 0 to 9 MiB is handed over and the next one starts at 9 MiB.
        if (count - started_ >= kWriteBehind) {
            // Only a hint: the flush at the end still decides whether the file is whole.
            ::sync_file_range(raw_, static_cast<off_t>(started_),
                              static_cast<off_t>(count - started_), SYNC_FILE_RANGE_WRITE);
            started_ = count;
        }
        return true;
    }
    std::uint64_t count = 0;
    bool failed = false;
    int error = 0;

private:
    static constexpr std::uint64_t kWriteBehind = std::uint64_t{8} << 20;
    TFdSink fd_;
    int raw_;
    std::uint64_t started_ = 0;
};

std::uint8_t Flag(bool b) {
    return b ? 1 : 0;
}

}  // namespace

std::string CreateFailedText(const std::string& path) {
    return Format(
        "Не удалось создать файл:\r\n%s\r\nВозможно, выбранный файл уже существует и доступен "
        "только для чтения.\r\nПожалуйста, сохраните файл под другим именем или в другой папке.",
        path);
}

std::string WriteFailedText(const std::string& path) {
    return Format(
        "Не удалось произвести запись данных в выбранный файл:\r\n%s\r\nВозможно, недостаточно "
        "свободного пространства на диске.\r\nПожалуйста, увеличьте свободное пространство на "
        "диске или\r\nсохраните файл на другой диск.",
        path);
}

std::string StretchTooSmallText() {
    return "Не возможно произвести запись участка сигнала, так как задан слишком маленький "
           "участок.\r\nПожалуйста, расширите границы искомого участка сигнала хотя бы до "
           "нескольких отсчетов.";
}

// The error is an errno value, shown in hexadecimal.
std::string ReadFailedText(int error) {
    return "Не удалось получить доступ к данным (код ошибки " + Hex8(error) +
           ").\r\nВозможно, операционной системе не хватает ресурсов либо\r\nфайл с данными "
           "поврежден или занят другим приложением.\r\nПожалуйста, закройте другие приложения "
           "или перегрузите операционную систему.";
}

std::string RewriteFailedText(int error, const std::string& path) {
    return "Не удалось произвести перезапись файла (код ошибки " + Hex8(error) + "):\r\n" + path +
           "\r\nВозможно, операционной системе не хватает ресурсов.\r\nПожалуйста, закройте "
           "приложение и перегрузите операционную систему.";
}

// Serves the planner's size checks, and also WritePlanToFile when a write fails though neither the
// sink nor the source reported an error.
std::string TooLongText(const std::string& path) {
    return Format(
        "Не возможно произвести запись данных в файл:\r\n%s\r\nСигнал слишком велик для одного "
        "файла данных (более 2 ГБ отсчетов).\r\nПожалуйста, сохраните сигнал по участкам.",
        path);
}

// stat follows links, so a symbolic or hard link matches its target. If just one of the paths
// exists they cannot be the same file; if neither does, the resolved names are compared, and an
// error there counts as different.
bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa {};
    struct stat sb {};
    const bool ea = ::stat(a.c_str(), &sa) == 0, eb = ::stat(b.c_str(), &sb) == 0;
    if (ea && eb) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (ea != eb) return false;
    std::error_code e1, e2;
    const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, e1), e1);
    const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, e2), e2);
    return !e1 && !e2 && ca == cb;
}

// Compares device and inode, so the answer is false once the path has been removed or another file
// has been renamed over it, even though the descriptor still works.
bool DescriptorIsFile(int fd, const std::string& path) {
    if (fd < 0 || path.empty()) return false;
    struct stat sf {};
    struct stat sp {};
    return ::fstat(fd, &sf) == 0 && ::stat(path.c_str(), &sp) == 0 && sf.st_dev == sp.st_dev &&
           sf.st_ino == sp.st_ino;
}

// Identifies the file itself and not the descriptor number, which the system hands out again after
// a close. Two absent files compare equal, as both give zeros.
std::pair<std::uint64_t, std::uint64_t> FileIdentity(int fd) {
    struct stat s {};
    if (fd < 0 || ::fstat(fd, &s) != 0) return {0, 0};
    return {static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino)};
}

// Place is copied as a bare pointer and descriptor number, still owned by the state. The snapshot
// must therefore be planned before the signal can change; WriteDataFile does both in one
// statement.
TSaveSnapshot GatherSaveSnapshot(TOscFilesWindow& win, const TOscSaveHooks& hooks) {
    TSaveSnapshot s;
    const TOscState& st = win.State();
    const TOscControls& c = win.Controls();
    s.SignalMode = st.CurSignalMode;
    s.Header = st.AdcPrmFrame.Header;
    s.Place = st.AdcPrmFrame.Place;
    s.FrameEnds = st.FrameEnds;
    s.FrameCurrent = win.Bar().FrameCurrent();
    s.RunTime = st.RunTime;
    const TScrollBarModel& bar = win.Bar().Model();
    s.DataMin = bar.DataMin;
    s.DataMax = bar.DataMax;
    s.ViewLen = bar.ViewLen;
    s.NormStart = bar.NormStart;
    s.NormLen = bar.NormLen;
    s.PreTrigger = bar.GetPreTrigger();
    if (hooks.Selection) s.Selection = hooks.Selection();
    const double range = s.DataMax - s.DataMin;
    // An empty data range would divide by zero; the index then keeps its default of 10.
    if (hooks.FindTimeBaseIndex && range > 0)
        s.TimeBaseIndex = hooks.FindTimeBaseIndex(s.ViewLen / range);

    s.View.Rate = c.Frec;
    s.View.TriggerOn = Flag(c.Trigger);
    s.View.TriggerFalling = Flag(c.TriggerEdgeFalling);
    s.View.TriggerCh = st.TriggerCh;
    s.View.TriggerLevel = c.TriggerMarker;

    TChannelViews& cv = s.Channels;
    for (int i = 0; i < kAnalogChannels; ++i)
        cv.OnOff[static_cast<std::size_t>(i)] = Flag(c.Ch[static_cast<std::size_t>(i)].On);
    cv.OnOff[kSyncChannel] = Flag(win.ChannelAxis(kSyncChannel)->Visible());
    const std::string none = DefaultSensor().ID;
    for (int i = 0; i <= kSyncChannel; ++i) {
        // Analog channels that are off in the stored header get no record, while the sync channel
        // gets one regardless. Positions in Views are thus not channel numbers: with channels 0
        // and 2 on, the records carry Index 0, 2 and kSyncChannel.
        if (i < kAnalogChannels && s.Header.ChannelOn[static_cast<std::size_t>(i)] == 0) continue;
        const auto k = static_cast<std::size_t>(i);
        TChannelView v;
        v.Index = static_cast<std::uint8_t>(i);
        v.Caption = c.Ch[k].Caption;
        v.Range = c.Ch[k].Range;
        // The ID is stored for a sensor other than the default one; otherwise the field keeps its
        // initial value.
        if (i < kAnalogChannels && c.Ch[k].Sensor.ID != none) v.SensorID = c.Ch[k].Sensor.ID;
        // Bit 7 holds the DifCh5 flag and the low seven bits PgaCh6, so a set flag with a value of
        // 3 gives 0x83. Channel 7 packs DifCh7 and PgaCh8 the same way.
        if (i == 5)
            v.InputFlags = static_cast<std::uint8_t>((c.DifCh5 ? 0x80 : 0) | (st.PgaCh6 & 0x7F));
        if (i == 7)
            v.InputFlags = static_cast<std::uint8_t>((c.DifCh7 ? 0x80 : 0) | (st.PgaCh8 & 0x7F));
        // One bit per switch, from bit 0 up: ThCh9, ThPdP, ThPdN, ThAutoLfc. ThCh9 and ThPdN
        // together give 1 + 4 = 5.
        if (i == kSyncChannel)
            v.InputFlags = static_cast<std::uint8_t>(Flag(c.ThCh9) | Flag(c.ThPdP) << 1 |
                                                     Flag(c.ThPdN) << 2 | Flag(c.ThAutoLfc) << 3);
        if (const TAxisControlToolEx* t = win.ChannelAxis(i)) {
            v.StartPosition = t->StartPosition();
            v.EndPosition = t->EndPosition();
            v.Maximum = t->Maximum();
            v.Minimum = t->Minimum();
            v.Shift = t->Shift();
            v.Drift = t->Drift();
            v.Scale = t->Scale();
            v.AxisLayout = static_cast<std::uint8_t>(t->AxisLayout());
            v.VisibleCaptionBox = Flag(t->VisibleCaptionBox());
            v.VisibleSignalBox = Flag(t->VisibleSignalBox());
            v.VisibleMarkerBox = Flag(t->VisibleMarkerBox());
            v.VisibleGrid = Flag(t->VisibleGrid());
            v.VisibleLabel = Flag(t->VisibleLabel());
            v.VisibleFrame = Flag(t->VisibleFrame());
            v.VisibleMarker = Flag(t->VisibleMarker());
            v.VisibleZoomViewfinder = Flag(t->VisibleZoomViewfinder);
            v.SeriesWidth = t->SeriesWidth();
            v.Color = static_cast<std::int32_t>(t->Color());
        }
        cv.Views.push_back(std::move(v));
    }
    // Runs after the loop because it completes records that must already be in the list.
    if (hooks.CompleteChannelViews) hooks.CompleteChannelViews(cv);
    for (int i = 0; i < kAnalogChannels; ++i)
        s.Sensors[static_cast<std::size_t>(i)] = c.Ch[static_cast<std::size_t>(i)].Sensor;

    if (hooks.Ruler) s.Ruler = hooks.Ruler();
    if (hooks.TableBox) s.TableBox = hooks.TableBox();
    if (hooks.RulerBoxes) s.RulerBoxes = hooks.RulerBoxes();
    if (hooks.Autotune) s.Autotune = hooks.Autotune();
    if (hooks.Notes) s.Notes = hooks.Notes();
    if (hooks.WindowTable)
        if (const TWindowFileTable* t = hooks.WindowTable())
            s.Windows = GatherWindowBlocks(*t, s.Header);
    return s;
}

// Checks and converts the snapshot without writing any file. Each refusal returns early with a
// text and no Plan, so callers test Plan. The order matters: the stretch rewrites the header and
// the view first, and the ruler and sample ranges are then computed from the new values.
TPlanResult PlanDataFileSave(const TSaveSnapshot& s, std::uint8_t part, const std::string& path) {
    TPlanResult r;
    TSavePlan plan;
    plan.Part = part;
    TSignalMode k = s.SignalMode;
    // The comparison relies on the enum order, with Osc first and Recorder last among the modes
    // that can be saved.
    if (k < TSignalMode::Osc || k > TSignalMode::Recorder) {
        r.Error = "Нет данных для сохранения.";
        return r;
    }
    // From here a stretch of frames follows the Osc path, so its samples come from Place.Memory
    // and not from the frames file.
    if (part != kSaveWhole && k == TSignalMode::Frames) k = TSignalMode::Osc;
    plan.Kind = k;
    // A working copy: a stretch changes its counts, while s.Header keeps describing the stored
    // signal.
    TAdcPrm h = s.Header;
    const double rate = h.Rate;
    TDataFileContent& c = plan.Content;
    c.Kind = k;

    // The view as the bar shows it.
    TViewBlock& v = c.View;
    // This assignment replaces the whole block, so it has to come before the fields set below.
    v = s.View;
    v.DataStart = s.DataMin;
    v.DataEnd = s.DataMax;
    v.ViewLength = s.ViewLen;
    v.ViewStartFrac = s.NormStart;
    v.ViewLengthFrac = s.NormLen;
    v.TimeBaseIndex = static_cast<std::uint8_t>(k == TSignalMode::Recorder ? 10 : s.TimeBaseIndex);
    v.RunTime = s.RunTime;
    // A recorder counts samples over all its data, the other kinds over the visible length.
    const double span = k == TSignalMode::Recorder ? s.DataMax - s.DataMin : s.ViewLen;
    // Both end samples count, hence the + 1: a span of 0.01 at a rate of 10000 has 100 intervals
    // and 101 samples. The clamp keeps the value within 32 bits before the cast.
    v.ViewSamples =
        static_cast<std::int32_t>(std::clamp(std::nearbyint(span * rate) + 1, -2e9, 2e9));
    v.PreTriggerSamples =
        static_cast<std::int32_t>(std::clamp(std::nearbyint(s.PreTrigger * rate), -2e9, 2e9));
    v.PreTriggerTime = s.PreTrigger;

    // The stretch.
    const double d0 = s.DataMin, d1 = s.DataMax;
    // The stretch as fractions of the data, 0 for its start and 1 for its end. A whole save keeps
    // these defaults.
    double fs = 0, fe = 1;
    std::uint64_t firstPacket = 0,
                  packets = h.Packets > 0 ? static_cast<std::uint64_t>(h.Packets) : 0;
    const int scanned = h.ScanCount;
    if (part != kSaveWhole) {
        if (part == kSaveSelection) {
            // Written as !(d1 > d0) so that NaN limits are refused too, before the divisions
            // below.
            if (!s.Selection || !(d1 > d0)) {
                r.Error = StretchTooSmallText();
                return r;
            }
            // With data from 0 to 10 and a selection from 2 to 4, fs is 0.2 and fe 0.4.
            fs = (s.Selection->first - d0) / (d1 - d0);
            fe = (s.Selection->second - d0) / (d1 - d0);
        } else {
            fs = s.NormStart;
            fe = s.NormStart + s.NormLen;
        }
        const std::optional<TSampleStretch> st = SampleStretch(
            h.Samples, fs, fe, static_cast<std::uint64_t>(std::max<std::int64_t>(h.FirstSample, 0)),
            scanned);
        if (!st) {
            r.Error = StretchTooSmallText();
            return r;
        }
        const std::uint64_t g = st->Count;
        // The length counts the gaps between samples: 1001 samples at a rate of 1000 span 1.0.
        // RunTime below counts the samples themselves and is in days, hence the 86400.
        const double len = rate > 0 ? static_cast<double>(g - 1) / rate : 0;
        v.DataStart = 0;
        v.DataEnd = len;
        v.ViewStartFrac = 0;
        // A recorder keeps its zoom, cut to the stretch. A view of 1 over a length of 4 gives a
        // fraction of 0.25; a view of 5 over a length of 2 shrinks to 2 and a fraction of 1.
        if (k == TSignalMode::Recorder) {
            const double viewLen = v.ViewLength;
            v.ViewLength = std::min(viewLen, len);
            v.ViewLengthFrac = len > 0 ? std::min(viewLen / len, 1.0) : 1.0;
        } else {
            v.ViewLengthFrac = 1.0;
        }
        v.TimeBaseIndex = 10;
        v.RunTime = rate > 0 ? static_cast<double>(g) / rate / 86400 : 0;
        // A stretch always fits the stored stream: its count is at most the header's.
        h.RecordLength = static_cast<std::int32_t>(g);
        h.PreTrigger = 0;
        // Added, not assigned, so the position keeps its origin: a first sample of 100 and a
        // stretch starting 50 samples in give 150.
        h.FirstSample += static_cast<std::int64_t>(st->First);
        h.Samples = static_cast<std::uint32_t>(g);
        firstPacket = st->FirstPacket;
        packets = st->Packets();
        // Must come before the narrowing to the header's 32-bit count.
        if (packets > static_cast<std::uint64_t>(INT32_MAX)) {
            r.Error = TooLongText(path);
            return r;
        }
        h.Packets = static_cast<std::int32_t>(packets);
    }
    c.Header = h;

    // Channels, sensors, ruler and the rest.
    c.Channels = s.Channels;
    // Takes the channel flags of the stored header together with all eight sensors; the choice of
    // which to save is left to SensorsToSave.
    c.Sensors = SensorsToSave(s.Header.ChannelOn, s.Sensors);
    c.Ruler = s.Ruler.Block;
    // A zero scale, here or in the view fraction below, is replaced by 1 because the ruler
    // conversion divides by both.
    const double scale = s.Ruler.ViewScale != 0 ? s.Ruler.ViewScale : 1;
    const double newLen = v.DataEnd - v.DataStart;
    const double f = v.ViewLengthFrac != 0 ? v.ViewLengthFrac : 1;
    // A whole save undoes the view's offset and scale. A stretch re-expresses the position
    // relative to its own start and length: with data 0 to 10 cut to 2 to 4, fs is 0.2 and newLen
    // 2, so 0.3 becomes 0.1 * 10 / 2 = 0.5, the middle. It reads DataEnd and ViewLengthFrac as the
    // stretch left them, so it must run after that block.
    auto ruler = [&](double p) {
        if (part == kSaveWhole) return (p - s.Ruler.ViewOffset) / scale;
        return newLen > 0 ? (p - fs) / f * (d1 - d0) / newLen : (p - fs) / f;
    };
    c.Ruler.Record.StartPosition = ruler(c.Ruler.Record.StartPosition);
    c.Ruler.Record.EndPosition = ruler(c.Ruler.Record.EndPosition);
    for (double& p : c.Ruler.AutotunePositions) p = ruler(p);
    c.TableBox = s.TableBox;
    c.RulerBoxes = s.RulerBoxes;
    c.Autotune = s.Autotune;
    c.Notes = s.Notes;
    // Remembered for Finished, which calls NotesSaved only if this save carried notes.
    plan.NotesWritten = s.Notes.has_value();
    c.Windows = s.Windows;

    // The samples.
    const std::uint64_t pb = h.PacketBytes;
    if (k == TSignalMode::Osc) {
        const std::uint64_t from = firstPacket * pb, n = packets * pb;
        if (n > kMaxPayload) {
            r.Error = TooLongText(path);
            return r;
        }
        // The packets must lie wholly inside the kept memory: starting at packet 3, two packets of
        // 1024 bytes need 3072 + 2048 = 5120 bytes.
        if (s.Place.Memory == nullptr || from + n > s.Place.MemorySize) {
            r.Error = "Нет данных для сохранения.";
            return r;
        }
        // Copied, because the worker runs while the window may release or refill its memory. The
        // copy starts at the first saved packet, so the sample range below begins at 0 and not at
        // from.
        plan.Memory.assign(s.Place.Memory + from, s.Place.Memory + from + n);
        c.Samples = {0, n};
    } else {
        if (k == TSignalMode::Frames) {
            c.Frames.Current = s.FrameCurrent;
            for (std::uint64_t e : s.FrameEnds) {
                // Checked per frame, since each end is narrowed to 32 bits below.
                if (e > kMaxPayload) {
                    r.Error = TooLongText(path);
                    return r;
                }
                c.Frames.Ends.push_back(static_cast<std::uint32_t>(e));
            }
            // Frame ends count from the start of the samples, so the last one is the total length;
            // with no frames it is 0.
            c.Samples = {static_cast<std::uint64_t>(s.Place.FileOffset),
                         s.FrameEnds.empty() ? 0 : s.FrameEnds.back()};
        } else {
            // A recorder stretch needs no copy here: the range is just moved forward by whole
            // packets within the source file.
            c.Samples = {static_cast<std::uint64_t>(s.Place.FileOffset) + firstPacket * pb,
                         packets * pb};
        }
        if (c.Samples.Length > kMaxPayload) {
            r.Error = TooLongText(path);
            return r;
        }
        // A descriptor of its own: the GUI may close the shown one while the copy runs.
        const int fd = s.Place.File >= 0 ? ::fcntl(s.Place.File, F_DUPFD_CLOEXEC, 0) : -1;
        if (fd < 0) {
            r.Error = ReadFailedText(s.Place.File >= 0 ? errno : EBADF);
            return r;
        }
        plan.Source = TOwnedFd(fd);
    }
    r.Plan = std::move(plan);
    return r;
}

// Runs on the worker and touches only its arguments. job.Ok is set as the last step, so any early
// return leaves it false; a cancel sets Cancelled and no Error.
void WritePlanToFile(const TSavePlan& plan, const std::string& path, TWriteJob& job) {
    // A temporary file of the house's form, so a save killed part-way leaves nothing the
    // next save of this file does not clear away.
    TTempFile temp;
    if (!temp.Create(path)) {
        LogFileError("create a temporary file for", path, errno);
        job.Error = CreateFailedText(path);
        return;
    }
    const int fd = temp.Fd();
    // The rename would otherwise give the target the temporary file's permissions. An existing
    // file keeps its own, say 0600, and a new one gets 0644.
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);

    TCountingSink sink(fd);
    const TMemorySource memory(plan.Memory);
    struct stat src {};
    // Stays 0 when there is no source descriptor, as for an Osc plan, which reads from memory.
    const std::uint64_t srcSize = plan.Source.Get() >= 0 && ::fstat(plan.Source.Get(), &src) == 0
                                      ? static_cast<std::uint64_t>(src.st_size)
                                      : 0;
    const TFdSource file(plan.Source.Get(), srcSize);
    // The casts give both branches the base type; the two source classes have no common type of
    // their own.
    const TByteSource& samples = plan.Kind == TSignalMode::Osc
                                     ? static_cast<const TByteSource&>(memory)
                                     : static_cast<const TByteSource&>(file);
    job.Total = plan.Content.Samples.Length;
    // The callback reports progress and returns false to stop, so a cancel takes effect at the
    // next call and not in the middle of a write.
    const TWriteResult w = WriteDataFileContent(plan.Content, samples, sink,
                                                [&job](std::uint64_t done, std::uint64_t) {
                                                    job.Done = done;
                                                    return !job.Cancel.load();
                                                });
    // Tested before Ok, so that stopping on request is not reported as an error.
    if (w.Cancelled) {
        job.Cancelled = true;
        return;
    }
    if (!w.Ok) {
        // The first matching cause decides the text: the target, then the sample source, then the
        // size. The log lines below follow the same order.
        job.Error = sink.failed       ? WriteFailedText(path)
                    : file.error != 0 ? ReadFailedText(file.error)
                                      : TooLongText(path);
        if (sink.failed)
            LogFileError("write", path, sink.error);
        else if (file.error != 0)
            LogFileError("read the samples for", path, file.error);
        else
            LogFileError("write", path, w.Reason.empty() ? std::string("too long") : w.Reason);
        return;
    }
    // Must succeed before the rename. Otherwise a crash could leave the target's name on a file
    // whose data had not reached the disk, with the old content already gone.
    if (::fsync(fd) != 0) {
        LogFileError("flush", path, errno);
        job.Error = WriteFailedText(path);
        return;
    }
    if (!temp.Commit()) {
        LogFileError("replace", path, errno);
        job.Error = CreateFailedText(path);
        return;
    }
    // Relies on the samples being the last thing in the file: 5000 bytes written with 4000 of
    // samples put their start at 1000.
    job.SampleStart = sink.count - plan.Content.Samples.Length;
    job.Ok = true;
}

// Opens the new file before giving up the old descriptor, so a failure returns with the state
// unchanged.
bool MoveSampleSource(TOscState& st, const std::string& path, std::uint64_t sampleStart,
                      std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because logging may change errno before the text is built.
        const int e = errno;
        LogFileError("open", path, e);
        error = RewriteFailedText(e, path);
        return false;
    }
    int& old = st.AdcPrmFrame.Place.File;
    // Has to be asked while the descriptor is still open. Comparing the file and not just the name
    // also spares a new file that was saved over the temporary path itself.
    const bool wasTemp = DescriptorIsFile(old, st.TempFileName);
    if (old >= 0) {
        // Both parameter sets may hold the same descriptor. Without this reset the other would
        // keep a closed number, which the system may soon give to an unrelated file.
        if (st.AdcPrmRun.Place.File == old) st.AdcPrmRun.Place.File = -1;
        ::close(old);
    }
    if (wasTemp) ::unlink(st.TempFileName.c_str());
    // old is a reference, so this puts the new descriptor into the frame's Place, which from now
    // on is responsible for it.
    old = fd;
    st.AdcPrmFrame.Place.FileOffset = static_cast<std::int64_t>(sampleStart);
    st.DataFileName = path;
    return true;
}

TOscFileWriter::TOscFileWriter(TOscFilesWindow& win, std::function<void(std::uint8_t)> broadcast)
    : win_(win), broadcast_(std::move(broadcast)) {}

// Clearing the flag makes a finish that arrives later do nothing, so done is not called then. A
// running copy is not cancelled here; it can go on because it holds its own references to the plan
// and the job.
TOscFileWriter::~TOscFileWriter() {
    *alive_ = false;
    EndProgress();
}

void TOscFileWriter::WriteDataFile(const std::string& fileName, std::uint8_t part,
                                   std::function<void(bool)> done) {
    // Comes before the error fields are cleared, so a refused call leaves the last outcome
    // readable.
    if (busy_) {
        if (done) done(false);
        return;
    }
    WriteFailed = false;
    WriteErrorText.clear();
    // Gathering and planning happen before this method returns, so when the plan is refused done
    // has already run by then.
    TPlanResult r = PlanDataFileSave(GatherSaveSnapshot(win_, Hooks), part, fileName);
    if (!r.Plan) {
        // The user's text names the cause (nothing to save, too long, the source unreadable).
        LogFileError("write", fileName, r.Error);
        WriteFailed = true;
        WriteErrorText = r.Error;
        if (done) done(false);
        return;
    }
    busy_ = true;
    // Lets Finished see whether the shown signal still reads from the file it had when the save
    // began.
    source_ = FileIdentity(win_.State().AdcPrmFrame.Place.File);
    // Shared by the worker and the finish, so both objects outlive this call and, if need be, the
    // writer.
    auto plan = std::make_shared<TSavePlan>(std::move(*r.Plan));
    auto job = std::make_shared<TWriteJob>();
    job->Total = plan->Content.Samples.Length;
    // Osc samples were already copied into memory, so they get no dialog whatever their size.
    // Exactly 4194304 bytes is still below the limit.
    if (plan->Kind != TSignalMode::Osc && job->Total > kProgressAbove) {
        // Taken before the dialog appears and may claim the focus; EndProgress gives it back.
        focus_ = QApplication::focusWidget();
        dialog_ = new TProgressDialog(&win_.Owner());
        dialog_->lbCaption->setText("Идет сохранение данных…");
        dialog_->btCancel->setText("Отмена");
        dialog_->pbProgress->setRange(0, 1000);
        dialog_->pbProgress->setValue(0);
        // The click just raises the flag. The dialog stays until the worker has stopped and
        // Finished runs.
        connect(dialog_->btCancel, &QPushButton::clicked, this, [job, this] {
            job->Cancel = true;
            if (dialog_) dialog_->Cancelled = true;
        });
        if (broadcast_) broadcast_(ncode::WindowsDisabled);
        dialog_->show();
        tick_ = new QTimer(this);
        connect(tick_, &QTimer::timeout, this, [this, job] {
            if (!dialog_ || job->Total == 0) return;
            // Multiplied before the integer division, which would otherwise give 0 until the end:
            // 3 MiB of 12 MiB gives 250 of 1000.
            dialog_->pbProgress->setValue(static_cast<int>(job->Done.load() * 1000 / job->Total));
        });
        tick_->start(kProgressIntervalMs);
    }
    // The finish may be delivered after the writer is gone, so it checks this before it touches
    // any member.
    std::weak_ptr<bool> alive = alive_;
    // The worker's part captures copies and not this, BeforeCopy included, so it does not depend
    // on the writer's lifetime.
    RunInBackground(
        [plan, job, fileName, before = BeforeCopy] {
            if (before) before();
            WritePlanToFile(*plan, fileName, *job);
        },
        [this, alive, plan, job, fileName, done = std::move(done)] {
            if (const auto a = alive.lock(); a && *a) Finished(job, plan, fileName, done);
        });
}

// Can be called with no progress shown, and twice: the timer pointer is reset and the QPointer
// clears itself when the dialog is deleted. The enabling broadcast thus pairs with the one sent
// when the dialog was opened.
void TOscFileWriter::EndProgress() {
    if (tick_ != nullptr) {
        tick_->stop();
        tick_->deleteLater();
        tick_ = nullptr;
    }
    if (dialog_) {
        delete dialog_.data();
        if (broadcast_) broadcast_(ncode::WindowsEnabled);
        // Comes after the enabling broadcast, since a disabled widget does not accept focus. The
        // pointer is null if the widget was destroyed meanwhile.
        if (focus_) focus_->setFocus();
    }
}

void TOscFileWriter::Finished(const std::shared_ptr<TWriteJob>& job,
                              const std::shared_ptr<TSavePlan>& plan, const std::string& fileName,
                              const std::function<void(bool)>& done) {
    // The dialog is closed and busy_ cleared before done runs, so done may show a message or start
    // another save.
    EndProgress();
    busy_ = false;
    bool ok = job->Ok;
    if (ok) {
        if (plan->NotesWritten && Hooks.NotesSaved) Hooks.NotesSaved();
        // The signal may have been cleared or replaced meanwhile: then it keeps its source.
        const TOscState& st = win_.State();
        // An Osc signal lives in memory and a stretch is just part of the signal, so neither moves
        // its source.
        if (plan->Part == kSaveWhole && plan->Kind != TSignalMode::Osc &&
            st.CurSignalMode == plan->Kind && FileIdentity(st.AdcPrmFrame.Place.File) == source_) {
            std::string error;
            if (!MoveSampleSource(win_.State(), fileName, job->SampleStart, error)) {
                // The file itself is complete at this point; the save is still reported as failed
                // because the signal could not be switched to it.
                ok = false;
                WriteFailed = true;
                WriteErrorText = error;
            }
        }
    } else if (!job->Cancelled) {
        // A cancel skips this: done gets false while WriteFailed stays false, which tells the
        // caller that there is no message to show.
        WriteFailed = true;
        WriteErrorText = job->Error;
    }
    if (done) done(ok);
}

}  // namespace vx
