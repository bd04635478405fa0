// The program's start-up installs Qt's own Russian texts: the buttons of question boxes and
// the file dialogs then speak the program's language instead of English.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

#include <map>
#include <string>

#include "main/QtTranslations.h"

namespace vx {
namespace {

QString Plain(QString text) {
    return text.remove('&');
}

TEST(QtTranslations, QuestionBoxButtonsAndFileDialogsSpeakRussian) {
    const std::unique_ptr<QTranslator> texts = InstallQtTranslations();
    ASSERT_NE(texts, nullptr) << "Qt's catalogue (qt6-translations-l10n) is missing";

    QMessageBox box(QMessageBox::Question, "Вопрос", "Сохранить?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } buttons[] = {
        {QMessageBox::Yes, "Да"}, {QMessageBox::No, "Нет"}, {QMessageBox::Cancel, "Отмена"}};
    for (const auto& b : buttons) {
        ASSERT_NE(box.button(b.button), nullptr);
        EXPECT_EQ(Plain(box.button(b.button)->text()), QString::fromUtf8(b.text));
    }

    QFileDialog dialog(nullptr, "Сохранить как");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
    ASSERT_NE(lookIn, nullptr);
    EXPECT_NE(Plain(lookIn->text()), "Look in:");
    EXPECT_TRUE(lookIn->text().contains(QRegularExpression(QString::fromUtf8("[А-Яа-я]"))))
        << lookIn->text().toStdString();
    EXPECT_EQ(Plain(dialog.labelText(QFileDialog::Reject)), "Отмена");
}

// The file dialogs' dates follow the system locale's time format: the program makes it
// Russian, and leaves every other part of the locale as the user has it.
TEST(QtTranslations, DatesBecomeRussianAndTheRestOfTheLocaleStays) {
    using Env = std::map<std::string, std::string>;
    const struct {
        const char* name;
        Env env, want;
    } cases[] = {
        {"nothing set", {}, {{"LC_TIME", "ru_RU.UTF-8"}}},
        {"an English time", {{"LC_TIME", "en_GB.UTF-8"}}, {{"LC_TIME", "ru_RU.UTF-8"}}},
        {"LC_ALL over everything",
         {{"LC_ALL", "de_DE.UTF-8"}, {"LC_NUMERIC", "C"}},
         {{"LC_ALL", ""},
          {"LC_TIME", "ru_RU.UTF-8"},
          {"LC_CTYPE", "de_DE.UTF-8"},
          {"LC_COLLATE", "de_DE.UTF-8"},
          {"LC_MONETARY", "de_DE.UTF-8"},
          {"LC_MESSAGES", "de_DE.UTF-8"},
          {"LC_PAPER", "de_DE.UTF-8"},
          {"LC_NAME", "de_DE.UTF-8"},
          {"LC_ADDRESS", "de_DE.UTF-8"},
          {"LC_TELEPHONE", "de_DE.UTF-8"},
          {"LC_MEASUREMENT", "de_DE.UTF-8"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RussianDatesEnvironment(c.env), c.want);
    }
    // Qt reads a Russian time format as day.month.year, no English month names.
    const QDateTime when(QDate(2026, 12, 17), QTime(15, 0));
    EXPECT_EQ(QLocale(QString::fromStdString(RussianDatesEnvironment({}).at("LC_TIME")))
                  .toString(when, QLocale::ShortFormat),
              "17.12.2026 15:00");
}

}  // namespace
}  // namespace vx
