#include "main/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/Log.h"

namespace vx {

std::unique_ptr<QTranslator> InstallQtTranslations() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_", folder) ||
        !QCoreApplication::installTranslator(translator.get())) {
        LogWarning("main", "Qt's Russian texts not found in " + folder.toStdString());
        return nullptr;
    }
    return translator;
}

}  // namespace vx
