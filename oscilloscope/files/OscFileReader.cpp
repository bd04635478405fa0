/*
 * Reads a data file in two phases: a parse that collects everything into one structure, and an
 * apply that moves it into the oscilloscope window. The parse tries the program's own format first
 * and a foreign one only when the content is not its own. The apply drops the old signal, restores
 * controls, ruler, notes and channel axes, installs the samples or the file descriptor, and ends
 * by setting the mode and view. Sensor merges during one apply work on a private copy of the
 * catalogue, which is handed back once at the end if it changed.
 */
#include "oscilloscope/files/OscFileReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "app/Broadcast.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisSignalBox.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/samples/Unpack.h"
#include "oscilloscope/files/FileSensorMerge.h"
#include "oscilloscope/files/OscFilesWindow.h"
#include "oscilloscope/files/OscImport.h"
#include "oscilloscope/signal/OscControls.h"
#include "oscilloscope/signal/OscOptions.h"
#include "oscilloscope/signal/OscState.h"
#include "oscilloscope/signal/OscUnpack.h"
#include "platform/Log.h"

namespace vx {

namespace {

// Progress and cancelling happen between pieces of 1 MiB, so a 10.5 MiB record takes eleven reads,
// the last one half a piece.
constexpr std::size_t kLoadPiece = 1u << 20;

// Replaces the first %s only and does not treat the argument as a pattern, so a percent sign in a
// file name stays as it is.
std::string Format1(const char* pattern, const std::string& arg) {
    std::string s = pattern;
    const std::size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, arg);
    return s;
}

// The blocks of the registration itself: its header, frame table and samples.
bool IsSignalBlock(std::int16_t t) {
    return t == tag::FrameHeader || t == tag::RecorderHeader || t == tag::FrameTable ||
           t == tag::RecordSamples || t == tag::Frames || t == tag::RecorderSamples;
}

// The first index of tag in the file's order, or -1.
int FirstTag(const std::vector<std::int16_t>& tags, std::int16_t tag) {
    const auto it = std::find(tags.begin(), tags.end(), tag);
    return it == tags.end() ? -1 : static_cast<int>(it - tags.begin());
}
// Searching backwards, rend() - it is the position counted from one, hence the final -1: in {129,
// 130, 129} the last 129 gives 3 - 1 = 2. A missing tag gives -1, which is below any real index.
int LastTag(const std::vector<std::int16_t>& tags, std::int16_t tag) {
    const auto it = std::find(tags.rbegin(), tags.rend(), tag);
    return it == tags.rend() ? -1 : static_cast<int>(tags.rend() - it) - 1;
}

// False has two meanings, told apart by p.Cancelled: the user stopped the load, or memory or
// reading failed. The caller drops the partly filled buffer in both cases.
bool LoadSamples(const TFileSource& src, const TPayloadRef& at, TParsedDataFile& p,
                 const TCopyProgress& progress) {
    // Where size_t is narrower than 64 bits, the cast below would cut the length and the loop
    // would write past the smaller buffer.
    if (at.Length > SIZE_MAX) return false;
    p.Samples = TFrameBuffer::Make(static_cast<std::size_t>(at.Length));
    if (!p.Samples) return false;
    std::uint64_t done = 0;
    while (done < at.Length) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kLoadPiece, at.Length - done));
        if (!src.Read(at.Offset + done, p.Samples->Data() + done, n)) return false;
        done += n;
        // Reported after each piece, so the last call has done equal to the length, and a false
        // answer even then cancels.
        if (progress && !progress(done, at.Length)) {
            p.Cancelled = true;
            return false;
        }
    }
    return true;
}

}  // namespace

const char* const kNoRegistrationDataText =
    "Не удалось произвести чтение данных процесса регистрации.\r\nВозможно, файл поврежден "
    "либо создан другим приложением.";

std::string OpenFailedText(const std::string& file) {
    return Format1(
        "Не удалось открыть выбранный файл:\r\n%s\r\nВозможно, файл занят другим "
        "приложением.\r\nПожалуйста, закройте другие приложения и повторите попытку.",
        file);
}

std::string UnsupportedText(const std::string& file) {
    return Format1(
        "Неподдерживаемый формат выбранного файла:\r\n%s\r\nВозможно, файл поврежден либо "
        "создан другим приложением.",
        file);
}

std::string ReadFailedText(const std::string& file) {
    return Format1(
        "Не удалось произвести чтение данных из выбранного файла:\r\n%s\r\nВозможно, файл "
        "поврежден либо занят другим приложением.\r\nПожалуйста, закройте другие приложения и "
        "повторите попытку.",
        file);
}

