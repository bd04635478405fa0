/*
 * Keeps the analyser's settings in an ini section and its controls and points in fixed-layout byte
 * records. For the ini, SpaKeys walks all shared keys once, and the TReader or TWriter passed to
 * it decides whether a field is filled or stored. For the records, each Encode function and its
 * Decode partner use the same byte offsets, so a change to one needs the same change in the other.
 * Decoding limits the source, channel, rate and text corner to their ranges.
 */
#include "analyses/spectrum/SpaSettings.h"

#include <algorithm>

#include "app/IniSectionKeys.h"
#include "platform/ByteRecord.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"

namespace vx {

namespace {

// One pass over the keys in the section's order, for reading and for writing alike.
template <typename TIo>
void SpaKeys(TIo& io, TSpaWindowSettings& s) {
    io.Str("OpenFlt", s.OpenFlt);
    io.Str("SaveFlt", s.SaveFlt);
    io.Str("OpenSgm", s.OpenSgm);
    io.Str("SaveSgm", s.SaveSgm);
    TSpaControls& c = s.Controls;
    // One Source value is spread over three button keys and gathered again after them. If Source
    // is 1 and the file holds only btSelect as true, screen and select are both true and Source
    // becomes 2. If all three end up false, Source stays as it was. In a write pass the flags come
    // back unchanged, and so does Source.
    bool screen = c.Source == kSpaSrcScreen, select = c.Source == kSpaSrcSelect,
         ruler = c.Source == kSpaSrcRuler;
    io.Bool("btScreen", screen);
    io.Bool("btSelect", select);
    io.Bool("btRuler", ruler);
    // The last button read down wins, as the group's buttons do one after the other.
    if (screen) c.Source = kSpaSrcScreen;
    if (select) c.Source = kSpaSrcSelect;
    if (ruler) c.Source = kSpaSrcRuler;
    // The highest index is 8, as the list has nine items and item 0 is the active channel.
    io.Index("cbCh", c.Channel, 0, kSpaChannelItems - 1);
    io.Bool("btXLg", c.XLg);
    io.Bool("btYdB", c.YdB);
    io.Bool("btAutoScale", c.AutoScale);
    io.Bool("btSyncMarker", c.SyncMarker);
    io.Bool("btSyncScroll", c.SyncScroll);
    io.Bool("cbAutoFrec", c.AutoFrec);
    io.Index("seFrec", c.Frec, kSpaFrecMin, kSpaFrecMax);
    io.WriteOnly("pcFftPage", s.FftPage);
    // The two flags tell which optional switches an axis has; keys for the others are neither read
    // nor written.
    const auto axis = [&io](const std::string& p, TSpaAxisKeys& a, bool boxes, bool finder) {
        io.Bool(p + ".VisibleGrid", a.VisibleGrid);
        io.Bool(p + ".VisibleLabel", a.VisibleLabel);
        if (boxes) {
            io.Bool(p + ".VisibleSignalBox", a.VisibleSignalBox);
            io.Bool(p + ".VisibleMarkerBox", a.VisibleMarkerBox);
        }
        if (finder) io.Bool(p + ".VisibleZoomViewfinder", a.VisibleZoomViewfinder);
        io.Index(p + ".SeriesWidth", a.SeriesWidth, 1, 255);
    };
    const auto grid = [&io](const std::string& p, TSpaGridKeys& g) {
        io.Bool(p + ".GridStatic", g.GridStatic);
        io.Positive(p + ".GridInc", g.GridInc);
        io.Bool(p + ".GridIncAuto", g.GridIncAuto);
        io.Bool(p + ".GridIncVisible", g.GridIncVisible);
        io.Bool(p + ".MGridVisible", g.MGridVisible);
        io.Index(p + ".MGridInc", g.MGridInc, 1, 1000);
        io.Bool(p + ".MGridIncAuto", g.MGridIncAuto);
        io.Bool(p + ".MGridIncVisible", g.MGridIncVisible);
    };
    axis("actxFft", s.Fft, true, false);
    axis("actxFlt", s.Flt, false, false);
    grid("cscbFft", s.FftGrid);
    // The box keys are handled in the middle of the pass, which keeps them at this place in the
    // section's order.
    io.Box("FftMarkerPosBox");
    axis("actxSrc", s.Src, true, true);
    grid("cscbSrc", s.SrcGrid);
    io.Box("SrcMarkerPosBox");
    io.Bool("actxSgm.VisibleLabel", s.SgmVisibleLabel);
    io.Bool("actxSgm.VisibleZoomViewfinder", s.SgmVisibleViewfinder);
    grid("cscbSgm", s.SgmGrid);
    io.Box("SgmMarkerPosBox");
    TSpaPointDefaults& d = s.Points;
    io.Bool("SgmPtVisibleX", d.VisibleX);
    io.Bool("SgmPtVisibleY", d.VisibleY);
    io.Bool("SgmPtVisibleZ", d.VisibleZ);
    io.Bool("SgmPtVisibleRem", d.VisibleRem);
    io.Index("SgmPtTextCorner", d.TextCorner, 0, 3);
    int colour = d.ColorBg;
    io.Index("SgmPtColorBg", colour, 0, 0x00FFFFFF);
    d.ColorBg = colour;
    io.Bool("SgmPtColorBgZ", d.ColorBgZ);
    io.Bool("SgmPtDrawBg", d.DrawBg);
}

// The section's shared reader and writer with what only this section has: a positive float
// and the marker tables' boxes in the tools' own form.
struct TReader : TIniSectionReader {
    // Only references to the ini and the boxes are kept, so both must outlive the reader. Null
    // boxes make Box do nothing.
    TReader(const IniFile& ini, const TSpaBoxKeys* boxes)
        : TIniSectionReader(ini, kSpaSection), Ini(ini), Boxes(boxes) {}
    // A value that is not finite or not above zero keeps the present one.
    void Positive(const std::string& k, double& v) const {
        // Starting from v makes a missing key harmless. With v at 1, a stored -2 or 0 leaves 1 in
        // place, and NaN fails the comparison too.
        double r = v;
        Float(k, r);
        if (r > 0) v = r;
    }
    void Box(const std::string& prefix) const {
        if (Boxes != nullptr && Boxes->Read) Boxes->Read(Ini, prefix);
    }
    const IniFile& Ini;
    const TSpaBoxKeys* Boxes;
};

struct TWriter : TIniSectionWriter {
    TWriter(IniFile& ini, const TSpaBoxKeys* boxes)
        : TIniSectionWriter(ini, kSpaSection), Ini(ini), Boxes(boxes) {}
    // Nothing is checked on writing; a value that is not positive is refused when it is read back.
    void Positive(const std::string& k, double v) { Float(k, v); }
    void Box(const std::string& prefix) {
        if (Boxes != nullptr && Boxes->Write) Boxes->Write(Ini, prefix);
    }
    IniFile& Ini;
    const TSpaBoxKeys* Boxes;
};

}  // namespace

void ReadSpaSettings(const IniFile& ini, TSpaWindowSettings& s, const TSpaBoxKeys* boxes) {
    const TReader r(ini, boxes);
    SpaKeys(r, s);
}

void WriteSpaSettings(IniFile& ini, const TSpaWindowSettings& s, const TSpaBoxKeys* boxes) {
    // An empty text leaves a key already in the ini as it is.
    if (!s.DockText.empty()) ini.WriteString("Window", "6", s.DockText);
    TWriter w(ini, boxes);
    // RestoreOpt is not among the keys of SpaKeys, so ReadSpaSettings does not change it.
    w.Bool("RestoreOpt", s.RestoreOpt);
    // SpaKeys needs a settings object it can modify, even when it only writes.
    TSpaWindowSettings copy = s;
    SpaKeys(w, copy);
}

TSpaPointBytes EncodeSpaPoint(const TSpaPointRecord& p) {
    // Starts zeroed, so bytes 109 to 124, which no field uses, are always 0.
    TSpaPointBytes b{};
    std::uint8_t* d = b.data();
    StoreF64(d + 0, p.X);
    StoreF64(d + 8, p.Y);
    StoreF64(d + 16, p.Z);
    StoreF64(d + 24, p.Time);
    d[32] = p.Format;
    d[33] = p.ShowX ? 1 : 0;
    d[34] = p.ShowY ? 1 : 0;
    d[35] = p.ShowZ ? 1 : 0;
    d[36] = p.ShowRem ? 1 : 0;
    // The remark takes a length byte and 64 characters, 65 bytes from 37 to 101, which is why the
    // corner follows at 102.
    Cp1251ToShortString(p.Remark, d + 37, kSpaRemarkChars);
    d[102] = p.Corner;
    StoreU32(d + 103, static_cast<std::uint32_t>(p.Colour));
    d[107] = p.BgFromZ ? 1 : 0;
    d[108] = p.DrawBg ? 1 : 0;
    return b;
}

// The span's fixed length of 109 bytes covers the last field at 108, so no length check is needed
// here.
TSpaPointRecord DecodeSpaPoint(std::span<const std::uint8_t, kSpaPointHandOver> bytes) {
    const std::uint8_t* d = bytes.data();
    TSpaPointRecord p;
    p.X = LoadF64(d + 0);
    p.Y = LoadF64(d + 8);
    p.Z = LoadF64(d + 16);
    p.Time = LoadF64(d + 24);
    p.Format = d[32];
    p.ShowX = d[33] != 0;
    p.ShowY = d[34] != 0;
    p.ShowZ = d[35] != 0;
    p.ShowRem = d[36] != 0;
    // The length byte may claim up to 255; the text stops at the record's 64 characters.
    p.Remark = ShortStringToUtf8(d + 37, kSpaRemarkChars);
    p.Corner = static_cast<std::uint8_t>(std::min<int>(d[102], 3));
    p.Colour = static_cast<std::int32_t>(LoadU32(d + 103));
    p.BgFromZ = d[107] != 0;
    p.DrawBg = d[108] != 0;
    return p;
}

TSpaBlock EncodeSpaBlock(const TSpaFileHead& head, std::span<const TSpaPointRecord> points) {
    TSpaBlock b;
    // Bytes 0 to 27 carry the controls and the selection, and 92 to 95 the point count; the zeros
    // between them stay.
    b.Record.assign(kSpaBlockHead, 0);
    std::uint8_t* d = b.Record.data();
    const TSpaControls& c = head.Controls;
    d[0] = c.Source;
    d[1] = static_cast<std::uint8_t>(c.Channel);
    d[2] = c.XLg ? 1 : 0;
    d[3] = c.YdB ? 1 : 0;
    d[4] = c.AutoScale ? 1 : 0;
    d[5] = c.SyncMarker ? 1 : 0;
    d[6] = c.SyncScroll ? 1 : 0;
    d[7] = c.AutoFrec ? 1 : 0;
    StoreU32(d + 8, static_cast<std::uint32_t>(c.Frec));
    StoreF64(d + 12, head.SelStart);
    StoreF64(d + 20, head.SelEnd);
    StoreU32(d + kSpaCountOffset, static_cast<std::uint32_t>(points.size()));
    b.Points.reserve(points.size());
    for (const TSpaPointRecord& p : points) b.Points.push_back(EncodeSpaPoint(p));
    return b;
}

bool DecodeSpaHead(std::span<const std::uint8_t> bytes, TSpaFileHead& head) {
    // The check comes before any assignment, so head is untouched on failure. The point count lies
    // beyond these 28 bytes and is not read here.
    if (bytes.size() < kSpaBlockHandOver) return false;
    const std::uint8_t* d = bytes.data();
    TSpaControls& c = head.Controls;
    c.Source = d[0] == kSpaSrcScreen || d[0] == kSpaSrcSelect ? d[0] : kSpaSrcRuler;
    // The byte is unsigned, so only the upper end needs a limit: 200 becomes 8.
    c.Channel = std::min<int>(d[1], kSpaChannelItems - 1);
    c.XLg = d[2] != 0;
    c.YdB = d[3] != 0;
    c.AutoScale = d[4] != 0;
    c.SyncMarker = d[5] != 0;
    c.SyncScroll = d[6] != 0;
    c.AutoFrec = d[7] != 0;
    // The cast to a signed value comes before the clamp, so 0xFFFFFFFF reads as -1 and gives the
    // lowest rate, 1000, not the highest.
    c.Frec = std::clamp(static_cast<int>(static_cast<std::int32_t>(LoadU32(d + 8))), kSpaFrecMin,
                        kSpaFrecMax);
    head.SelStart = LoadF64(d + 12);
    head.SelEnd = LoadF64(d + 20);
    return true;
}

}  // namespace vx
