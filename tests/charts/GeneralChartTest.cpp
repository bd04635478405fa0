// Reading values off series, axis names, and the exports: the text table's cells and
// layout, the BIFF and WAV files read back field by field, raw files and their names, and
// an export that fails part-way leaving the file it would replace.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "charts/framework/GeneralChart.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartFormat.h"
#include "charts/pack/LineSeries.h"

namespace vx {
namespace {

// Stands for a missing sample and for an unusable argument. NaN is not equal even to itself, so
// results that should be NaN are tested with std::isnan and not with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The UTF-8 no-break space that groups thousands: two bytes but one character, so the tests below
// must tell byte counts from cell widths.
const std::string kNbsp = "\xC2\xA0";
const std::string kEllipsis = "\xE2\x80\xA6";

// Binary mode keeps CR LF and zero bytes as they are on disk. A file that cannot be opened gives
// an empty string, so a missing export shows up as a failed comparison.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Copied with memcpy because fields in these files need not be aligned for T. The bytes are taken
// in the machine's own order, and pos + sizeof(T) must lie within bytes: nothing here checks it.
template <class T>
T At(const std::string& bytes, std::size_t pos) {
    T v{};
    std::memcpy(&v, bytes.data() + pos, sizeof v);
    return v;
}

// A folder of its own for each test, removed with its contents at the end of the scope. It must be
// created inside a running test, since the name comes from current_test_info(), which is null
// elsewhere.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("vx_export_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left by an earlier run under the same name would otherwise pass for output of this
        // one.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
};

// The returned pointer is for use while the chart lives; the tests never delete it. The title
// becomes the column heading in the exports.
TLineSeries* AddSeries(TChart& chart, std::vector<double> xs, std::vector<double> ys,
                       const std::string& title) {
    auto* s = chart.AddSeries<TLineSeries>();
    s->SetValues(std::move(xs), std::move(ys));
    s->Title = title;
    return s;
}

TEST(SeriesValues, IndexAndValueAlongTheLine) {
    TChart chart;
    auto* s = AddSeries(chart, {0, 1, 2}, {10, 20, 40}, "s");
    struct Case {
        double x;
        double index, value;
    };
    // Between points both index and value are interpolated: 1.5 is halfway from (1, 20) to (2,
    // 40), giving index 1.5 and value 30. Outside the line the nearest end answers, so -1 gives
    // index 0 and 5 gives index 2.
    const Case cases[] = {{1.5, 1.5, 30}, {-1, 0, 10}, {5, 2, 40}, {0.25, 0.25, 12.5}, {2, 2, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // On evenly spaced points the shortcut and the search must agree.
        for (bool equidistant : {false, true}) {
            // No case expects -5, so a call that leaves the index unset is noticed.
            double index = -5;
            EXPECT_DOUBLE_EQ(GetSeriesValueAt(*s, index, equidistant, c.x), c.value);
            EXPECT_DOUBLE_EQ(index, c.index);
        }
    }
    // Unevenly spaced points need the bisection; the first step alone would be wrong.
    auto* uneven = AddSeries(chart, {0, 1, 5}, {0, 10, 50}, "u");
    // 3 is halfway from x = 1 to x = 5, hence index 1.5 and value 10 + 0.5 * 40 = 30. Dividing by
    // the first step of 1 would give index 3, past the last point.
    double index = 0;
    EXPECT_DOUBLE_EQ(GetSeriesValueAt(*uneven, index, false, 3), 30);
    EXPECT_DOUBLE_EQ(index, 1.5);

    // With no points there is no end to fall back on: the value is NaN and the index -1, which
    // callers must check before using it.
    auto* empty = AddSeries(chart, {}, {}, "e");
    EXPECT_TRUE(std::isnan(GetSeriesValueAt(*empty, index, false, 1)));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(GetSeriesIndexAt(*s, false, kNaN), -1);
    auto* flat = AddSeries(chart, {1, 1, 2}, {0, 0, 0}, "f");
    EXPECT_EQ(GetSeriesIndexAt(*flat, true, 1.5), -1);  // no positive first step
}

TEST(AxisNames, StandardAndCustomAxesRoundTrip) {
    TChart chart;
    // Custom axes are numbered from 0 in the order they are added; the argument given for the
    // second does not change its number.
    TChartAxis* c0 = chart.AddCustomAxis();
    TChartAxis* c1 = chart.AddCustomAxis(true);
    const std::pair<TChartAxis*, std::string> cases[] = {
        {chart.LeftAxis(), "Left Axis"},
        {chart.TopAxis(), "Top Axis"},
        {chart.RightAxis(), "Right Axis"},
        {chart.BottomAxis(), "Bottom Axis"},
        {c0, "Custom Axis 0"},
        {c1, "Custom Axis 1"},
    };
    for (const auto& [axis, name] : cases) {
        EXPECT_EQ(GetAxisName(chart, axis), name);
        EXPECT_EQ(GetAxisByName(chart, name), axis);
    }
    // An axis of another chart has no name here, even though this chart has a left axis too.
    TChart other;
    EXPECT_EQ(GetAxisName(chart, other.LeftAxis()), "");
    // Names must match exactly: letter case, a number in use (0 and 1 here), no leading zero and
    // no number left out.
    for (const char* bad : {"bottom axis", "Custom Axis 2", "Custom Axis 01", "Custom Axis ", ""})
        EXPECT_EQ(GetAxisByName(chart, bad), nullptr) << bad;
}

TEST(TextTable, CellsAndXFormat) {
    // Text too long for its cell gives up its last place to the ellipsis: seven characters and the
    // mark fill a width of 8. Shorter text is padded with spaces.
    EXPECT_EQ(FitText("Channel 10", 8), "Channel" + kEllipsis);
    EXPECT_EQ(FitText("Ch", 4), "Ch  ");
    EXPECT_EQ(FitText("Канал", 5), "Канал");  // characters, not bytes
    EXPECT_EQ(FormatCell(1234.5, "#,##0.###", 8), "1" + kNbsp + "234,5 ");
    // Numbers are cut without an ellipsis, unlike text: minus, 1, the no-break space and 234 make
    // up the six characters.
    EXPECT_EQ(FormatCell(-1234567.25, "#,##0.###", 6), "-1" + kNbsp + "234");  // cut
    // The table's own number writer agrees with the general formatter, ties included (they
    // go away from zero: 1.0625 is exact and gives 1,063 where halves-to-even gives 1,062).
    EXPECT_EQ(FormatCell(1.0625, "#,##0.###", 8), "1,063   ");
    for (double v : {0.0, -0.0001, -0.0005, 0.5, 2.675, 999.9999, 1000.0, -1234567.891, 1e12,
                     123456789.0625, 1e-7, -2.5e-4, 0.0625, kNaN}) {
        for (const char* pic : {"#,##0.###", "#,##0.#####"}) {
            // The general formatter does not pad, so its result is padded here to the cell's 20
            // characters. Each no-break space is two bytes starting with C2; taking the C2 bytes
            // off the size gives characters, as in 1 234,5 with 8 bytes and 7 characters.
            std::string want = FormatFloatPicture(pic, v);
            const int chars =
                static_cast<int>(want.size() - std::count(want.begin(), want.end(), '\xC2'));
            if (chars < 20) want += std::string(static_cast<std::size_t>(20 - chars), ' ');
            EXPECT_EQ(FormatCell(v, pic, 20), want) << v << " " << pic;
        }
    }
    // A sweep over magnitudes, binary fractions (exact ties) and near-ties.
    std::uint64_t seed = 12345;
    // A generator with a fixed seed, so a failure repeats on the next run. The unsigned product
    // wraps around by design; the upper 53 bits divided by 2^53 give a double from 0 up to but not
    // including 1.
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 3000; ++i) {
        // Powers of ten from 1e-6 to 1e7, so the values reach from far below the last decimal to
        // several groups of thousands.
        const double mag = std::pow(10.0, std::floor(next() * 14) - 6);
        double v = (next() - 0.5) * mag;
        // Multiples of 2^-14 are exact in binary, so some, like 1.0625, lie exactly between two
        // results of three decimals.
        if (i % 3 == 0) v = std::round(v * 16384) / 16384;
        // A multiple of 0.0005 moved one double towards zero lands beside a tie, where rounding
        // too early would go the wrong way.
        if (i % 5 == 0) v = std::nextafter(std::round(v * 2000) / 2000, 0.0);
        std::string want = FormatFloatPicture("#,##0.###", v);
        const auto chars =
            static_cast<int>(want.size() - std::count(want.begin(), want.end(), '\xC2'));
        // A longer number would be cut by FormatCell, and the padded text could not match it.
        if (chars > 24) continue;
        want += std::string(static_cast<std::size_t>(24 - chars), ' ');
        ASSERT_EQ(FormatCell(v, "#,##0.###", 24), want) << v;
    }
    // A fine step needs five decimals: at 0.00002 neighbouring rows would print the same x with
    // three. A step of zero or NaN falls back to three.
    const std::tuple<double, int, std::string> xf[] = {
        {0.00002, 10, "#,##0.#####"}, {0.01, 10, "#,##0.###"}, {1e-7, 5, "#,##0.#####"},
        {0, 10, "#,##0.###"},         {kNaN, 10, "#,##0.###"},
    };
    for (const auto& [step, w, picture] : xf) EXPECT_EQ(XColumnFormat(step, w), picture) << step;
}

// Two series that start and end apart: rows follow the reference by index, a series
// outside its own X extent gets blank cells, and the table goes on with the series left.
TEST(TextTable, RowsAcrossSeriesOfDifferentExtent) {
    TChart chart;
    auto* a = AddSeries(chart, {0, 1, 2}, {1, 2, 3}, "A");
    auto* b = AddSeries(chart, {1, 2, 3, 4}, {10, 20, 30, 40}, "");
    // With an empty title the heading comes from Name, cut here to three letters and the ellipsis.
    b->Name = "SeriesB";
    TChartSeries* list[] = {a, b};
    const std::string text = SeriesToText(list, "t", true, 4, true, -10, 10);
    // Each cell is four characters and a space. Series A leads for x = 0 to 2, with B blank at 0
    // because it starts at 1; from 3 on B leads and A's cells are blank.
    const std::string expected = "t    A    Ser" + kEllipsis +
                                 " \r\n"
                                 "0    1         \r\n"
                                 "1    2    10   \r\n"
                                 "2    3    20   \r\n"
                                 "3         30   \r\n"
                                 "4         40   \r\n";
    EXPECT_EQ(text, expected);
    // Outside every series: nothing.
    EXPECT_EQ(SeriesToText(list, "t", true, 4, true, 20, 30), "");
}

TEST(TextTable, FileIsWindows1251AndErrorsAreReported) {
    TempDir dir;
    TChart chart;
    auto* s = AddSeries(chart, {0, 1}, {1234.5, 2}, "Напряжение");
    TChartSeries* list[] = {s};
    // The false leaves out the x column, so each line starts with the series' own cell.
    ASSERT_TRUE(SaveSeriesAsText(dir.File("t.txt"), list, "X", true, 8, false, -1, 2));
    const std::string bytes = ReadFile(dir.path / "t.txt");
    // One byte per character in this code page: seven letters, the ellipsis as 85, the space after
    // the cell and CR LF make 11 bytes.
    EXPECT_EQ(bytes.substr(0, 11), "\xCD\xE0\xEF\xF0\xFF\xE6\xE5\x85 \r\n");
    // The no-break space is the single byte A0 here. The literal is split after it because the hex
    // escape would otherwise take in the digits 234.
    EXPECT_EQ(bytes.substr(11, 9),
              "1\xA0"
              "234,5  ");
    const TExportStatus bad =
        SaveSeriesAsText(dir.File("no/such/folder/t.txt"), list, "X", true, 8, false, -1, 2);
    EXPECT_FALSE(bad.Ok);
    EXPECT_NE(bad.Message, "");
}

TEST(Spreadsheet, RecordsFieldByField) {
    TempDir dir;
    TChart chart;
    std::vector<double> xs(100), y1(100), y2(100);
    for (int i = 0; i < 100; ++i) {
        xs[static_cast<std::size_t>(i)] = i * 0.5;
        y1[static_cast<std::size_t>(i)] = i;
        y2[static_cast<std::size_t>(i)] = -i;
    }
    TChartSeries* list[] = {AddSeries(chart, xs, y1, "A"), AddSeries(chart, xs, y2, "B")};
    ASSERT_TRUE(SaveSeriesAsXls(dir.File("t.xls"), list, "Время", true, -1, 1000));
    const std::string f = ReadFile(dir.path / "t.xls");
    // The length is given because the bytes contain zeros, which would end a plain C string. Each
    // record starts with a 16-bit type and a 16-bit data length, low byte first: here type 0809
    // with 8 bytes.
    const std::string bof("\x09\x08\x08\x00\x00\x00\x10\x00\x00\x00\x00\x00", 12);
    EXPECT_EQ(f.substr(0, 12), bof);
    std::size_t p = 12;
    EXPECT_EQ(At<std::uint16_t>(f, p), 0x0200);
    EXPECT_EQ(At<std::uint16_t>(f, p + 2), 10);
    // One past the last row: the heading and 100 points.
    EXPECT_EQ(At<std::uint16_t>(f, p + 6), 101);  // rows used
    EXPECT_EQ(At<std::uint16_t>(f, p + 10), 3);   // columns used
    p += 14;
    const std::string labels[] = {"\xC2\xF0\xE5\xEC\xFF", "A", "B"};
    for (std::uint16_t col = 0; col < 3; ++col) {
        // ASSERT and not EXPECT: each record is found from the length of the one before, so after
        // a wrong one the later offsets mean nothing.
        ASSERT_EQ(At<std::uint16_t>(f, p), 0x0204);
        const auto n = At<std::uint16_t>(f, p + 10);
        ASSERT_EQ(At<std::uint16_t>(f, p + 2), 8 + n);
        EXPECT_EQ(At<std::uint16_t>(f, p + 4), 0);  // row
        EXPECT_EQ(At<std::uint16_t>(f, p + 6), col);
        EXPECT_EQ(f.substr(p + 12, n), labels[col]);
        p += 12 + n;
    }
    // Column by column: X, then each series; rows from 1.
    for (std::uint16_t col = 0; col < 3; ++col) {
        // A number record is 4 bytes of header and 14 of data, so p moves on by 18. The double
        // follows row, column and format, at offset 10.
        for (std::uint16_t row = 1; row <= 100; ++row, p += 18) {
            ASSERT_EQ(At<std::uint16_t>(f, p), 0x0203);
            ASSERT_EQ(At<std::uint16_t>(f, p + 2), 14);
            ASSERT_EQ(At<std::uint16_t>(f, p + 4), row);
            ASSERT_EQ(At<std::uint16_t>(f, p + 6), col);
            const double want = col == 0 ? (row - 1) * 0.5 : col == 1 ? row - 1 : -(row - 1);
            ASSERT_EQ(At<double>(f, p + 10), want);
        }
    }
    // Taking everything from p to the end also shows that nothing follows the closing record.
    EXPECT_EQ(f.substr(p), std::string("\x0A\x00\x00\x00", 4));
}

TEST(Wave, HeaderAndSamples) {
    TempDir dir;
    TChart chart;
    std::vector<double> xs, y1, y2;
    for (int i = 0; i < 5; ++i) {
        // The rate in the header comes from this step: 1 / 1e-4 = 10000 samples a second.
        xs.push_back(i * 1e-4);
        y1.push_back(i - 2.0);  // -2..2: factor 32000 / 4
        y2.push_back(i == 2 ? kNaN : 1.0);
    }
    TChartSeries* list[] = {AddSeries(chart, xs, y1, "A"), AddSeries(chart, xs, y2, "B")};
    ASSERT_TRUE(SaveSeriesAsWav(dir.File("t.wav"), list, -1, 1));
    const std::string f = ReadFile(dir.path / "t.wav");
    // A header of 44 bytes, then five moments of two channels with two bytes each.
    ASSERT_EQ(f.size(), 44u + 5 * 4);
    EXPECT_EQ(f.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 64 - 8 = 56.
    EXPECT_EQ(At<std::uint32_t>(f, 4), 36u + 20);
    EXPECT_EQ(f.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(At<std::uint32_t>(f, 16), 16u);
    EXPECT_EQ(At<std::uint16_t>(f, 20), 1);
    EXPECT_EQ(At<std::uint16_t>(f, 22), 2);       // channels
    EXPECT_EQ(At<std::uint32_t>(f, 24), 10000u);  // rate
    EXPECT_EQ(At<std::uint32_t>(f, 28), 40000u);  // byte rate
    EXPECT_EQ(At<std::uint16_t>(f, 32), 4);       // block align
    EXPECT_EQ(At<std::uint16_t>(f, 34), 16);
    EXPECT_EQ(f.substr(36, 4), "data");
    EXPECT_EQ(At<std::uint32_t>(f, 40), 20u);
    // The channels alternate, A then B, at each moment. A is scaled by 8000, so -2 becomes -16000;
    // B's constant 1 becomes 32000, and its NaN is written as 0.
    const std::int16_t want[] = {-16000, 32000, -8000, 32000, 0, 0, 8000, 32000, 16000, 32000};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(At<std::int16_t>(f, 44 + 2 * static_cast<std::size_t>(i)), want[i]) << i;
}

TEST(RawFiles, NamesStayInTheFolderAndRangesEndExclusive) {
    const std::pair<std::string, std::string> names[] = {
        {"Ch1", "/d/data_Ch1.bin"},
        {"a/b", "/d/data_a_b.bin"},
        {"../x", "/d/data_.._x.bin"},
        {"c:*?", "/d/data_c___.bin"},
    };
    // Characters that could form a path are replaced, so the label ../x stays a file name in the
    // same folder. The label goes before the extension.
    for (const auto& [label, want] : names) EXPECT_EQ(RawFileName("/d/data.bin", label), want);
    // The dot in the folder's name must not be taken for the start of an extension.
    EXPECT_EQ(RawFileName("/d.x/data", "X"), "/d.x/data_X");

    TempDir dir;
    TChart chart;
    TChartSeries* list[] = {AddSeries(chart, {0, 1, 2, 3}, {5, 6, 7, 8}, "a/b")};
    // The bounds fall between points: 0.5 starts at index 0 and 2.5 ends at index 2. The x values
    // go to a file of their own, labelled X.
    ASSERT_TRUE(SaveSeriesRaw(dir.File("data.bin"), list, "X", true, 0.5, 2.5));
    const std::string y = ReadFile(dir.path / "data_a_b.bin");
    const std::string x = ReadFile(dir.path / "data_X.bin");
    ASSERT_EQ(y.size(), 16u);  // indexes 0 and 1 (end 2 excluded)
    EXPECT_EQ(At<double>(y, 0), 5);
    EXPECT_EQ(At<double>(y, 8), 6);
    ASSERT_EQ(x.size(), 16u);
    EXPECT_EQ(At<double>(x, 8), 1);
}

// Each export that fails part-way (here at the file size limit) leaves the file it was to
// replace as it was, and nothing beside it.
TEST(Exports, AFailureOnTheWayLeavesTheOldFile) {
    TempDir dir;
    TChart chart;
    chart.resize(320, 200);
    std::vector<double> xs(500), ys(500);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        xs[i] = static_cast<double>(i) * 1e-4;
        ys[i] = std::sin(static_cast<double>(i) / 20);
    }
    TChartSeries* list[] = {AddSeries(chart, xs, ys, "A")};
    const struct {
        const char* name;
        // One signature for all the exports lets the same steps run on each of them.
        std::function<TExportStatus(const std::string&)> save;
    } exports[] = {
        {"text",
         [&](const std::string& f) {
             return SaveSeriesAsText(f, list, "X", true, 24, true, -1, 1);
         }},
        {"xls", [&](const std::string& f) { return SaveSeriesAsXls(f, list, "X", true, -1, 1); }},
        {"wav", [&](const std::string& f) { return SaveSeriesAsWav(f, list, -1, 1); }},
        {"bin", [&](const std::string& f) { return SaveSeriesRaw(f, list, "X", false, -1, 1); }},
        {"png",
         [&](const std::string& f) {
             return SaveChartAsPng(f, chart, TColorReduction::Quantize, 24, 0);
         }},
    };
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error the export can report; by
    // default the signal would end the test program. The limit holds for the whole process, so the
    // old one is kept to be put back.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        // The raw export adds the series' name to the file's.
        const std::string target = dir.File(std::string("t_A.") + e.name);
        // The raw export is given t.bin and writes t_A.bin, which is the file whose old content is
        // watched.
        const std::string given = std::string(e.name) == "bin" ? dir.File("t.bin") : target;
        std::filesystem::remove_all(dir.path);
        std::filesystem::create_directories(dir.path);
        { std::ofstream(target, std::ios::binary) << "the old file"; }
        // A run without the limit comes first: it shows that the export works and exceeds 64
        // bytes, so the later failure can be put down to the limit.
        ASSERT_TRUE(e.save(given).Ok);
        ASSERT_GT(std::filesystem::file_size(target), 64u);
        { std::ofstream(target, std::ios::binary | std::ios::trunc) << "the old file"; }

        rlimit l = saved;
        // Lowering the soft limit alone lets the process raise it again without special rights.
        l.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &l), 0);
        // The limit is put back right after this call, before any check, so that it cannot disturb
        // the test's own output.
        const TExportStatus st = e.save(given);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(st.Ok);
        EXPECT_NE(st.Message.find("File too large"), std::string::npos) << st.Message;
        EXPECT_EQ(ReadFile(target), "the old file");
        int files = 0;
        // One file left means that no partly written or temporary file stays beside the old one.
        for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir.path))
            ++files;
        EXPECT_EQ(files, 1);
    }
}

}  // namespace
}  // namespace vx
