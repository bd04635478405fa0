// Qt's own texts (file dialogs, the buttons of question boxes, context menus of edits) in
// the program's language, Russian, whatever the system's locale: Qt's catalogue from the
// system's Qt translations folder (Debian: qt6-translations-l10n).
#pragma once

#include <map>
#include <memory>
#include <string>

class QTranslator;

namespace vx {

// Installs the catalogue into the application; it stays installed while the result lives.
// Null (and a log line) when the catalogue cannot be loaded: Qt then speaks English.
std::unique_ptr<QTranslator> InstallQtTranslations();

// The file dialogs write dates in the system locale's time format, which Qt reads from the
// environment once, before the application object exists. The program's dates are Russian:
// the variables to set (an empty value: unset) so that the time format is Russian and every
// other part of the locale stays as it was. env: the variables as they are (absent: unset).
std::map<std::string, std::string> RussianDatesEnvironment(
    const std::map<std::string, std::string>& env);
// Applies it to the process; before the application object.
void UseRussianDates();

}  // namespace vx
