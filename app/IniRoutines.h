// Ini routines every window unit shares: folders kept as options, the program title's
// suffixes, window bounds in section "Form", and the focus rectangles of a form's controls.
#pragma once

#include <string>
#include <string_view>

#include "platform/IniFile.h"

class QWidget;

namespace vx {

// The folder kept under the key, as a path of this system with a trailing '/' (a stored
// relative or '\' path is taken under the program folder). The default folder is created
// first; it is the result when the key is missing or its folder no longer exists.
std::string ReadDirFromIni(const IniFile& ini, std::string_view section, std::string_view key,
                           const std::string& defaultFolder, const std::string& programFolder);

inline constexpr const char* kTitleVersion = " v0.3.0.9a";
inline constexpr const char* kTitleDate = " / 30.09.22";
// The title with " v0.3.0.9a" when showVersion is on, then " / 30.09.22" when showDate is
// on as well; the title alone otherwise.
std::string TitleWithSuffixes(std::string_view title, bool showVersion, bool showDate);

// Where a form stands: its own bounds, or for a maximised form those of its restored
// placement (unknown when the system cannot give them).
struct TFormPlacement {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Maximized = false;
    bool Known = true;
};
// Section "Form", keys name + ".Left", ".Top", ".Width", ".Height", ".State": a maximised
// form writes its restored bounds and State 1, or only State 0 when they are unknown.
void WriteFormBounds(IniFile& ini, std::string_view formName, const TFormPlacement& placement);
// The same for a window, named by its object name.
void SaveFormBounds(const QWidget& form, IniFile& ini);

// Tooltips of the form and its controls shown or not (the option ShowHint).
void ApplyShowHint(QWidget& form, bool show);

// Focus rectangles of the form's buttons, check boxes, track bars and knobs shown or
// hidden (the option ShowFocus); hidden, the controls still take the focus.
void SetFormFocusRect(QWidget& form, bool show);

}  // namespace vx