// Ok is set only on the two successful ends, foreign and own. On failure ErrorText holds the
// message for the user, except after a cancel, where it stays empty.
TParsedDataFile ParseDataFile(const std::string& path, const TCopyProgress& progress) {
    TParsedDataFile p;
    p.FileName = path;
    TFileSource src;
    if (!src.Open(path)) {
        LogFileError("open", path, src.Error());
        p.ErrorText = OpenFailedText(path);
        return p;
    }
    const TReadResult r = ReadDataFileContent(src, p.Content);
    if (r.Verdict == TReadVerdict::NotOurs) {
        TForeignRead f = ReadForeignFile(src);
        if (f.Status == TForeignStatus::Ok) p.Signal = BuildForeignSignal(f.Record);
        // Signal is empty both when the foreign reader failed and when no signal could be built
        // from its record; the two end in the same message.
        if (!p.Signal) {
            LogFileError("read", path,
                         r.Reason.empty() ? std::string("not a data file") : r.Reason);
            p.ErrorText = UnsupportedText(path);
            return p;
        }
        p.Foreign = true;
        p.Ok = true;
        return p;
    }
    if (r.Verdict != TReadVerdict::Ok)
        LogFileError("read", path, r.Reason.empty() ? std::string("unreadable") : r.Reason);
    switch (r.Verdict) {
        case TReadVerdict::Ok:
            break;
        case TReadVerdict::Unsupported:
            p.ErrorText = UnsupportedText(path);
            return p;
        case TReadVerdict::Damaged:
            // The file was read and its content does not hold: the box says it is damaged,
            // in the registration data or elsewhere.
            p.ErrorText = r.Reason == kSignalMissing || IsSignalBlock(r.Block)
                              ? kNoRegistrationDataText
                              : UnsupportedText(path);
            return p;
        default:
            p.ErrorText = ReadFailedText(path);
            return p;
    }
    if (p.Content.Kind == TSignalMode::Osc) {
        if (!LoadSamples(src, p.Content.Samples, p, progress)) {
            p.Samples.reset();
            if (!p.Cancelled) {
                // A failed load without a system error from the source is logged as a lack of
                // memory; the user sees the same text for both.
                if (src.Error() != 0)
                    LogFileError("read", path, src.Error());
                else
                    LogFileError("read", path, "no memory for the samples");
                p.ErrorText = ReadFailedText(path);
            }
            return p;
        }
    } else {
        // The file stays open as the sample source: a descriptor of its own.
        p.File = TOwnedFd(::fcntl(src.Descriptor(), F_DUPFD_CLOEXEC, 0));
        if (p.File.Get() < 0) {
            LogFileError("open", path, errno);
            p.ErrorText = OpenFailedText(path);
            return p;
        }
    }
    p.Ok = true;
    return p;
}

// The result holds pointers into c, so it must not outlive the content or be used after c is
// changed.
TFileRuler SelectRulerBlocks(const TDataFileContent& c, TReadDataFileSet parts) {
    TFileRuler r;
    // The view mapping is filled in even when no ruler applies; callers decide by testing Ruler
    // for null.
    r.DataStart = c.View.DataStart;
    r.DataEnd = c.View.DataEnd;
    r.ViewStartFrac = c.View.ViewStartFrac;
    r.ViewLengthFrac = c.View.ViewLengthFrac;
    r.Parts = parts;
    if (!HasPart(parts, rmOscRuler)) return r;
    const std::vector<std::int16_t>& tags = c.Tags;
    const int first129 = FirstTag(tags, tag::Ruler);
    if (first129 >= 0) {
        r.Ruler = &c.Ruler;
    } else if (c.Generation == TGeneration::Earlier && FirstTag(tags, kEarlierRulerTag) >= 0) {
        // Both generations keep the common part in c.Ruler; only the earlier one adds the extras.
        r.Ruler = &c.Ruler;
        r.Earlier = &c.OldRuler;
    }
    // A ruler taken from the earlier block alone gets no table box, boxes or autotune.
    if (first129 < 0) return r;
    // The codec keeps the last of each block: it counts when it came after the ruler.
    if (LastTag(tags, tag::TableBox) > first129) r.TableBox = &c.TableBox;
    if (LastTag(tags, tag::RulerBoxes) > first129) r.Boxes = &c.RulerBoxes;
    if (LastTag(tags, tag::Autotune) > first129) r.Autotune = &c.Autotune;
    return r;
}

