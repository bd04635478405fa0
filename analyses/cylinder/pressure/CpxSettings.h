// What the cylinder-pressure window keeps in section "Cpx" of the program's ini or a
// workspace: the view and panel buttons, the analysis inputs and the extender list. A plain
// model: the window copies it into its controls and back; the unit writes it itself while
// no window exists.
#pragma once

#include <string>
#include <vector>

namespace vx {

class IniFile;

inline constexpr const char* kCpxSection = "Cpx";
// Stored line breaks of the extender list: the four characters as they stand.
inline constexpr const char* kCpxLineBreak = "#13#10";
// A stored list or line longer than this is cut (the list is typed by hand).
inline constexpr std::size_t kCpxExtenderItemsMax = 200;
inline constexpr std::size_t kCpxExtenderTextMax = 100;
inline constexpr std::size_t kCpxOrderTextMax = 26;

// The list an empty stored list becomes.
const std::vector<std::string>& DefaultExtenderList();

// The displacement's range, cm3.
inline constexpr double kCpxVeMin = 600;
inline constexpr double kCpxVeMax = 6000;

struct TCpxOptions {
    std::string SaveResult;  // empty: the program folder's "Report" folder
    bool View1 = true;       // one pulse in +-360
    bool View2 = false;      // two pulses in 0..720
    bool PsCur = true, PsAvr = false;
    bool MaCur = false, MaAvr = true;
    bool PhCur = false, PhAvr = true;
    bool CyclePanel = true;
    bool LoadPanel = true;
    std::string CylinderOrder = "1-3-4-2";
    std::string Extender;
    std::vector<std::string> ExtenderList = DefaultExtenderList();
    double Ve = 1600;  // displacement, cm3, 600..6000
    int ChPs = 4;      // pressure channel item 0..7
    int ChCp = 0;      // crank item: 0 "Нет", 1..8 the channels
    int ChTr = 0;      // synchronisation item: 0 "Нет", 1
    bool operator==(const TCpxOptions&) const = default;
};

// The stored text's lines ("#13#10" between them; a trailing break gives no empty line),
// cut to the limits above.
std::vector<std::string> SplitExtenderList(const std::string& stored);
std::string JoinExtenderList(const std::vector<std::string>& items);

// Reads the keys; a missing key keeps what o holds, a value out of its control's range (or
// a pair of view buttons both off or both on, a current/average pair both off) falls back
// to the designed state. The extender list is read only with firstLoad.
void ReadCpxOptions(const IniFile& ini, TCpxOptions& o, bool firstLoad);
void WriteCpxOptions(IniFile& ini, const TCpxOptions& o);
// Limits every value to its control's range (the designed value where there is none).
void ClampCpxOptions(TCpxOptions& o);

// The stroke panels' captions and the load classes' captions.
inline constexpr const char* kCpxStrokeCaptions[4] = {"Впуск", "Сжатие", "Раб. ход", "Выпуск"};

}  // namespace vx
