// vextor4-analyse efficacy: a generator preset with a weak cylinder and a data file written
// from it by the oscilloscope's writer give the same lines, bars and compression, offline
// and in online steps through the replay source; the result list offscreen with its icons.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/common/widgets/ResultListView.h"
#include "analyses/efficacy/engine/CyfEngine.h"
#include "analyses/tools/AnalyseTool.h"
#include "app/MainImages.h"
#include "oscilloscope/datafile/DataFile.h"
#include "tests/analyses/common/SavedPresetRecord.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

const std::string kPreset = "--signal 2=efficacy";

int Analyse(const std::vector<std::string_view>& args, std::string& out, std::string& error) {
    TAnalyseArgs a;
    if (!ParseAnalyseArgs(args, a, error)) return -1;
    return RunAnalyse(a, out, error);
}

// The numbers after the last colon of the line that starts with name.
std::vector<double> Numbers(const std::string& out, const std::string& name) {
    std::vector<double> v;
    const std::size_t at = out.find("\n" + name);
    if (at == std::string::npos) return v;
    const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    std::istringstream numbers(line.substr(line.rfind(':') + 1));
    for (double x; numbers >> x;) v.push_back(x);
    return v;
}

std::size_t Lowest(const std::vector<double>& v) {
    return static_cast<std::size_t>(std::min_element(v.begin(), v.end()) - v.begin());
}

std::string FromLines(const std::string& out) {
    const std::size_t at = out.find("lines:\n");
    return at == std::string::npos ? std::string() : out.substr(at);
}

TEST(AnalyseEfficacy, PresetAndItsDataFileAgreeOfflineAndOnline) {
    std::string out, error;
    ASSERT_EQ(
        Analyse({"efficacy", "--sim", kPreset, "--rate", "100000", "--seconds", "12"}, out, error),
        0)
        << error;
    EXPECT_TRUE(
        out.starts_with("preset: --signal 2=efficacy\ncps: channel 3, pattern 60-2, "
                        "idle 800 rpm, spark 10, order 1-3-4-2, trigger 1\n"))
        << out;
    EXPECT_EQ(out.find("(!) "), std::string::npos) << out;
    const std::vector<double> idle = Numbers(out, "idle bars"), cmp = Numbers(out, "compression");
    ASSERT_EQ(idle.size(), 4u) << out;
    ASSERT_EQ(cmp.size(), 4u) << out;
    // The kind's weak cylinder sits on the third place of the firing order.
    EXPECT_EQ(Lowest(idle), 2u) << out;
    EXPECT_EQ(Lowest(cmp), 2u) << out;
    EXPECT_DOUBLE_EQ(*std::max_element(cmp.begin(), cmp.end()), 100);
    const std::size_t mean = out.find(", mean ");
    ASSERT_NE(mean, std::string::npos) << out;
    EXPECT_NEAR(std::stod(out.substr(mean + 7)), 10, 0.5) << out;  // the planted advance

    // The same record in a data file written by the oscilloscope's writer.
    test::TempDir dir;
    const std::string path = dir / "efficacy.vx4";
    ASSERT_EQ(test::SavePresetRecord(
                  {"efficacy", "--sim", kPreset, "--rate", "100000", "--seconds", "12"}, path),
              "");

    std::string fromFile;
    ASSERT_EQ(Analyse({"efficacy", path, "cps=3"}, fromFile, error), 0) << error;
    EXPECT_TRUE(fromFile.starts_with("file: " + path + "\n")) << fromFile;
    EXPECT_EQ(FromLines(fromFile), FromLines(out));

    // Online steps over the file's record in seeded random chunks: the same picture.
    std::string live;
    ASSERT_EQ(Analyse({"efficacy", path, "cps=3", "--chunks", "random:3"}, live, error), 0)
        << error;
    EXPECT_NE(live.find("online steps: "), std::string::npos) << live;
    EXPECT_NE(live.find("{i} Начало анализа: "), std::string::npos) << live;
    EXPECT_NE(live.find("{i} Завершение анализа: "), std::string::npos) << live;
    const std::vector<double> liveCmp = Numbers(live, "compression");
    ASSERT_EQ(liveCmp.size(), 4u) << live;
    EXPECT_EQ(Lowest(liveCmp), 2u);
    EXPECT_EQ(Lowest(Numbers(live, "idle bars")), 2u) << live;
}

