/*
 * Puts a foreign record in the place of the shown signal. ImportForeignFile drops the old signal,
 * stores the samples in the state's frame, as a temporary file for a recorder record or as a
 * memory buffer for the other modes, then sets channels, controls and axes and hands the view to
 * the reader's Finish. Storing comes first because it is the step that can fail: on failure the
 * frame is cleared and the controls are not yet touched. Two flags in the shared state are raised
 * while the controls and channels are being changed.
 */
#include "oscilloscope/files/OscImport.h"

#include <unistd.h>

#include <cstring>

#include "charts/pack/Chart.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/files/OscFilesWindow.h"
#include "oscilloscope/signal/OscControls.h"
#include "oscilloscope/signal/OscOptions.h"
#include "oscilloscope/signal/OscState.h"
#include "platform/Files.h"

namespace vx {

namespace {

// The file name is put in as plain text, so a percent sign in it has no effect. The pattern must
// hold "%s": without it, find gives npos and replace throws.
std::string TempWriteText(const char* pattern, const std::string& file) {
    std::string s = pattern;
    s.replace(s.find("%s"), 2, file);
    return s;
}

// write may take fewer bytes than asked, so the loop goes on with the rest: of 10 bytes with 6
// taken, 4 are left. On false, part of the data may already be in the file.
bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

void SetupImportedChannel(TOscFilesWindow& osc, int channel, double range) {
    // Any other index is ignored. For 0 and 1 the window must supply an axis tool, as the pointer
    // is used without a test.
    if (channel < 0 || channel > 1) return;
    TOscChannelControls& ch = osc.Controls().Ch[static_cast<std::size_t>(channel)];
    TAxisControlToolEx& axis = *osc.ChannelAxis(channel);
    ch.Sensor = DefaultSensor();
    if (TChartAxis* a = axis.Axis()) a->SetInverted(false);
    ch.Range = range;
    axis.SetPosition(0, 100);
    axis.SetSDS(0.5, 0, 1);
    axis.SetMinMax(-range, range);
    axis.SetAxisLayout(channel == 0 ? alLeft : alRight);
}

bool ImportForeignFile(TOscFileReader& reader, TForeignSignal&& sig, TReadDataFileSet parts,
                       const std::string& path, std::string& error) {
    TOscFilesWindow& osc = reader.Window();
    TOscState& st = osc.State();
    reader.DropSignal();
    if (reader.Hooks.RulerHide) reader.Hooks.RulerHide();
    st.FileOrigin = kOriginForeign;

    // A reference into the state: what is set here is at once part of the current signal, so each
    // failure below clears the frame and no header stays behind without its samples.
    THeldSignal& frame = st.AdcPrmFrame;
    frame.Header = sig.Header;
    if (sig.Mode == TSignalMode::Recorder) {
        // A new file, never the old one rewritten: results of an earlier record may still
        // read it.
        const int fd = CreateFileAnew(st.TempFileName);
        if (fd < 0) {
            error = TempWriteText(
                "Не возможно произвести запись данных в текущий временный файл:\r\n%s\r\n"
                "Пожалуйста, сохраните файл под другим именем или в другой папке.",
                st.TempFileName);
            frame.Clear();
            return false;
        }
        if (!WriteAll(fd, sig.Packets.data(), sig.Packets.size())) {
            ::close(fd);
            error = TempWriteText(
                "Не удалось произвести запись данных в выбранный файл:\r\n%s\r\nВозможно, "
                "недостаточно свободного пространства на диске.\r\nПожалуйста, увеличьте "
                "свободное пространство на диске или\r\nсохраните файл на другой диск.",
                st.TempFileName);
            frame.Clear();
            return false;
        }
        // From here the frame holds the descriptor, which stays open; the packets start at its
        // first byte.
        frame.Place.File = fd;
        frame.Place.FileOffset = 0;
    } else {
        frame.Buffer = TFrameBuffer::Make(sig.Packets.size());
        if (!frame.Buffer) {
            error = "no memory for the samples";
            frame.Clear();
            return false;
        }
        std::memcpy(frame.Buffer->Data(), sig.Packets.data(), sig.Packets.size());
        // Place points into the frame's own buffer and is valid only as long as that buffer lives.
        frame.Place.Memory = frame.Buffer->Data();
        frame.Place.MemorySize = frame.Buffer->Size();
    }
    sig.Packets = {};

    // Channels: the present ones among the first two.
    for (int i = 0; i < kAllChannels; ++i) {
        // The test i < 2 also guards the index into Present. The later channels are switched off
        // and their axes hidden; those from kAnalogChannels on have only an axis to hide.
        const bool on = i < 2 && sig.Present[static_cast<std::size_t>(i)];
        if (i < kAnalogChannels) osc.Controls().Ch[static_cast<std::size_t>(i)].On = on;
        osc.ChannelAxis(i)->SetVisible(on);
    }
    if (reader.Hooks.SetActiveTab)
        reader.Hooks.SetActiveTab(!sig.Present[0] && sig.Present[1] ? 1 : 0);

    const double rate = sig.Header.Rate;
    // Without this part, the rate, trigger and mode controls keep their values, though the frame's
    // header already carries the record's rate.
    if (HasPart(parts, rmReadPrm)) {
        st.UpdatingControls = true;
        osc.ShowFileRate(rate);
        osc.Controls().Frec = rate;
        osc.Controls().Trigger = false;
        st.TriggerCh = kTriggerOff;
        osc.ChangeMetMode(sig.Mode);
        st.UpdatingControls = false;
        // Called once the flag is down, with rate, trigger and mode all in place.
        osc.ChangeControlPrm();
    }
    st.LoadingChannels = true;
    for (int i = 0; i < 2; ++i)
        if (sig.Present[static_cast<std::size_t>(i)])
            SetupImportedChannel(osc, i, sig.Range[static_cast<std::size_t>(i)]);
    st.LoadingChannels = false;
    osc.ControlsToWidgets();
    // The channels the file switched on and off reach the analyses' channel lists.
    osc.UpdateChannelOnOff(true);
    // The knobs keep to their series; the axes show the instrument's own ranges.
    for (int i = 0; i < 2; ++i)
        if (sig.Present[static_cast<std::size_t>(i)]) {
            // Repeats the limits SetupImportedChannel gave, because the widget update in between
            // may have put the knob's step there: a range of 7 has to end as -7 to 7.
            const double r = sig.Range[static_cast<std::size_t>(i)];
            osc.ChannelAxis(i)->SetMinMax(-r, r);
        }

    TViewBlock view;
    view.DataStart = sig.DataStart;
    view.DataEnd = sig.DataEnd;
    view.ViewStartFrac = 0;
    view.ViewLengthFrac = sig.ViewLength;
    view.RunTime = sig.RunTimeDays;
    reader.Finish(sig.Mode, view, parts, path);
    return true;
}

}  // namespace vx
