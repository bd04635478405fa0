/*
 * Makes Qt speak Russian in two separate steps: the process environment is changed so that dates
 * take the Russian format, and Qt's own catalogue is installed as a translator. The first must run
 * before the application object is created, the second after it. RussianDatesEnvironment only
 * computes the changes from a map, and UseRussianDates reads and writes the real variables around
 * it.
 */
#include "main/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtGlobal>

#include "platform/Log.h"

namespace vx {

std::unique_ptr<QTranslator> InstallQtTranslations() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    // Installing is tried only after a successful load. Qt does not take ownership, so the caller
    // must keep the returned pointer; destroying the translator removes it from the application.
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_", folder) ||
        !QCoreApplication::installTranslator(translator.get())) {
        LogWarning("main", "Qt's Russian texts not found in " + folder.toStdString());
        return nullptr;
    }
    return translator;
}

namespace {

constexpr const char* kRussianTime = "ru_RU.UTF-8";
// LC_ALL overrides every category; its other categories keep its value one by one.
constexpr const char* kCategories[] = {"LC_CTYPE",     "LC_NUMERIC",    "LC_COLLATE", "LC_MONETARY",
                                       "LC_MESSAGES",  "LC_PAPER",      "LC_NAME",    "LC_ADDRESS",
                                       "LC_TELEPHONE", "LC_MEASUREMENT"};

}  // namespace

// With only LC_ALL=en_US.UTF-8 set, the result holds an empty LC_ALL, the ten categories as
// en_US.UTF-8 and LC_TIME as ru_RU.UTF-8. With LC_ALL absent or empty, it holds LC_TIME alone.
std::map<std::string, std::string> RussianDatesEnvironment(
    const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> out;
    const auto all = env.find("LC_ALL");
    if (all != env.end() && !all->second.empty()) {
        // LC_ALL has to go, as it would outrank the LC_TIME set below.
        out["LC_ALL"] = "";
        for (const char* category : kCategories)
            if (const auto it = env.find(category); it == env.end() || it->second.empty())
                out[category] = all->second;
    }
    out["LC_TIME"] = kRussianTime;
    return out;
}

void UseRussianDates() {
    std::map<std::string, std::string> env;
    for (const char* name : {"LC_ALL", "LC_TIME"})
        env[name] = qEnvironmentVariable(name).toStdString();
    for (const char* category : kCategories)
        if (qEnvironmentVariableIsSet(category))
            env[category] = qEnvironmentVariable(category).toStdString();
    for (const auto& [name, value] : RussianDatesEnvironment(env)) {
        if (value.empty())
            qunsetenv(name.c_str());
        else
            qputenv(name.c_str(), QByteArray::fromStdString(value));
    }
}

}  // namespace vx
