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
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/platform/Mutate.h"
#include "toolkit/DockManager.h"
#include "toolkit/ImageCodecs.h"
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

// The fuzz runs' window: three panels (or up to eight, all tabbed with the first), the
// second docked on the right, the third floating.
struct TLayoutSite {
    QMainWindow window;
    TDockManager* docks = nullptr;

    explicit TLayoutSite(int count = 3) {
        window.resize(1000, 700);
        docks = new TDockManager(window);
        for (const char* name : {"dcA", "dcB", "dcC", "dcD", "dcE", "dcF", "dcG", "dcH"}) {
            if (docks->Count() == count) break;
            QDockWidget* d = docks->AddPanel(name, QString(name).mid(2));
            d->setWidget(new QLabel(name));
        }
    }
    bool ShowTabbed() {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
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

// A layout text's value of a key (the first of that name from a given place on).
std::string ValueOf(const std::string& text, const std::string& key, std::size_t from = 0) {
    const std::size_t at = text.find(key + "=", from) + key.size() + 1;
    return text.substr(at, text.find('\r', at) - at);
}
std::string WithValue(std::string text, const std::string& key, const std::string& value,
                      std::size_t from = 0) {
    const std::size_t at = text.find(key + "=", from) + key.size() + 1;
    return text.replace(at, text.find('\r', at) - at, value);
}

// Qt's bytes of a layout's window state, and the layout with other bytes in a whole frame
// (magic, length, CRC-32), as a fuzzer that keeps the frame whole would write them.
QByteArray QtState(const std::string& text) {
    return QByteArray::fromBase64(QByteArray::fromStdString(ValueOf(text, "State"))).mid(12);
}
std::string WithQtState(const std::string& text, const QByteArray& bytes) {
    QByteArray framed("VXL1", 4);
    const std::uint32_t crc = Crc32({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())});
    for (const std::uint32_t v : {static_cast<std::uint32_t>(bytes.size()), crc})
        for (int i = 0; i < 4; ++i) framed.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return WithValue(text, "State", (framed + bytes).toBase64().toStdString());
}

// Where Qt's dock-area state keeps what a fuzzer would flip: each tab group's current-tab
// index (an item of the group, hidden and floating ones counted) and each item's name.
struct TDockStateMap {
    struct Group {
        int at, count;
    };
    std::vector<Group> groups;
    std::vector<int> names;  // offset of the name's length
    bool ok = true;
};

class TDockStateWalker {
public:
    explicit TDockStateWalker(const QByteArray& bytes) : b_(bytes) {}
    TDockStateMap Walk() {
        Int();  // Qt's marker
        Int();  // our version
        if (Byte() != 0xFD) map_.ok = false;
        const int areas = Int();
        for (int a = 0; a < areas && map_.ok; ++a) {
            Int();  // the area
            Int();  // its size
            Int();
            Items();
        }
        return map_;
    }

private:
    int Byte() {
        if (p_ >= b_.size()) return map_.ok = false, 0;
        return static_cast<std::uint8_t>(b_[p_++]);
    }
    int Int() {
        int v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        return v;
    }
    // A sequence (0xFC) or a tab group (0xFA, then its current index); the orientation and
    // the items: a panel (0xFB, name, flags, four ints) or a nested sequence.
    void Items() {
        const int marker = Byte();
        const int at = p_;
        if (marker == 0xFA) {
            Int();
        } else if (marker != 0xFC) {
            map_.ok = false;
        }
        Byte();
        const int count = Int();
        if (marker == 0xFA) map_.groups.push_back({at, count});
        for (int i = 0; i < count && map_.ok; ++i) {
            const int item = Byte();
            if (item == 0xFB) {
                map_.names.push_back(p_);
                p_ += std::max(0, Int());
                for (int k = 0; k < 17; ++k) Byte();  // flags, four ints
            } else if (item == 0xFC) {
                for (int k = 0; k < 4; ++k) Int();
                Items();
            } else {
                map_.ok = false;
            }
        }
    }
    const QByteArray& b_;
    int p_ = 0;
    TDockStateMap map_;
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

// Inputs whose second save once differed from their first: a site's own save with a key
// changed.
struct TDriftedInput {
    const char* name;
    bool tabbed;  // saved by three panels tabbed, the third in front; else the fuzz runs' seed
    const char* from;
    const char* to;
};
const TDriftedInput kDriftedInputs[] = {
    // Loaded again, the place made the window leave and enter the maximised state, and the
    // panels were saved laid out for the normal size.
    {"the window maximised by its key", false, ",700,0\r\n", ",700,1\r\n"},
    // Floated from behind another tab, where the site parks it off the screen, then hidden:
    // the window system's late report of that place overtook the one the load gave it
    // within the screen's reach.
    {"a panel behind another tab floated and hidden by its keys", true,
     "[dcB]\r\nVisible=1\r\nFloating=0", "[dcB]\r\nVisible=0\r\nFloating=1"},
};

// The input's text; empty when its site did not come up.
std::string DriftedInputText(const TDriftedInput& input) {
    TLayoutSite site;
    if (!(input.tabbed ? site.ShowTabbed() : site.Show())) return {};
    std::string text = site.docks->SaveLayout(input.tabbed ? 0 : 1);
    const std::size_t at = text.find(input.from);
    if (at == std::string::npos) return {};
    return text.replace(at, std::strlen(input.from), input.to);
}

TEST(DesktopLayout, InputsThatDriftedSaveBackTheSame) {
    for (const TDriftedInput& c : kDriftedInputs) {
        const std::string text = DriftedInputText(c);
        ASSERT_FALSE(text.empty()) << c.name;
        TLayoutSite site;
        ASSERT_TRUE(c.tabbed ? site.ShowTabbed() : site.Show());
        site.ExpectLoadSavesBackTheSame(text, c.name);
    }
}

// What a fuzzer reaches by flipping the bytes of a layout, made on purpose: per arrangement,
// the current tab of each tab group pointing at each of its items (hidden and floating ones
// too), before the first and past the last, with the active panel each panel, none and out
// of range; each panel's visibility and floating flipped with itself, its neighbour or none
// active; a panel listed twice in the state (and another missing); a panel's keys missing;
// the window maximised. The inputs follow one another on one window, as a fuzz run's do.
TEST(DesktopLayout, EveryCurrentTabActivePanelAndKeySavesBackTheSame) {
    const struct {
        const char* name;
        int count;
        unsigned hidden, floating;
        int right;  // a panel moved to the right area; -1: none
    } arrangements[] = {
        {"three tabs, the third current", 3, 0, 0, -1},
        {"four tabs, the third hidden", 4, 0b0100, 0, -1},
        {"four tabs, the second floating", 4, 0, 0b0010, -1},
        {"four tabs, the fourth hidden and the second floating", 4, 0b1000, 0b0010, -1},
        {"three tabs, the second floating and hidden", 3, 0b010, 0b010, -1},
        {"three tabs and a panel on the right", 4, 0, 0, 3},
        {"eight tabs, the second and the last four hidden", 8, 0b11110010, 0, -1},
    };
    for (const auto& a : arrangements) {
        SCOPED_TRACE(a.name);
        TLayoutSite site(a.count);
        ASSERT_TRUE(site.ShowTabbed());
        if (a.right >= 0) site.docks->RunCommand(a.right, 0xF000, 3);
        for (int i = 0; i < a.count; ++i) {
            if (a.floating & (1u << i)) site.docks->Float(i, true);
            if (a.hidden & (1u << i)) site.docks->ShowPanel(i, false);
        }
        QApplication::processEvents();
        const std::string seed = site.docks->SaveLayout(-1);
        const QByteArray state = QtState(seed);
        const TDockStateMap map = TDockStateWalker(state).Walk();
        ASSERT_TRUE(map.ok);
        ASSERT_FALSE(map.groups.empty());
        auto active = [](const std::string& text, int panel) {
            return WithValue(text, "Active", std::to_string(panel));
        };
        std::vector<std::pair<std::string, std::string>> inputs;
        for (std::size_t g = 0; g < map.groups.size(); ++g)
            for (int current = -1; current <= map.groups[g].count + 1; ++current) {
                QByteArray bytes = state;
                for (int i = 0; i < 4; ++i)
                    bytes[map.groups[g].at + i] =
                        static_cast<char>(static_cast<std::uint32_t>(current) >> (24 - 8 * i));
                const std::string text = WithQtState(seed, bytes);
                for (int panel = -1; panel <= a.count; ++panel)
                    inputs.emplace_back("group " + std::to_string(g) + " current " +
                                            std::to_string(current) + " active " +
                                            std::to_string(panel),
                                        active(text, panel));
            }
        for (int i = 0; i < a.count; ++i) {
            const std::string section = "[dc" + std::string(1, static_cast<char>('A' + i)) + "]";
            const std::size_t at = seed.find(section);
            ASSERT_NE(at, std::string::npos);
            for (const char* key : {"Visible", "Floating"}) {
                const std::string flipped =
                    WithValue(seed, key, ValueOf(seed, key, at) == "1" ? "0" : "1", at);
                for (const int panel : {-1, i, (i + 1) % a.count})
                    inputs.emplace_back(
                        section + " " + key + " flipped, active " + std::to_string(panel),
                        active(flipped, panel));
            }
            std::string without = seed;
            const std::size_t end = without.find("\r\n[", at);
            without.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
            inputs.emplace_back(section + " missing", without);
        }
        for (std::size_t k = 0; k < map.names.size(); ++k) {
            // The last letter of "dcX" in UTF-16: the name of the next panel.
            QByteArray bytes = state;
            const int letter = map.names[k] + 4 + 5;
            bytes[letter] = static_cast<char>('A' + (bytes[letter] - 'A' + 1) % a.count);
            inputs.emplace_back("item " + std::to_string(k) + " renamed", WithQtState(seed, bytes));
        }
        const std::string place = ValueOf(seed, "Window");
        inputs.emplace_back("the window maximised",
                            WithValue(seed, "Window", place.substr(0, place.size() - 1) + "1"));
        for (const auto& [what, text] : inputs) {
            site.ExpectLoadSavesBackTheSame(text, what);
            if (HasFailure()) return;
        }
    }
}

TEST(ReaderFuzz, DesktopLayoutShortRun) {
    TLayoutSite site;
    ASSERT_TRUE(site.Show());
    // Our own save, and beside it each input that once drifted.
    std::vector<std::string> seeds = {site.docks->SaveLayout(1)};
    for (const TDriftedInput& c : kDriftedInputs) {
        seeds.push_back(DriftedInputText(c));
        ASSERT_FALSE(seeds.back().empty()) << c.name;
    }

    // Seed 7 reaches a panel floated by a damaged key without its geometry.
    const struct {
        std::size_t from;  // the seed
        unsigned seed;
        int inputs;
    } runs[] = {{0, 56, 150}, {0, 7, 300}, {1, 11, 100}, {2, 12, 100}};
    for (const auto& run : runs) {
        const std::string& seed = seeds[run.from];
        site.ExpectLoadSavesBackTheSame(seed, "seed " + std::to_string(run.from));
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
