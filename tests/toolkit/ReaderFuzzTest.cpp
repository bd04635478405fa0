// Short fuzz runs of the toolkit's readers of outside input, seeded with what our own
// writers make: the RTF of the notes and the layout text of "Desktop.cfg". A fixed number
// of inputs from a fixed seed; each must read without a fault (the sanitizers of CI watch),
// and what reads must write back to a text that reads to the same again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>
#include <random>

#include "tests/platform/Mutate.h"
#include "toolkit/DockManager.h"
#include "toolkit/RichText.h"

namespace vx {
namespace {

// What a reader of the notes sees: per character its family, size, look and colour.
std::string Looks(const QTextDocument& doc) {
    std::string out;
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next()) {
        out += std::to_string(static_cast<int>(b.blockFormat().alignment() &
                                               Qt::AlignHorizontal_Mask)) +
               ":";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QStringList families = f.fontFamilies().toStringList();
            const QString family = families.isEmpty() || families.front().isEmpty()
                                       ? doc.defaultFont().family()
                                       : families.front();
            out += "(" + family.toStdString() + "|" + std::to_string(f.fontPointSize()) + "|" +
                   std::to_string(f.fontWeight()) + std::to_string(f.fontItalic()) +
                   std::to_string(f.fontUnderline()) + std::to_string(f.fontStrikeOut()) +
                   (f.hasProperty(QTextFormat::ForegroundBrush)
                        ? f.foreground().color().name().toStdString()
                        : std::string()) +
                   ")" + it.fragment().text().toStdString();
        }
        out += "\n";
    }
    return out;
}

// Read, write, read again: the second reading looks as the first and writes the same.
void ExpectRtfRoundTrip(const std::string& rtf, const std::string& what) {
    QTextDocument first;
    ReadRtf(rtf, first);
    const std::string written = WriteRtf(first);
    QTextDocument second;
    const TRtfReadResult r = ReadRtf(written, second);
    EXPECT_TRUE(r.Complete) << what << ": " << r.Error;
    EXPECT_EQ(Looks(second), Looks(first)) << what;
    EXPECT_EQ(WriteRtf(second), written) << what;
}

TEST(RichText, FontNamesSurviveWritingAndReadingAgain) {
    const struct {
        const char* name;
        std::string rtf;
    } cases[] = {
        {"an empty name", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil ;}}"
                          "\\f1 a\\f0 b\\par}"},
        {"a name of blanks", "{\\rtf1\\deff0{\\fonttbl{\\f0 Tahoma;}{\\f1 \\tab ;}}\\f1 a\\par}"},
        {"a name with a tab", "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Liberation\\tab Sans;}}"
                              "\\f1 a\\f0 b\\par}"},
        {"a name with a semicolon as \\'3b",
         "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 A\\'3bB;}}\\f1 a\\par}"},
        {"a name in braces", "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 A\\{B\\};}}\\f1 a\\par}"},
        {"a default that is not in the table",
         "{\\rtf1\\deff5{\\fonttbl{\\f0 Arial;}}\\f3 a\\par}"},
    };
    for (const auto& c : cases) ExpectRtfRoundTrip(c.rtf, c.name);
}

TEST(ReaderFuzz, RtfShortRun) {
    QTextDocument doc;
    QFont base("Arial");
    base.setPointSizeF(10);
    doc.setDefaultFont(base);
    QTextCursor cursor(&doc);
    QTextCharFormat f;
    f.setFontFamilies(QStringList{"Tahoma"});
    f.setFontWeight(QFont::Bold);
    f.setForeground(QColor(200, 10, 10));
    cursor.insertText("Двигатель 1.6\t16V {x} \\ ", f);
    f.setFontFamilies(QStringList{"Courier New"});
    f.setFontItalic(true);
    f.setFontPointSize(14);
    cursor.insertText(QString::fromUtf8("x≠y \U0001F600"), f);
    cursor.insertBlock();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    cursor.insertText("свечи", QTextCharFormat());
    const std::string seed = WriteRtf(doc);

    std::mt19937_64 rng(55);
    for (int i = 0; i < 1500 && !HasFailure(); ++i) {
        const std::string input = test::Mutate(seed, rng);
        ExpectRtfRoundTrip(input, "input " + std::to_string(i));
    }
}

TEST(ReaderFuzz, DesktopLayoutShortRun) {
    QMainWindow window;
    window.resize(1000, 700);
    auto* docks = new TDockManager(window);
    for (const char* name : {"dcA", "dcB", "dcC"}) {
        QDockWidget* d = docks->AddPanel(name, QString(name).mid(2));
        d->setWidget(new QLabel(name));
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    docks->RunCommand(1, 0xF000, 3);
    docks->Float(2, true);
    const std::string seed = docks->SaveLayout(1);

    std::mt19937_64 rng(56);
    for (int i = 0; i < 150; ++i) {
        std::string input = seed;
        if (i % 2 == 0) {
            input = test::Mutate(seed, rng);
        } else {
            // The window state's own bytes, damaged under a good base64 text.
            const std::size_t at = seed.find("State=") + 6, end = seed.find('\r', at);
            const std::string state = test::Mutate(
                QByteArray::fromBase64(QByteArray::fromStdString(seed.substr(at, end - at)))
                    .toStdString(),
                rng);
            input.replace(at, end - at,
                          QByteArray::fromStdString(state).toBase64().toStdString());
        }
        int active = -1;
        docks->LoadLayout(input, active);
        QApplication::processEvents();
        // Whatever was applied is a layout that reads back whole.
        const std::string again = docks->SaveLayout(active);
        EXPECT_TRUE(docks->LoadLayout(again, active)) << "input " << i;
        EXPECT_EQ(docks->SaveLayout(active), again) << "input " << i;
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace vx
