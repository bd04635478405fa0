// The program's start-up installs Qt's own Russian texts: the buttons of question boxes and
// the file dialogs then speak the program's language instead of English.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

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

}  // namespace
}  // namespace vx