// Has to run before the channel views are restored, as both passes in ApplyOurs read the limits
// changed here. A range of 5 gives an axis from -5 to 5.
void EarlierRecorderSyncAxis(TDataFileContent& c) {
    if (c.Generation != TGeneration::Earlier || c.Kind != TSignalMode::Recorder ||
        !c.OldRecorderHeader.HasMarkerPairs())
        return;
    for (TChannelView& v : c.Channels.Views) {
        // Analogue channels are numbered from 0, so kAnalogChannels is the index of the first
        // channel after them.
        if (v.Index != kAnalogChannels) continue;
        v.Maximum = v.Range;
        v.Minimum = -v.Range;
    }
}

TOscState& TOscFileReader::State() {
    return osc_.State();
}

// Passes no progress callback, so the load cannot be cancelled and blocks the caller until it
// ends.
bool TOscFileReader::ReadDataFile(const std::string& path, TReadDataFileSet parts) {
    return Apply(ParseDataFile(path), parts);
}

// Consumes the parse: the samples or the descriptor move into the window, so the same result
// cannot be applied twice.
bool TOscFileReader::Apply(TParsedDataFile&& p, TReadDataFileSet parts) {
    ReadFailed = false;
    ReadErrorText.clear();
    if (!p.Ok) {
        // ReadFailed stays false here, which lets the caller tell a cancel from an error and show
        // no message.
        if (p.Cancelled) return false;
        ReadFailed = true;
        ReadErrorText = p.ErrorText;
        return false;
    }
    catalogueChanged_ = false;
    // Every setter would draw the chart image again: one repaint at the end, on every way out.
    const TToolRepaintHold hold(&TChartToolsEx::Of(osc_.Chart()));
    const TCategorys* known = Hooks.Catalogue ? Hooks.Catalogue() : nullptr;
    // Merges change this copy only, so the catalogue behind the hook stays as it is until
    // SetCatalogue. Without a catalogue the read starts from an empty one.
    catalogue_ = known != nullptr ? *known : TCategorys{};
    bool ok = false;
    if (p.Foreign) {
        std::string error;
        // ParseDataFile sets Foreign only together with a Signal, so there is a value to
        // dereference.
        ok = ImportForeignFile(*this, std::move(*p.Signal), parts, p.FileName, error);
        if (!ok) {
            LogFileError("read", p.FileName, error.empty() ? std::string("not importable") : error);
            ReadFailed = true;
            ReadErrorText = UnsupportedText(p.FileName);
        }
    } else {
        ok = ApplyOurs(p, parts);
    }
    if (catalogueChanged_ && Hooks.SetCatalogue) Hooks.SetCatalogue(catalogue_);
    osc_.Chart().Invalidate();
    return ok;
}

void TOscFileReader::DropSignal() {
    osc_.ClearData(false);
    if (Hooks.NotesClear) Hooks.NotesClear();
    if (Hooks.RulerReset) Hooks.RulerReset();
}