// The simulated wheel carries cylinder 1's TDC on the 20th tooth after the gap, as the car
// bar's default pattern "60-2+20" says: read from the marks and the planted advance without
// a TDC tooth in the pattern, and as the planted advance with it.
TEST(AnalyseEfficacy, TheSimulatedTdcToothAgreesWithTheDefaultPattern) {
    struct Case {
        const char* Pattern;
        const char* Line;
        double Advance;
    };
    const Case cases[] = {
        {"pattern=60-2", "{i} Зуб соответствующий ВМТ ц1 по МПЦ и заданному УОЗ: 20\n", 10},
        {"pattern=60-2+20", "{i} Среднее значение УОЗ на ХХ: ", 10},
        // A TDC one tooth later reads 6 degrees more advance.
        {"pattern=60-2+21", "{i} Среднее значение УОЗ на ХХ: ", 16},
    };
    for (const Case& k : cases) {
        std::string out, error;
        ASSERT_EQ(
            Analyse({"efficacy", "--sim", kPreset, "--rate", "100000", "--seconds", "6", k.Pattern},
                    out, error),
            0)
            << error;
        EXPECT_NE(out.find(k.Line), std::string::npos) << k.Pattern << "\n" << out;
        const std::size_t mean = out.find(", mean ");
        ASSERT_NE(mean, std::string::npos) << out;
        EXPECT_NEAR(std::stod(out.substr(mean + 7)), k.Advance, 0.3) << k.Pattern;
    }
}

// Data files of the simulator's efficacy engine on each wheel, at idle and turned by the
// starter (250 rpm: the compressions swing the speed 2.4 times), read by the command as a
// user would give them: each wheel read right with its bars, a wheel without a gap with the
// line that says why it has none, the cranking read right or ended with the period line;
// never a wheel that is not there. The files stay in the tests' output folder.
TEST(AnalyseEfficacy, DataFilesOfEachWheelAtIdleAndCranking) {
    struct Wheel {
        const char* Name;     // --wheel
        const char* Pattern;  // pattern=
    };
    const Wheel wheels[] = {{"60-2", "60-2"},
                            {"36-1", "36-1"},
                            {"36-2-2-2", "36-2-2-2"},
                            {"24-1", "24-1"},
                            {"12+1", "36-1-2-2-2-2-2-2-2-2-2-2-2"},
                            {"8-1", "8-1"},
                            {"4x70", "4"}};
    const std::string dir = std::string(VX_TEST_OUTPUT_DIR) + "/wheels";
    QDir().mkpath(QString::fromStdString(dir));
    const std::string noPeriod = std::string("/!\\ ") + cyf_text::kNoPeriod;
    for (const Wheel& w : wheels) {
        for (const int rpm : {800, 250}) {
            SCOPED_TRACE(testing::Message() << w.Name << " at " << rpm << " rpm");
            const std::string preset = std::string("--signal 2=efficacy --profile idle --wheel ") +
                                       w.Name + " --rpm " + std::to_string(rpm);
            std::string name = w.Name;
            std::replace(name.begin(), name.end(), '+', 'p');
            const std::string path = dir + "/" + name + "-" + std::to_string(rpm) + ".vx4";
            ASSERT_EQ(test::SavePresetRecord(
                          {"efficacy", "--sim", preset, "--rate", "50000", "--seconds", "8"}, path),
                      "");
            std::string out, error;
            const std::string pattern = std::string("pattern=") + w.Pattern;
            ASSERT_EQ(Analyse({"efficacy", path, "cps=3", pattern, "idle=800"}, out, error), 0)
                << error;
            EXPECT_EQ(out.find("(!) "), std::string::npos) << out;
            EXPECT_EQ(out.find("отличаются от рассчитанных параметров венца"), std::string::npos)
                << out;
            const bool read = out.find(std::string("{i} ") + cyf_text::kGearText + w.Pattern +
                                       "\n") != std::string::npos;
            if (!read) {
                EXPECT_EQ(out.find(cyf_text::kGearText), std::string::npos) << out;
                EXPECT_NE(out.find(noPeriod), std::string::npos) << out;
                EXPECT_EQ(rpm, 250) << out;
                continue;
            }
            if (std::string_view(w.Pattern).find('-') == std::string_view::npos) {
                EXPECT_NE(out.find(cyf_text::kNoGapTdc), std::string::npos) << out;
                continue;
            }
            if (rpm == 800) {
                EXPECT_EQ(Numbers(out, "idle bars").size(), 4u) << out;
            }
        }
    }
}

