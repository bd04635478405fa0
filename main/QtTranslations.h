// Qt's own texts (file dialogs, the buttons of question boxes, context menus of edits) in
// the program's language, Russian, whatever the system's locale: Qt's catalogue from the
// system's Qt translations folder (Debian: qt6-translations-l10n).
#pragma once

#include <memory>

class QTranslator;

namespace vx {

// Installs the catalogue into the application; it stays installed while the result lives.
// Null (and a log line) when the catalogue cannot be loaded: Qt then speaks English.
std::unique_ptr<QTranslator> InstallQtTranslations();

}  // namespace vx