// Returns true on its single way out, because everything that can fail was settled by the parse.
// The order of the steps matters: later ones overwrite what earlier ones set.
bool TOscFileReader::ApplyOurs(TParsedDataFile& p, TReadDataFileSet parts) {
    TDataFileContent& c = p.Content;
    TOscState& st = osc_.State();
    const TSignalMode mode = c.Kind;
    // Comes first because it clears notes and resets the ruler; run later, it would wipe what the
    // file brings.
    DropSignal();
    st.FileOrigin = c.Generation == TGeneration::Earlier ? kOriginOlder : kOriginOwn;

    // Channels on and off, the active tab.
    for (int i = 0; i < kAllChannels; ++i) {
        const bool on = c.Channels.OnOff[static_cast<std::size_t>(i)] != 0;
        osc_.Controls().Ch[static_cast<std::size_t>(i)].On = on;
        osc_.ChannelAxis(i)->SetVisible(on);
    }
    if (Hooks.SetActiveTab) Hooks.SetActiveTab(c.Channels.ActiveTab);

    if (HasPart(parts, rmReadPrm)) {
        // The flag covers the filling of the controls and is lowered before ChangeControlPrm,
        // which then runs once with all the file's values in place.
        st.UpdatingControls = true;
        osc_.ShowFileRate(c.View.Rate);
        osc_.Controls().Frec = c.View.Rate;
        osc_.Controls().Trigger = c.View.TriggerOn != 0;
        osc_.Controls().TriggerEdgeFalling = c.View.TriggerFalling != 0;
        st.TriggerCh = c.View.TriggerCh;
        osc_.Controls().TriggerMarker = c.View.TriggerLevel;
        osc_.ChangeMetMode(mode);
        st.UpdatingControls = false;
        osc_.ChangeControlPrm();
        osc_.Bar().Model().SetPreTrigger(c.View.PreTriggerTime);
    }

    // The ruler's pointers lead into the parsed content, which does not outlast the open, so the
    // hook has to copy what it keeps.
    if (const TFileRuler ruler = SelectRulerBlocks(c, parts); ruler.Ruler && Hooks.RulerApply)
        Hooks.RulerApply(ruler);
    if (Hooks.Windows) HandOverWindowBlocks(c.Windows, *Hooks.Windows);
    if (c.Notes && Hooks.NotesApply) Hooks.NotesApply(*c.Notes);

    EarlierRecorderSyncAxis(c);
    st.LoadingChannels = true;
    for (const TChannelView& v : c.Channels.Views) RestoreChannelView(v, parts, c.Sensors);
    st.LoadingChannels = false;
    osc_.ControlsToWidgets();
    // The channels the file switched on and off reach the analyses' channel lists.
    osc_.UpdateChannelOnOff(true);
    // The range knobs set their axes while the widgets follow the controls; the file's own
    // axis views come last.
    for (const TChannelView& v : c.Channels.Views) {
        if (v.Index >= kAllChannels) continue;
        TAxisControlToolEx& axis = *osc_.ChannelAxis(v.Index);
        axis.SetMinMax(v.Minimum, v.Maximum);
        axis.SetSDS(v.Shift, v.Drift, v.Scale);
    }

    // The signal.
    THeldSignal& frame = st.AdcPrmFrame;
    frame.Header = c.Header;
    st.OldFrameHeader = c.OldFrameHeader;
    st.OldRecorderHeader = c.OldRecorderHeader;
    if (mode == TSignalMode::Osc) {
        frame.Buffer = std::move(p.Samples);
        // Taken from the new holder after the move, as p.Samples is empty by now. The pointer is
        // valid as long as frame.Buffer keeps the packets.
        frame.Place.Memory = frame.Buffer->Data();
        frame.Place.MemorySize = frame.Buffer->Size();
    } else {
        // Release gives the descriptor up, so that p does not close it and the signal can go on
        // reading from the file.
        frame.Place.File = p.File.Release();
        frame.Place.FileOffset = static_cast<std::int64_t>(c.Samples.Offset);
        st.FrameEnds.assign(c.Frames.Ends.begin(), c.Frames.Ends.end());
        // The bar gets the current frame and the count before Finish calls ChangeFrame.
        if (mode == TSignalMode::Frames)
            osc_.Bar().SetFrames(c.Frames.Current, static_cast<int>(c.Frames.Ends.size()));
    }
    Finish(mode, c.View, parts, p.FileName);
    return true;
}