TEST(AnalyseEfficacy, SettingsAreChecked) {
    for (const char* bad : {"cps=9", "order=1-2-2", "idle=5", "trigger=5", "pattern=", "speed=3"}) {
        std::string out, error;
        EXPECT_EQ(Analyse({"efficacy", "--sim", kPreset, "--seconds", "1", bad}, out, error), 2)
            << bad;
        EXPECT_NE(error.find("efficacy: "), std::string::npos) << bad;
    }
    // A channel without a crank signal: no result, the lines say why, no crash.
    std::string out, error;
    ASSERT_EQ(Analyse({"efficacy", "--sim", kPreset, "--seconds", "3", "cps=1"}, out, error), 0);
    EXPECT_NE(out.find("cps: channel 1"), std::string::npos);
    EXPECT_NE(out.find("(!) Выключен один или несколько каналов"), std::string::npos) << out;
    EXPECT_NE(out.find("compression: none"), std::string::npos) << out;
}

TEST(AnalyseEfficacy, TheResultListShowsEachLinesIcon) {
    std::string error;
    TAnalyseArgs a;
    ASSERT_TRUE(
        ParseAnalyseArgs(std::vector<std::string_view>{"efficacy", "--sim", kPreset, "--rate",
                                                       "100000", "--seconds", "12"},
                         a, error));
    TAnalyseInput in;
    ASSERT_TRUE(LoadInput(a, in, error)) << error;
    TResultList list;
    TCyfEngine e(list);
    ASSERT_TRUE(SetUpEfficacy(a, in, e, error)) << error;
    e.Input.Options.BarIdle = 0;
    TProgressSink none;
    e.Run(e.Input, none);
    list.AddWarning(cyf_text::kRangeSmall);  // a warning to probe beside the information
    list.AddError(cyf_text::kNoAccess);
    ASSERT_GE(list.Count(), 3u);

    TResultListView view;
    view.resize(520, 420);
    view.SetLines(list);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.scrollToTop();
    QApplication::processEvents();
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    view.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/EfficacyResultList.png");
    const QImage shot = view.viewport()->grab().toImage();
    int probed = 0;
    for (int row = 0; row < view.count(); ++row) {
        const TResultTag tag = ResultTagOf(list.Lines()[static_cast<std::size_t>(row)]);
        const int image = tag == TResultTag::Error     ? mi::ResultError
                          : tag == TResultTag::Warning ? mi::ResultWarning
                                                       : mi::ResultInfo;
        const QRect r = view.visualItemRect(view.item(row));
        if (!r.isValid() || r.bottom() > shot.height()) continue;
        const QImage icon = MainImagePixmap(image).toImage();
        int matched = 0, compared = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                if (icon.pixelColor(x, y).alpha() < 255) continue;
                ++compared;
                matched +=
                    shot.pixelColor(r.left() + 2 + x, r.top() + 2 + y) == icon.pixelColor(x, y);
            }
        ASSERT_GT(compared, 20) << row;
        EXPECT_EQ(matched, compared) << row;
        ++probed;
    }
    EXPECT_GE(probed, 3);
}

}  // namespace
}  // namespace vx
