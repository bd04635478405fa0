/*
 * Copies the oscilloscope's state from its face into a plain record that analyses can read without
 * going back to the face. Each group of values (view, selection, channels, sensor lines, ruler) is
 * fetched once into a local and then spread over the record's fields.
 */
#include "main/OscSnapshotFill.h"

#include <cmath>

namespace vx {

// The loops below rely on this layout: indexes 0 to 7 are the analog channels and 8 is the
// synchronisation channel.
static_assert(kAnalogChannels == 8 && kSyncChannel == kAnalogChannels);

void FillOscSnapshot(const TOscFace& face, TOscSnapshot& s) {
    s = TOscSnapshot{};
    s.Header = face.CurAdcPrm();
    s.SignalMode = face.SignalMode();
    s.Source = face.CurSignalSource();
    s.Running = face.RegRunning();

    const TOscView view = face.View();
    s.DataMin = view.DataMin;
    s.DataMax = view.DataMax;
    s.ViewMin = view.AxisMin;
    s.ViewMax = view.AxisMax;

    const TOscSelection sel = face.Selection();
    s.SelectionActive = sel.Active;
    s.SelectionStart = sel.Start;
    s.SelectionEnd = sel.End;
    s.Marker1 = face.MarkerTime(1);
    s.Marker2 = face.MarkerTime(2);

    const TOscChannels ch = face.Channels();
    const TOscSensorLines lines = face.SensorLines();
    for (std::size_t i = 0; i < kAnalogChannels; ++i) {
        s.ChannelOn[i] = ch.On[i];
        s.Inverted[i] = ch.Inverted[i];
        s.SensorLinear[i] = lines.Linear[i];
        // The slope and offset count only for a linear sensor; another one gets the default line,
        // with SensorLinear false to tell them apart.
        s.Sensors[i] =
            lines.Linear[i] ? TSnapSensorLine{lines.Slope[i], lines.Offset[i]} : TSnapSensorLine{};
        s.SensorIds[i] = lines.Ids[i];
        s.SensorPrefix[i] = lines.Prefix[i];
    }
    // One step further than the loop above: index 8, the synchronisation channel, has a caption
    // and a colour but no sensor.
    for (std::size_t i = 0; i <= kAnalogChannels; ++i) {
        s.Captions[i] = ch.Captions[i];
        s.Colours[i] = ch.Colours[i];
    }
    s.ActiveChannel = ch.Active;
    s.SyncOn = ch.SyncOn;

    const TOscRulerState r = face.Ruler();
    s.Ruler.Visible = r.Visible;
    s.Ruler.StartPosition = r.StartPosition;
    s.Ruler.EndPosition = r.EndPosition;
    s.Ruler.Scale = r.PiecewiseScale;
    s.Ruler.TableOn = r.Piecewise;
    s.Ruler.Positions = r.AutotuneTimes;
    s.Ruler.Degrees = r.AutotuneValues;

    s.Insignificant = face.Insignificant();
    s.DataFileName = face.DataFilePath();
}

TOscSnapshot OscSnapshotOf(const TOscFace& face) {
    TOscSnapshot s;
    FillOscSnapshot(face, s);
    return s;
}

void ChannelSensorOf(const TOscFace* face, int channel, std::string& unit, double& top) {
    unit.clear();
    // NaN compares unequal even to itself, so callers have to test the top with std::isnan.
    top = std::nan("");
    if (face == nullptr || channel < 0 || channel >= kAnalogChannels) return;
    const TOscSensorLines lines = face->SensorLines();
    unit = lines.Units[static_cast<std::size_t>(channel)];
    top = lines.Top[static_cast<std::size_t>(channel)];
}

}  // namespace vx
