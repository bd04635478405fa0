/*
 * Turns the window's options into the keys of one ini section and back, and repairs what does not
 * fit. Reading fills the model key by key and ends in ClampCpxOptions, so values that depend on
 * each other are judged once all of them are in. Writing stores the model as it stands, without
 * clamping. The extender list travels as one string, joined on write and split on the first load.
 */
#include "analyses/cylinder/pressure/CpxSettings.h"

#include <cmath>

#include "app/IniSectionKeys.h"
#include "platform/IniFile.h"

namespace vx {

namespace {

// Cuts a text to at most max characters of UTF-8 (never inside a character).
std::string CutUtf8(const std::string& s, std::size_t max) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only lead bytes are counted.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        // Cuts before the lead byte of the first character too many: "Нет" with max 2 stops at
        // byte 4 and gives "Не".
        if (chars == max) return s.substr(0, i);
        ++chars;
    }
    return s;
}

// A pair of buttons of which at least one stays down: both off -> the designed pair.
void KeepOneDown(bool& cur, bool& avr, bool designedCur, bool designedAvr) {
    if (!cur && !avr) {
        cur = designedCur;
        avr = designedAvr;
    }
}

}  // namespace

const std::vector<std::string>& DefaultExtenderList() {
    static const std::vector<std::string> list = {"Нет",         "60x4 Сталь",     "80x4 Сталь",
                                                  "140x4 Сталь", "120x5 Алюминий", "300x3 Резина"};
    return list;
}

std::vector<std::string> SplitExtenderList(const std::string& stored) {
    std::vector<std::string> items;
    const std::string br = kCpxLineBreak;
    std::size_t at = 0;
    // Lines past the item limit are dropped; an empty text gives no items, while an empty line
    // between two breaks stays as an empty item.
    while (at < stored.size() && items.size() < kCpxExtenderItemsMax) {
        const std::size_t next = stored.find(br, at);
        const std::size_t end = next == std::string::npos ? stored.size() : next;
        items.push_back(CutUtf8(stored.substr(at, end - at), kCpxExtenderTextMax));
        if (next == std::string::npos) break;
        at = next + br.size();
    }
    return items;
}

// Ends each item with a break, the last one too; SplitExtenderList stops there, so {"a", "b"}
// comes back as two items, not three.
std::string JoinExtenderList(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& item : items) s += item + kCpxLineBreak;
    return s;
}

void ClampCpxOptions(TCpxOptions& o) {
    const TCpxOptions d;
    // Equal means both on or both off; exactly one view must be chosen, so the pair is reset
    // together.
    if (o.View1 == o.View2) {
        o.View1 = d.View1;
        o.View2 = d.View2;
    }
    KeepOneDown(o.PsCur, o.PsAvr, d.PsCur, d.PsAvr);
    KeepOneDown(o.MaCur, o.MaAvr, d.MaCur, d.MaAvr);
    KeepOneDown(o.PhCur, o.PhAvr, d.PhCur, d.PhAvr);
    o.CylinderOrder = CutUtf8(o.CylinderOrder, kCpxOrderTextMax);
    o.Extender = CutUtf8(o.Extender, kCpxExtenderTextMax);
    // Only ever shortens the list; resizing without the test would pad it with empty items.
    if (o.ExtenderList.size() > kCpxExtenderItemsMax) o.ExtenderList.resize(kCpxExtenderItemsMax);
    for (std::string& item : o.ExtenderList) item = CutUtf8(item, kCpxExtenderTextMax);
    // NaN fails both comparisons and would slip through without the isfinite test.
    if (!std::isfinite(o.Ve) || o.Ve < kCpxVeMin || o.Ve > kCpxVeMax) o.Ve = d.Ve;
    if (o.ChPs < 0 || o.ChPs > 7) o.ChPs = d.ChPs;
    if (o.ChCp < 0 || o.ChCp > 8) o.ChCp = d.ChCp;
    if (o.ChTr < 0 || o.ChTr > 1) o.ChTr = d.ChTr;
}

void ReadCpxOptions(const IniFile& ini, TCpxOptions& o, bool firstLoad) {
    const TIniSectionReader r(ini, kCpxSection);
    r.Str("SaveResult", o.SaveResult);
    r.Bool("btView1", o.View1);
    r.Bool("btView2", o.View2);
    r.Bool("btPsCur", o.PsCur);
    r.Bool("btPsAvr", o.PsAvr);
    r.Bool("btMaCur", o.MaCur);
    r.Bool("btMaAvr", o.MaAvr);
    r.Bool("btPhCur", o.PhCur);
    r.Bool("btPhAvr", o.PhAvr);
    r.Bool("btCyclePanel", o.CyclePanel);
    r.Bool("btLoadPanel", o.LoadPanel);
    r.Str("cbCylinderOrder", o.CylinderOrder);
    r.Str("cbExtender", o.Extender);
    // Later reads leave the list in o untouched, so a workspace loaded afterwards does not replace
    // it.
    if (firstLoad) {
        std::string list;
        r.Str("cbExtenderList", list);
        o.ExtenderList = SplitExtenderList(list);
        if (o.ExtenderList.empty()) o.ExtenderList = DefaultExtenderList();
    }
    // Out of their ranges, the displacement and the channels take the designed values.
    const TCpxOptions designed;
    r.Within("seVe", o.Ve, kCpxVeMin, kCpxVeMax, designed.Ve);
    // The channel items get their range check in ClampCpxOptions, which therefore has to stay the
    // last step.
    r.Int("cbChPs", o.ChPs);
    r.Int("cbChCp", o.ChCp);
    r.Int("cbChTr", o.ChTr);
    ClampCpxOptions(o);
}

void WriteCpxOptions(IniFile& ini, const TCpxOptions& o) {
    const char* s = kCpxSection;
    ini.WriteString(s, "SaveResult", o.SaveResult);
    ini.WriteBool(s, "btView1", o.View1);
    ini.WriteBool(s, "btView2", o.View2);
    ini.WriteBool(s, "btPsCur", o.PsCur);
    ini.WriteBool(s, "btPsAvr", o.PsAvr);
    ini.WriteBool(s, "btMaCur", o.MaCur);
    ini.WriteBool(s, "btMaAvr", o.MaAvr);
    ini.WriteBool(s, "btPhCur", o.PhCur);
    ini.WriteBool(s, "btPhAvr", o.PhAvr);
    ini.WriteBool(s, "btCyclePanel", o.CyclePanel);
    ini.WriteBool(s, "btLoadPanel", o.LoadPanel);
    ini.WriteString(s, "cbCylinderOrder", o.CylinderOrder);
    ini.WriteString(s, "cbExtender", o.Extender);
    // Written every time, though read back only on the first load; an empty list is stored as
    // empty text and returns as the default list.
    ini.WriteString(s, "cbExtenderList", JoinExtenderList(o.ExtenderList));
    ini.WriteFloat(s, "seVe", o.Ve);
    ini.WriteInteger(s, "cbChPs", o.ChPs);
    ini.WriteInteger(s, "cbChCp", o.ChCp);
    ini.WriteInteger(s, "cbChTr", o.ChTr);
}

}  // namespace vx
