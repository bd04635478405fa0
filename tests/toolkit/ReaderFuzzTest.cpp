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
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "tests/platform/Mutate.h"
#include "toolkit/DockManager.h"
#include "toolkit/RichText.h"

namespace vx {
namespace {

// What a reader of the notes sees: per character its family, size, look and colour.
std::string Looks(const QTextDocument& doc) {
    std::string out;
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next()) {
        out += std::to_string(
                   static_cast<int>(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask)) +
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
        {"an empty name",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil ;}}"
         "\\f1 a\\f0 b\\par}"},
        {"a name of blanks", "{\\rtf1\\deff0{\\fonttbl{\\f0 Tahoma;}{\\f1 \\tab ;}}\\f1 a\\par}"},
        {"a name with a tab",
         "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Liberation\\tab Sans;}}"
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

// The fuzz runs' window: three panels, the second docked on the right, the third floating.
struct TLayoutSite {
    QMainWindow window;
    TDockManager* docks = nullptr;

    TLayoutSite() {
        window.resize(1000, 700);
        docks = new TDockManager(window);
        for (const char* name : {"dcA", "dcB", "dcC"}) {
            QDockWidget* d = docks->AddPanel(name, QString(name).mid(2));
            d->setWidget(new QLabel(name));
        }
    }
    bool Show() {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return false;
        docks->RunCommand(1, 0xF000, 3);
        docks->Float(2, true);
        return true;
    }
    // Loads text; what it applied, saved, must load and save back the same.
    void ExpectLoadSavesBackTheSame(const std::string& text, const std::string& what) {
        int active = -1;
        docks->LoadLayout(text, active);
        QApplication::processEvents();
        const std::string again = docks->SaveLayout(active);
        EXPECT_TRUE(docks->LoadLayout(again, active)) << what;
        EXPECT_EQ(docks->SaveLayout(active), again) << what;
    }
};

// A panel floated by its own key without a geometry stays where the load put it, whatever
// else of the layout was damaged.
TEST(DesktopLayout, APanelFloatedWithoutAGeometrySavesBackTheSame) {
    const struct {
        const char* name;
        const char* from;
        const char* to;
    } cases[] = {
        {"a whole layout", "", ""},
        {"the window's place damaged", "Window=", "Window=x"},
        {"the state damaged", "State=", "State=A"},
    };
    for (const auto& c : cases) {
        TLayoutSite site;
        ASSERT_TRUE(site.Show());
        std::string text = site.docks->SaveLayout(1);
        const std::string docked = "[dcA]\r\nVisible=1\r\nFloating=0";
        ASSERT_NE(text.find(docked), std::string::npos);
        text.replace(text.find(docked), docked.size(), "[dcA]\r\nVisible=1\r\nFloating=1");
        if (*c.from != 0) text.replace(text.find(c.from), std::strlen(c.from), c.to);
        site.ExpectLoadSavesBackTheSame(text, c.name);
    }
}

TEST(ReaderFuzz, DesktopLayoutShortRun) {
    TLayoutSite site;
    ASSERT_TRUE(site.Show());
    const std::string seed = site.docks->SaveLayout(1);

    // Seed 7 reaches a panel floated by a damaged key without its geometry.
    const struct {
        unsigned seed;
        int inputs;
    } runs[] = {{56, 150}, {7, 300}};
    for (const auto& run : runs) {
        std::mt19937_64 rng(run.seed);
        for (int i = 0; i < run.inputs && !HasFailure(); ++i) {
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
            site.ExpectLoadSavesBackTheSame(
                input, "seed " + std::to_string(run.seed) + " input " + std::to_string(i));
        }
    }
}

}  // namespace
}  // namespace vx