// The signal's header and its sample source must be in place already: the fallback range, the
// record limits and the unpacking depend on them.
void TOscFileReader::Finish(TSignalMode mode, const TViewBlock& view, TReadDataFileSet parts,
                            const std::string& path) {
    TOscState& st = osc_.State();
    TScrollBarModel& bar = osc_.Bar().Model();
    // Frames and recorder streams are still read from the file, so its path is kept; a loaded
    // record does not need it.
    if (mode != TSignalMode::Osc) st.DataFileName = path;
    st.CurSignalMode = mode;
    // With rmReadPrm set, ApplyOurs has made both calls already. Without it the present settings
    // stay, but the mode still has to change.
    if (!HasPart(parts, rmReadPrm)) {
        osc_.ChangeMetMode(mode);
        osc_.ChangeControlPrm();
    }
    const TAdcPrm& h = st.AdcPrmFrame.Header;
    double d0 = view.DataStart, d1 = view.DataEnd;
    // A data range that is no range is the header's own; a view fraction that is not a
    // number keeps the present view.
    if (!std::isfinite(d0) || !std::isfinite(d1) || !(d0 <= d1)) {
        d0 = 0;
        // For example, 1000 samples with a period of 0.002 give a range from 0 to 2.
        d1 = static_cast<double>(h.Samples) * SamplePeriod(h.Rate);
    }
    // The view is stored as fractions of the data range: a range of 10 to 30 with start 0.25 and
    // length 0.5 gives a view from 15 to 25.
    const double v0 = d0 + (d1 - d0) * view.ViewStartFrac;
    const double v1 = d0 + (d1 - d0) * (view.ViewStartFrac + view.ViewLengthFrac);
    const TOscOptions& o = osc_.Options();
    // The old signal's unpacked range is emptied before the new one is unpacked.
    st.UnpackedFirst = st.UnpackedEnd = 0;
    switch (st.CurSignalMode) {
        case TSignalMode::Osc:
            osc_.UnpackToSeries(true);
            break;
        case TSignalMode::Frames:
            osc_.ChangeFrame();
            break;
        default: {
            const double minLen = GetMinRecordTime(h.Rate);
            const double maxLen =
                GetMaxRecordTime(h.Rate, st.CurSignalMode, o.RecordOscMax, o.RecordRecMax);
            // The longest view is capped by the data: a limit of 60 with 20 of data becomes 20.
            bar.SetDataRange(false, d0, d1, minLen, std::min(maxLen, d1 - d0));
            break;
        }
    }
    // Follows the switch so that the new data is set up before the view. A comparison with NaN is
    // false, so bad fractions, like an empty view, change nothing.
    if (v1 > v0) bar.SetView(v0, v1);
    if (mode != TSignalMode::Osc) {
        st.RunTime = view.RunTime;
        osc_.ShowRunTime();
    }
    osc_.UpdateChannelHints();
    // Sent last, when listeners find the mode, the view and the hints already updated.
    osc_.Broadcast(ncode::FileRead);
}

// The id goes on by reference, and RestoreChannelView then looks the sensor up by whatever it
// holds after the merge.
bool TOscFileReader::MergeSensor(std::string& id, const std::vector<TSensorData>& fileSensors) {
    const bool rename = Hooks.RenameIdOpt && Hooks.RenameIdOpt();
    const bool changed = MergeFileSensor(id, fileSensors, catalogue_, rename);
    // Gathers the answers of all channels, so one change is enough for Apply to hand the catalogue
    // back.
    catalogueChanged_ = catalogueChanged_ || changed;
    return changed;
}

// The view is taken by value because the merge works on its SensorID, and the parsed content
// should keep the file's own. An index outside the channels is skipped.
void TOscFileReader::RestoreChannelView(TChannelView v, TReadDataFileSet parts,
                                        const std::vector<TSensorData>& fileSensors) {
    const int c = v.Index;
    if (c < 0 || c >= kAllChannels) return;
    TOscChannelControls& ch = osc_.Controls().Ch[static_cast<std::size_t>(c)];
    TAxisControlToolEx& axis = *osc_.ChannelAxis(c);
    TOscState& st = osc_.State();
    if (c < kAnalogChannels) {
        // Without rmChOptions nothing is merged and the ID is looked up in the user's catalogue as
        // it is. An empty or unknown ID falls back to the default sensor.
        if (HasPart(parts, rmChOptions)) MergeSensor(v.SensorID, fileSensors);
        const TSensorData* known =
            v.SensorID.empty() ? nullptr : FindCatalogueSensor(catalogue_, v.SensorID);
        ch.Sensor = known != nullptr ? *known : DefaultSensor();
        if (TChartAxis* a = axis.Axis()) a->SetInverted(v.Inverse != 0);
        // One byte holds two settings for these two channels: the top bit is the switch, the low
        // seven bits the Pga value. 0x83 sets DifCh5 and gives PgaCh6 the value 3.
        if (c == 5) {
            osc_.Controls().DifCh5 = (v.InputFlags & 0x80) != 0;
            st.PgaCh6 = v.InputFlags & 0x7F;
        } else if (c == 7) {
            osc_.Controls().DifCh7 = (v.InputFlags & 0x80) != 0;
            st.PgaCh8 = v.InputFlags & 0x7F;
        }
    } else {
        // Beyond the analogue channels the same byte is four separate switches: 0x05 turns on
        // ThCh9 and ThPdN and turns the other two off.
        osc_.Controls().ThCh9 = (v.InputFlags & 1) != 0;
        osc_.Controls().ThPdP = (v.InputFlags & 2) != 0;
        osc_.Controls().ThPdN = (v.InputFlags & 4) != 0;
        osc_.Controls().ThAutoLfc = (v.InputFlags & 8) != 0;
    }
    ch.Caption = v.Caption;
    ch.Range = v.Range;
    axis.SetPosition(v.StartPosition, v.EndPosition);
    axis.SetSDS(v.Shift, v.Drift, v.Scale);
    // ApplyOurs sets these limits once more after ControlsToWidgets, which can move the axes
    // through the range knobs.
    axis.SetMinMax(v.Minimum, v.Maximum);
    axis.SetAxisLayout(static_cast<TAxisVLayout>(v.AxisLayout));
    if (HasPart(parts, rmAxisAddPrm)) {
        axis.SetVisibleCaptionBox(v.VisibleCaptionBox != 0);
        axis.SetVisibleSignalBox(v.VisibleSignalBox != 0);
        axis.SetVisibleMarkerBox(v.VisibleMarkerBox != 0);
        axis.SetVisibleGrid(v.VisibleGrid != 0);
        axis.SetVisibleLabel(v.VisibleLabel != 0);
        axis.SetVisibleFrame(v.VisibleFrame != 0);
        axis.SetVisibleMarker(v.VisibleMarker != 0);
        axis.VisibleZoomViewfinder = v.VisibleZoomViewfinder != 0;
    }
    if (HasPart(parts, rmAxisSecPrm)) {
        axis.SetSeriesWidth(v.SeriesWidth);
        axis.SetColor(static_cast<TColor>(v.Color));
    }
    // Box options and places are restored whatever parts holds; only the move, anchor and snap
    // flags depend on it. An axis may lack any of the three boxes.
    if (TAxisSignalBox* b = axis.SignalBox()) {
        b->SetOptions(v.SignalOptions);
        b->SetImpLevel(static_cast<TSignalImpLevel>(v.ImpLevel));
        RestoreBoxPlace(*b, v.SignalBox, parts);
    }
    if (TAxisMarkerBox* b = axis.MarkerBox()) {
        b->SetOptions(v.MarkerOptions);
        RestoreBoxPlace(*b, v.MarkerBox, parts);
    }
    if (TAxisCaptionBox* b = axis.CaptionBox()) {
        b->SetVisibleNumber(v.VisibleNumber != 0);
        b->SetVisibleCaption(v.VisibleCaption != 0);
        b->SetAlignment(static_cast<TCaptionAlignment>(v.Alignment));
        RestoreBoxPlace(*b, v.CaptionBox, parts);
    }
}

