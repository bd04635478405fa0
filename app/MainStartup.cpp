/*
 * Works out texts and choices for the main window from plain arguments, without touching widgets
 * or files. The two panel tables and the two panel functions share the TDockPanel numbering, where
 * -1 stands for no active panel. The remaining functions stand alone and keep nothing between
 * calls, so they can be called in any order.
 */
#include "app/MainStartup.h"

#include <cstdio>

#include "platform/Cp1251.h"
#include "platform/Files.h"

namespace vx {

// Entry i belongs to the TDockPanel value i, so a new or moved panel has to change the enum and
// both tables together.
const char* const kDockPanelCaptions[kDockPanelCount] = {
    "Осциллограф",          "Генератор",
    "Вторичное напряжение", "Эффективность работы цилиндров",
    "Сравнение цилиндров",  "Давление в цилиндре",
    "Анализатор спектра",   "Электрооборудование",
};
const char* const kDockPanelNames[kDockPanelCount] = {"dcOsc", "dcGen", "dcSec", "dcCyf",
                                                      "dcCmp", "dcCpx", "dcSpa", "dcPwr"};

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine result;
    for (const std::string& arg : args) {
        // Upper case is used for the comparison alone; a file argument is stored as given. Empty
        // arguments are dropped.
        if (Utf8UpperCase(arg) == "-DEBUG")
            result.DebugMode = true;
        else if (!arg.empty())
            result.Files.push_back(arg);
    }
    return result;
}

bool ShouldReportInitError(bool found, bool messageNoInit, int curSignalMode) {
    return !found && messageNoInit && curSignalMode == 0;
}

std::string InitErrorText(std::string_view linkError) {
    std::string text = "Не удалось выполнить инициализацию устройства: ";
    text += linkError;
    text +=
        ".\r\nВозможно, устройство не подключено или занято другим приложением.\r\nПроверьте, "
        "что установлен статический IP адрес и отключен брандмауэр.";
    return text;
}

std::string StatusHintText(std::string_view hint) {
    const std::size_t nul = hint.find('\0');
    if (nul != std::string_view::npos) hint = hint.substr(nul + 1);
    std::string out;
    out.reserve(hint.size());
    for (std::size_t i = 0; i < hint.size(); ++i) {
        // Only a complete CR LF pair is replaced; a lone CR or LF is copied. "Open\0Open
        // file\r\nCtrl+O" gives "Open file. Ctrl+O".
        if (hint[i] == '\r' && i + 1 < hint.size() && hint[i + 1] == '\n') {
            out += ". ";
            ++i;
        } else {
            out += hint[i];
        }
    }
    return out;
}

std::string ScreenShotFileName(const std::string& programFolder, const std::string& appTitle,
                               const std::tm& t) {
    char stamp[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as "24.01". The usual stamp
    // takes 18 characters.
    std::snprintf(stamp, sizeof stamp, " %02d.%02d.%02d %02d-%02d-%02d", t.tm_year % 100,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return IncludePath(programFolder, "Screen/") + appTitle + stamp + ".png";
}

TDockPanel ActiveWindowOf(int activePanel) {
    // The first test covers -1, dpOsc and dpGen, the second anything past the table, so the cast
    // below sees only dpSec to dpPwr.
    if (activePanel <= dpGen || activePanel >= kDockPanelCount) return dpOsc;
    return static_cast<TDockPanel>(activePanel);
}

int OptionsPageFor(int activePanel) {
    return activePanel == dpSec ? 4 : 0;
}

}  // namespace vx
