// The notes window and the data files: notes typed into the program's notes window go into
// a save (which leaves them unmodified) and come back, font and text, when the file is
// opened; a file without notes leaves the window empty.
#include <QComboBox>

#include "app/MainOptions.h"
#include "app/Remark.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/files/OscNotesFile.h"
#include "tests/oscilloscope/OscSaveFixture.h"
#include "toolkit/RichEdit.h"

namespace vx {
namespace {

class OscNotesFile : public test::OscSaveFixture {
protected:
    void SetUp() override {
        test::OscSaveFixture::SetUp();
        remark_ = std::make_unique<TRemarkUnit>(config_, options_);
        remark_->ScreenSize = [] { return QSize(1024, 768); };
        ConnectOscNotes(win_->FileMenu().Writer().Hooks, win_->FileReader().Hooks, *remark_);
    }
    void TearDown() override {
        remark_.reset();
        test::OscSaveFixture::TearDown();
    }
    TfmRemark& Form() { return *remark_->Form(); }
    std::string Text() { return Form().Editor().toPlainText().toStdString(); }
    bool Open(const std::string& path) {
        return win_->FileReader().ReadDataFile(path, kDefaultReadDataFileSet);
    }

    TMainOptions options_;
    std::unique_ptr<TRemarkUnit> remark_;
};

TEST_F(OscNotesFile, NotesGoIntoASaveAndComeBackWithAnOpen) {
    HoldRecord(3000);
    Show();
    ASSERT_TRUE(remark_->CreateRemarkForm());
    Form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
    Form().Editor().setFocus();
    QTest::keyClicks(&Form().Editor(), "Misfire 3 ");
    Form().Editor().insertPlainText(QString::fromUtf8("цилиндр"));
    Form().SetFontSizeText("14");
    Form().SetStyleDown(true, false, true);
    ASSERT_TRUE(Form().Modified());
    const std::string withNotes = files_ / "notes.vx4";
    ASSERT_TRUE(Save(withNotes, kSaveWhole));
    EXPECT_FALSE(Form().Modified());
    test::ReadBack back(withNotes);
    ASSERT_TRUE(back.ok);
    ASSERT_TRUE(back.c.Notes.has_value());
    EXPECT_EQ(back.c.Notes->FontSize, 14);
    EXPECT_EQ(back.c.Notes->Bold, 1);

    // Empty notes: no notes block.
    Form().PressNew();
    const std::string without = files_ / "plain.vx4";
    ASSERT_TRUE(Save(without, kSaveWhole));
    EXPECT_FALSE(test::ReadBack(without).c.Notes.has_value());

    // Other notes and font, then the file: its notes and font come back, unmodified.
    QTest::keyClicks(&Form().Editor(), "other");
    Form().SetFontSizeText("9");
    Form().SetStyleDown(false, true, false);
    Form().hide();
    ASSERT_TRUE(Open(withNotes));
    EXPECT_EQ(Text(), "Misfire 3 цилиндр");
    EXPECT_EQ(Form().FontSizeText(), "14");
    EXPECT_TRUE(Form().BoldDown());
    EXPECT_FALSE(Form().ItalicDown());
    EXPECT_TRUE(Form().UnderlineDown());
    EXPECT_FALSE(Form().Modified());
    EXPECT_TRUE(Form().isVisible());
    EXPECT_FALSE(remark_->RemarkFilling);
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(Form().grab().save(QString(VX_TEST_OUTPUT_DIR) + "/osc-notes-from-file.png"));

    // A file without notes empties the window.
    ASSERT_TRUE(Open(without));
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(Form().Modified());
}

TEST_F(OscNotesFile, WithoutTheNotesWindowNothingIsSavedOrCreated) {
    HoldRecord(3000);
    Show();
    ASSERT_EQ(remark_->Form(), nullptr);
    const std::string plain = files_ / "plain.vx4";
    ASSERT_TRUE(Save(plain, kSaveWhole));
    EXPECT_FALSE(test::ReadBack(plain).c.Notes.has_value());
    ASSERT_TRUE(Open(plain));
    EXPECT_EQ(remark_->Form(), nullptr);  // no notes: the window is not made for nothing
}

}  // namespace
}  // namespace vx