// Positions are fractions of the chart, sizes are pixels. While the chart has no width or height,
// the stored size is used uncapped, since a cap of 0 would leave nothing of the box.
void TOscFileReader::RestoreBoxPlace(TCustomBoxToolEx& box, const TBoxPlace& place,
                                     TReadDataFileSet parts) {
    auto* prm = dynamic_cast<TCustomAxisPrmBox*>(&box);
    // Only visible boxes of the axis kind are marked as placed; for another kind the cast gives
    // null and the box is just positioned.
    if (box.Visible() && prm != nullptr) prm->Placed = true;
    // Places come from the file: within the chart, and a fraction that is not a number
    // keeps the present place.
    const int w = osc_.Chart().width(), h = osc_.Chart().height();
    // A -1 in either coordinate means no stored place, and both are then left alone. Otherwise, on
    // a chart 800 wide, 0.25 puts the left edge at 200, and 1.3 is clamped to 1 and gives 800.
    if (place.Left != -1.0 && place.Top != -1.0) {
        if (std::isfinite(place.Left))
            box.SetLeftEx(static_cast<int>(std::lround(std::clamp(place.Left, 0.0, 1.0) * w)));
        if (std::isfinite(place.Top))
            box.SetTopEx(static_cast<int>(std::lround(std::clamp(place.Top, 0.0, 1.0) * h)));
    }
    // A box from a file is never larger than the chart; the box bounds the rest.
    box.SetSize(w > 0 ? std::min(place.Width, w) : place.Width,
                h > 0 ? std::min(place.Height, h) : place.Height);
    // Without this part the box keeps its present rules for moving, sizing and snapping, though
    // its place and size have come from the file.
    if (HasPart(parts, rmAxisAddPrm)) {
        box.EnabledMove = place.EnabledMove != 0;
        box.EnabledSize = place.EnabledSize != 0;
        box.AutoAnchors = place.AutoAnchors != 0;
        box.Anchors = static_cast<TAnchors>(place.Anchors);
        box.SnapToChartRect = place.SnapToChartRect != 0;
        box.SnapToBounds = place.SnapToBounds != 0;
        box.SnapToPoint = place.SnapToPoint != 0;
        box.SnapToRect = place.SnapToRect != 0;
    }
}

}  // namespace vx
