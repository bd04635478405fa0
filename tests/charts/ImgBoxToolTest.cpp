// The picture box on small pictures written here: the reference-point trailer, the
// transparent colour, load failures, the group and recent files, the anchored sizing, the
// layout glued to the plot, and real mouse drags with screenshots on the offscreen platform.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "charts/framework/ImgBoxToolEx.h"
#include "charts/framework/MenuEx.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/LineSeries.h"
#include "platform/IniFile.h"
#include "tests/charts/ChartTestUtil.h"
#include "tests/charts/ToolTestUtil.h"
#include "toolkit/Cursors.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/Menus.h"
#include "toolkit/Pictures.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using tooltest::TChartFixture;

// A fresh folder under the system's temporary folder, removed at the end.
struct TTempDir {
    // Holds nothing but this test's files. The group tests count the pictures they find in a
    // folder, so a stray file here would change their results.
    fs::path path;
    TTempDir() {
        // The name joins the run's seed and the current test's name. current_test_info() is null
        // outside a running test, so create this object inside a test body. Two objects in one
        // test would get the same folder, and the second constructor would empty the first one's.
        path = fs::temp_directory_path() /
               ("imgbox-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted run leaves its folder behind, since the destructor did not run; starting from
        // an empty folder keeps those files out of the group counts.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TTempDir() { fs::remove_all(path); }
    // Only joins the path and creates nothing. A name such as "sub/c.png" needs its folder made
    // first.
    std::string File(const std::string& name) const { return (path / name).string(); }
};

// An 8 x 8 red picture whose two left columns are blue (blue becomes transparent).
TBitmap RedOnBlue() {
    // In the 4 x 4 corner there are 8 blue and 8 red pixels, a tie. Counting goes column by
    // column, so blue reaches 8 at the end of the second column and red only at the end of the
    // fourth; blue wins.
    TBitmap b(8, 8, clRed);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 2; ++x) b.SetPixel(x, y, clBlue);
    return b;
}

// Returns the path it was given, so that the call can stand inside SetGroupFile or LoadImage. A
// failed save is recorded but does not stop the test here; the load that follows then fails as
// well.
std::string WritePicture(const std::string& file, const TBitmap& b = RedOnBlue()) {
    EXPECT_TRUE(b.SaveToFile(file));
    return file;
}

// Binary mode keeps the bytes as they are, and append mode puts them behind the finished picture
// data. The stream is a temporary, so the file is closed, and the bytes written, before the next
// statement loads it.
void Append(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::app).write(bytes.data(), bytes.size());
}

// Builds 24 bytes: 8 of the marker, then x and y as 8-byte doubles, low byte first. The marker
// must have at least 8 characters, because exactly 8 are read from the pointer.
std::string Trailer(const char* marker, double x, double y) {
    std::string t(marker, 8);
    for (double v : {x, y}) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        // Shifting instead of copying memory fixes the byte order on any machine. 0.25 has the
        // bits 0x3FD0000000000000 and so gives six zero bytes, then D0, then 3F.
        for (int i = 0; i < 8; ++i) t.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    return t;
}

// A box whose error boxes are only counted.
struct TBoxFixture {
    TImgBoxToolEx box;
    std::vector<std::string> errors;
    // The handler captures this, so a fixture must stay where it was built; a copy would go on
    // writing into the errors of the first one. Each entry reads "caption|text", which lets a test
    // compare both with one string.
    TBoxFixture() {
        box.OnErrorBox = [this](const std::string& caption, const std::string& text) {
            errors.push_back(caption + "|" + text);
        };
    }
};

// A valid trailer changes the fractions while the reference pixel stays, so the box itself has to
// move. With 0.25 and 0.75 in a 40 x 40 box, left is 120 - 0.25 * 40 = 110 and top is 100 - 0.75 *
// 40 = 70. A rejected trailer leaves 0.5, 0.5 and the box at (100, 80).
TEST(ImgBox, TrailerMovesTheReferencePointOnlyWhenValid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each bad tail breaks one rule: a fraction above 1, a NaN, one changed letter in the marker,
    // and 20 bytes instead of 24.
    struct TCase {
        const char* name;
        std::string tail;
        double refX, refY;
        int left, top;
    } const cases[] = {
        {"valid", Trailer("REF-PTR:", 0.25, 0.75), 0.25, 0.75, 110, 70},
        {"out of range", Trailer("REF-PTR:", 1.5, 0.5), 0.5, 0.5, 100, 80},
        {"NaN", Trailer("REF-PTR:", nan, 0.5), 0.5, 0.5, 100, 80},
        {"another marker", Trailer("REF-PNT:", 0.25, 0.75), 0.5, 0.5, 100, 80},
        {"short", Trailer("REF-PTR:", 0.25, 0.75).substr(0, 20), 0.5, 0.5, 100, 80},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        // A new box for each case starts at 0.5, 0.5 again, so the point taken from the valid
        // trailer cannot leak into the cases that expect it unchanged.
        TBoxFixture f;
        f.box.SetLeftEx(100);
        f.box.SetTopEx(80);
        f.box.SetSize(40, 40);  // reference pixel (120, 100)
        const std::string file = WritePicture(dir.File("p.png"));
        Append(file, c.tail);
        // Has to succeed in all the cases: extra bytes behind the picture, good or bad, must not
        // spoil the load itself.
        ASSERT_TRUE(f.box.LoadImage(file, false)) << c.name;
        EXPECT_EQ(f.box.RefX(), c.refX) << c.name;
        EXPECT_EQ(f.box.RefY(), c.refY) << c.name;
        EXPECT_EQ(f.box.LeftEx, c.left) << c.name;
        EXPECT_EQ(f.box.TopEx, c.top) << c.name;
        // Holds for accepted and rejected trailers alike; it is the fixed point from which the
        // expected left and top are worked out.
        EXPECT_EQ(f.box.RefPixel(), (TPoint{120, 100})) << c.name;
    }
}

TEST(ImgBox, TrailerIsNotReadWhileTheReferencePointIsHidden) {
    TTempDir dir;
    TBoxFixture f;
    f.box.SetRefPointVisible(false);
    const std::string file = WritePicture(dir.File("p.bmp"));
    // The same trailer that moves the point in the test above, so only the hidden marker can
    // explain why 0.5 remains.
    Append(file, Trailer("REF-PTR:", 0.25, 0.75));
    ASSERT_TRUE(f.box.LoadImage(file, false));
    EXPECT_EQ(f.box.RefX(), 0.5);
}

// The most frequent colour of the top-left 4 x 4 pixels wins, counted down each column in turn. In
// the 3 x 2 case b occurs 3 times against 2 for a. In the 5 x 1 case the second d lies in the
// fifth column, outside the corner, so each colour counts once and a, met first, wins.
TEST(ImgBox, TransparentColourComesFromTheCorner) {
    const TColor a = clRed, b = clGreen, c = clBlue, d = clYellow;
    struct TCase {
        const char* name;
        int w, h;
        std::vector<TColor> pixels;  // row by row
        TColor expected;
    } const cases[] = {
        {"2 x 2 of four colours: the top-left", 2, 2, {a, b, c, d}, a},
        {"majority of the corner", 3, 2, {a, b, b, c, b, a}, b},
        // Column by column a reaches 2 before b does; b's later 2 does not pass it.
        {"tie: first to reach the count", 2, 2, {a, b, a, b}, a},
        {"only the 4 x 4 corner counts", 5, 1, {a, b, c, d, d}, a},
    };
    for (const auto& t : cases) {
        TBitmap bmp(t.w, t.h);
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x) bmp.SetPixel(x, y, t.pixels[y * t.w + x]);
        EXPECT_EQ(CornerTransparentColor(bmp), t.expected) << t.name;
    }
    // The second half goes through a file, to show that LoadImage applies the same rule and
    // switches transparency on. PNG is lossless, so the four colours come back exactly.
    TTempDir dir;
    TBoxFixture f;
    TBitmap four(2, 2);
    four.SetPixel(0, 0, a);
    four.SetPixel(1, 0, b);
    four.SetPixel(0, 1, c);
    four.SetPixel(1, 1, d);
    ASSERT_TRUE(f.box.LoadImage(WritePicture(dir.File("four.png"), four), false));
    EXPECT_TRUE(f.box.Picture().Transparent);
    EXPECT_EQ(f.box.Picture().TransparentColor, a);
}

TEST(ImgBox, FailedLoadShowsTheErrorBoxAndKeepsGroupListAndPicture) {
    TTempDir dir;
    TBoxFixture f;
    const std::string good = WritePicture(dir.File("a.png"));
    WritePicture(dir.File("b.png"));
    // Only a.png and b.png exist at this moment, so the group has two files. The damaged file and
    // the .jpg are created afterwards and must not turn up in it.
    ASSERT_TRUE(f.box.SetGroupFile(good));
    f.box.AddRecent(good);
    ASSERT_EQ(f.box.PictureGroup().size(), 2u);

    // Starts with a real PNG signature but has no image data behind it, so the load has to fail in
    // decoding and not at the first bytes.
    const std::string damaged = dir.File("damaged.png");
    std::ofstream(damaged, std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
    // The bytes are those of a.png, which loaded a moment ago, so the refusal can only come from
    // the file's name.
    const std::string other = dir.File("c.jpg");
    fs::copy_file(good, other);
    for (const std::string& bad : {damaged, other, dir.File("missing.gif")}) {
        f.errors.clear();
        // Offering the bad file as a chosen group makes the check stricter: when SetGroupFile
        // fails, the earlier group of two must be in force, not the list just handed in.
        f.box.SetPictureGroup({bad});
        EXPECT_FALSE(f.box.SetGroupFile(bad)) << bad;
        ASSERT_EQ(f.errors.size(), 1u) << bad;
        EXPECT_EQ(f.errors[0],
                  "Ошибка чтения|Не поддерживаемый формат выбранного файла:\r\n" + bad);
        EXPECT_EQ(f.box.PictureGroup().size(), 2u) << bad;
        // The index is checked through the file it points to, so a kept list with a shifted index
        // would fail too.
        EXPECT_EQ(f.box.PictureGroup()[f.box.GroupIndex()], good) << bad;
        EXPECT_EQ(f.box.RecentList(), std::vector<std::string>{good}) << bad;
        // The 8 pixels are the width of the good picture, which has to stay loaded.
        EXPECT_EQ(f.box.Picture().Width(), 8) << bad;
    }
}

TEST(ImgBox, GroupFromTheFolderOrTheChosenFilesAndSteppingWraps) {
    TTempDir dir;
    const std::string a = WritePicture(dir.File("a.png"));
    const std::string b = WritePicture(dir.File("b.bmp"));
    const std::string c = WritePicture(dir.File("c.PNG"));
    std::ofstream(dir.File("notes.txt")) << "x";
    {
        TBoxFixture f;
        // With no group there is no neighbour to name, so the hint is the bare word without file
        // name or shortcut.
        EXPECT_FALSE(f.box.GroupNavigation());
        std::string hint;
        f.box.GetGoHint(true, hint);
        EXPECT_EQ(hint, "Вперед");
        // No files were chosen beforehand, so the group is gathered from the folder of b.bmp. The
        // text file is left out, the upper-case extension counts, and the opened file comes first.
        ASSERT_TRUE(f.box.SetGroupFile(b));
        ASSERT_EQ(f.box.PictureGroup().size(), 3u);
        EXPECT_EQ(f.box.PictureGroup()[0], b);
        EXPECT_EQ(f.box.GroupIndex(), 0);
        EXPECT_TRUE(f.box.GroupNavigation());
        EXPECT_TRUE(f.box.Visible());

        // Read from the group and not written out as a name, because the test does not fix the
        // order of the files behind the first.
        const std::string last = f.box.PictureGroup()[2];
        f.box.GetGoHint(false, hint);
        // The hint for going back names the file it would open, here the last one because index 0
        // wraps round. 0x8025 is the Alt+Left partner of the 0x8027 used below.
        EXPECT_EQ(hint, "Перейти к изображению \"" + fs::path(last).filename().string() + "\" (" +
                            ShortCutToTextEx(0x8025) + ")");
        f.box.DoPrevClick();  // wraps to the last
        EXPECT_EQ(f.box.GroupIndex(), 2);
        f.box.GoNext();  // wraps to the first
        EXPECT_EQ(f.box.GroupIndex(), 0);
        bool handled = false;
        f.box.ShortCut(0x8027, handled);  // Alt+Right
        EXPECT_TRUE(handled);
        EXPECT_EQ(f.box.GroupIndex(), 1);
    }
    {
        TBoxFixture f;
        // The chosen files replace the folder search: b.bmp lies beside them but stays out, and
        // the given order is kept.
        f.box.SetPictureGroup({a, c});
        ASSERT_TRUE(f.box.SetGroupFile(a));
        EXPECT_EQ(f.box.PictureGroup(), (std::vector<std::string>{a, c}));
    }
}

TEST(ImgBox, RecentListKeepsTenAndFiresOnlyOnAChange) {
    TTempDir dir;
    TBoxFixture f;
    int fired = 0;
    f.box.OnChangeRecentlyt = [&](TCustomBoxToolEx*) { ++fired; };
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i)
        files.push_back(WritePicture(dir.File(std::to_string(i) + ".png")));
    // Each new file goes to the front and the list is cut at ten. After twelve additions it runs
    // from files[11] down to files[2]; files[0] and files[1] have dropped out.
    for (const auto& file : files) f.box.AddRecent(file);
    EXPECT_EQ(fired, 12);
    ASSERT_EQ(f.box.RecentList().size(), 10u);
    EXPECT_EQ(f.box.RecentList().front(), files[11]);
    EXPECT_EQ(f.box.RecentList().back(), files[2]);

    std::string upper = files[11];
    // The cast to unsigned char is required, since toupper is undefined for negative values and
    // path bytes above 127 may be negative as char.
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    f.box.AddRecent(upper);  // the first again, in other case
    EXPECT_EQ(fired, 12);
    f.box.AddRecent(files[5]);  // moves to the front, no duplicate
    EXPECT_EQ(fired, 13);
    EXPECT_EQ(f.box.RecentList().size(), 10u);
    EXPECT_EQ(f.box.RecentList()[0], files[5]);
    EXPECT_EQ(std::count(f.box.RecentList().begin(), f.box.RecentList().end(), files[5]), 1);

    IniFile ini;
    f.box.SaveRecently(ini, "Pictures");
    EXPECT_EQ(ini.ReadInteger("Pictures", "Count", 0), 10);
    // All ten entries were saved, but loading drops a file that no longer exists. files[5] was at
    // the front, so files[11], second until now, leads the remaining nine.
    fs::remove(files[5]);
    TBoxFixture g;
    g.box.LoadRecently(ini, "Pictures");
    ASSERT_EQ(g.box.RecentList().size(), 9u);
    EXPECT_EQ(g.box.RecentList()[0], files[11]);
}

TEST(ImgBox, FilesMenuShowsTheListAndOpensAFile) {
    TTempDir dir;
    const std::string a = WritePicture(dir.File("a.png"));
    const std::string b = WritePicture(dir.File("b.png"));
    const std::string other = dir.File("sub");
    fs::create_directories(other);
    // Lies in a folder of its own, so a group gathered around it can hold only this one file.
    const std::string c = WritePicture(dir.File("sub/c.png"));
    TBoxFixture f;
    // Choosing the files explicitly fixes their order, so that item 0 is a.png and item 1 is
    // b.png.
    f.box.SetPictureGroup({a, b});
    ASSERT_TRUE(f.box.SetGroupFile(b));
    TMenuItem group;
    f.box.FillFilesMenu(group, f.box.PictureGroup());
    ASSERT_EQ(group.Count(), 2);
    // The number counts from 1 and has the ampersand in front, which makes the digit the item's
    // access key. The four trailing spaces belong to the caption.
    EXPECT_EQ(group.Items(1)->Caption(), "&2 " + b + "    ");
    EXPECT_TRUE(group.Items(1)->RadioItem());
    EXPECT_EQ(group.Items(1)->Tag, 0x01080120);
    EXPECT_FALSE(group.Items(0)->Checked());
    EXPECT_TRUE(group.Items(1)->Checked());
    group.Items(0)->Click();  // within the group
    EXPECT_EQ(f.box.GroupIndex(), 0);
    EXPECT_EQ(f.box.PictureGroup().size(), 2u);
    // Opening through the menu also enters the file in the recent list, which SetGroupFile alone
    // does not do.
    EXPECT_EQ(f.box.RecentList().front(), a);

    f.box.AddRecent(c);
    TMenuItem recent;
    f.box.FillFilesMenu(recent, f.box.RecentList());
    // The mark follows the picture on show. AddRecent put c.png in the list without opening it, so
    // its item is unchecked.
    EXPECT_FALSE(recent.Items(0)->Checked());
    recent.Items(0)->Click();  // a recent file starts a group of its folder
    EXPECT_EQ(f.box.PictureGroup(), std::vector<std::string>{c});
    EXPECT_FALSE(f.box.GroupNavigation());
}

TEST(ImgBox, PopupMenuStatesAndCommands) {
    TTempDir dir;
    TBoxFixture f;
    f.box.SetPictureGroup({WritePicture(dir.File("a.png")), WritePicture(dir.File("b.png"))});
    ASSERT_TRUE(f.box.SetGroupFile(dir.File("a.png")));
    f.box.SetSmooth(true);
    // The menu comes from a free function and not from the box. PreparePopup sets its marks and
    // submenus from this box, and the clicks below act on the box, so it has to run before the
    // items are read.
    f.box.PreparePopup();
    TMenuItem& root = ImgBoxPopupMenu()->Items();
    ASSERT_EQ(root.Count(), 13);
    EXPECT_TRUE(root.Items(0)->Checked());
    EXPECT_TRUE(root.Items(1)->Checked());
    EXPECT_TRUE(root.Items(6)->Enabled());
    EXPECT_EQ(root.Items(6)->Count(), 2);
    EXPECT_FALSE(root.Items(7)->Enabled());  // nothing recent yet
    // One click adds 5 to a transparency of 0. The items are addressed by position, so inserting
    // one in the menu shifts the indexes used here and in the picture test below.
    root.Items(2)->Click();
    EXPECT_EQ(f.box.Transparency(), 5);
    root.Items(1)->Click();
    EXPECT_FALSE(f.box.Smooth());
    root.Items(12)->Click();
    EXPECT_FALSE(f.box.Visible());
}

TEST(ImgBox, MenuHasItsSixOwnPictures) {
    TBoxFixture f;
    f.box.PreparePopup();
    const struct {
        const char* name;
        int item;
    } pictures[] = {{"PM_SHOW_REFPT", 0}, {"PM_SMOOTH", 1},     {"PM_TRANS_MORE", 2},
                    {"PM_TRANS_LESS", 3}, {"PM_OPEN_IMAGE", 5}, {"PM_SCREENSHOT", 8}};
    TMenuItem& root = ImgBoxPopupMenu()->Items();
    TBitmap strip(6 * 72, 72, clWhite);  // four times the size, to be looked at
    std::vector<QImage> seen;
    for (const auto& p : pictures) {
        // Stops the test when the name is unknown, because the pointer is followed on the next
        // line.
        const TNamedPicture* named = FindPicture(p.name);
        ASSERT_NE(named, nullptr) << p.name;
        const TBitmap& b = named->Picture;
        ASSERT_EQ(b.Width(), 16) << p.name;
        ASSERT_EQ(b.Height(), 16) << p.name;
        EXPECT_TRUE(b.Transparent) << p.name;
        // Counts the pixels that differ from the transparent colour. More than 40 of the 256 must
        // be drawn, which an empty or nearly empty picture fails.
        int drawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) drawn += b.Pixel(x, y) != b.TransparentColor;
        EXPECT_GT(drawn, 40) << p.name;
        // Comparing with all the earlier ones makes the six different in pairs, so two names
        // cannot share a picture unnoticed.
        for (const QImage& other : seen) EXPECT_NE(b.Image(), other) << p.name;
        seen.push_back(b.Image());
        EXPECT_EQ(root.Items(p.item)->Bitmap().Image(), b.Image()) << p.name;
        // The picture is already in seen, so size() - 1 is its slot. The third one starts at 4 +
        // 72 * 2 = 148; 64 pixels are four times 16, and 4 remain on either side of the slot.
        strip.Canvas().StretchDraw(Bounds(4 + 72 * static_cast<int>(seen.size() - 1), 4, 64, 64),
                                   b);
    }
    strip.Canvas().Backend().Flush();
    charttest::SaveOutput(strip, "img_box_menu_pictures.png");
}

// Commands 2 and 3 are the steps up and down by 5. From 90 three steps would give 105 and stop at
// 100; from 10 three steps down would give -5 and stop at 0. The last two cases show that a step
// away from an end still works.
TEST(ImgBox, TransparencyStepsStopAtTheEnds) {
    struct TCase {
        int start, command, steps, expected;
    } const cases[] = {{90, 2, 3, 100}, {10, 3, 3, 0}, {0, 2, 1, 5}, {100, 3, 1, 95}};
    for (const auto& c : cases) {
        TBoxFixture f;
        f.box.SetTransparency(c.start);
        for (int i = 0; i < c.steps; ++i) f.box.MenuCommand(c.command);
        EXPECT_EQ(f.box.Transparency(), c.expected) << c.start << " " << c.command;
    }
}

TEST(ImgBox, RestoreDefaultsPutsBackThePictureSettings) {
    TBoxFixture f;
    f.box.SetTransparency(40);
    f.box.SetRefPoint(0.2, 0.3);
    // Takes the state of this moment: not smooth, transparency 40, marker visible, point (0.2,
    // 0.3). All four are changed afterwards, so a setting left out of the restore would show.
    f.box.SaveDefaults();
    f.box.SetSmooth(true);
    f.box.SetTransparency(70);
    f.box.SetRefPointVisible(false);
    f.box.SetRefPoint(0.9, 0.1);
    f.box.RestoreDefaults();
    EXPECT_FALSE(f.box.Smooth());
    EXPECT_EQ(f.box.Transparency(), 40);
    EXPECT_TRUE(f.box.RefPointVisible());
    EXPECT_EQ(f.box.RefX(), 0.2);
    EXPECT_EQ(f.box.RefY(), 0.3);
}

// A chart with a sine line and a picture box at (100, 60), 100 x 80.
struct TPictureChart {
    // The member order matters: the chart must exist before the constructor body adds the series
    // and attaches the box to it.
    TChartFixture f{420, 300};
    TTempDir dir;
    TImgBoxToolEx* box = new TImgBoxToolEx;
    TPictureChart() {
        auto* line = f.chart->AddSeries<TLineSeries>();
        line->SetColor(clGreen);
        for (int i = 0; i <= 100; ++i) line->AddXY(i, std::sin(i * 0.1));
        // Pictures in these tests are meant to load, so an error box counts as a failure.
        box->OnErrorBox = [](const std::string&, const std::string&) { ADD_FAILURE(); };
        box->SetParentChart(f.chart.get());
        // With the point at its middle, 0.5 and 0.5, this puts the reference pixel at (100 + 50,
        // 60 + 40) = (150, 100), from which the mouse positions below are worked out.
        box->SetLeftEx(100);
        box->SetTopEx(60);
        box->SetSize(100, 80);
    }
    // Repaints first so that the image shows the latest settings. Only exact red counts, so a red
    // blended with the background drops out; the series line is green and adds nothing.
    int RedPixels() {
        f.chart->repaint();
        const TBitmap shot = f.chart->ShownImage();
        int n = 0;
        for (int y = 0; y < shot.Height(); ++y)
            for (int x = 0; x < shot.Width(); ++x) n += shot.Pixel(x, y) == clRed;
        return n;
    }
};

TEST(ImgBox, DrawingFollowsTransparencyAndTheSizeLimit) {
    TPictureChart c;
    c.box->SetPictureGroup({WritePicture(c.dir.File("a.png")), WritePicture(c.dir.File("b.png"))});
    ASSERT_TRUE(c.box->SetGroupFile(c.dir.File("a.png")));
    ASSERT_TRUE(c.f.Show());
    // Inside the one-pixel frame there are 98 * 78 = 7644 pixels, about 5733 of them red. Asking
    // for more than half, 3822, leaves room for the cross and the arrows drawn on top.
    EXPECT_GT(c.RedPixels(), 98 * 78 / 2);  // opaque: the red three quarters
    c.box->SetTransparency(50);
    EXPECT_EQ(c.RedPixels(), 0);  // blended
    c.box->SetTransparency(100);
    EXPECT_EQ(c.RedPixels(), 0);
    c.box->SetTransparency(0);
    // The picture is 8 pixels wide and high, and 8 * 16 = 128 already counts as too big, so it is
    // not painted.
    c.box->SetSize(128, 128);  // 16 times the picture
    EXPECT_EQ(c.RedPixels(), 0);
    EXPECT_EQ(c.box->ScaledPicture().Width(), 98);  // not rebuilt for the big box
    // Frame, cross and arrows are still drawn: the reference pixel and an arrow tip.
    const TBitmap shot = c.f.chart->ShownImage();
    const TPoint p = c.box->RefPixel();
    // The pen contrasts with the chart's background: black on a bright one, white on a dark one.
    const TColor pen = ColorBrightness(c.f.chart->Color()) > 128 ? clBlack : clWhite;
    EXPECT_EQ(shot.Pixel(p.X, p.Y), pen);
    EXPECT_EQ(shot.Pixel(c.box->LeftEx + c.box->Width - 9, c.box->TopEx + 9), pen);
}

TEST(ImgBox, OpenDialogTakesPicturesSeveralAtOnceFromTheLastFolder) {
    TTempDir dir;
    const std::string sub = dir.File("sub");
    fs::create_directories(sub);
    TBoxFixture f;
    ASSERT_TRUE(f.box.LoadImage(WritePicture(dir.File("sub/a.png")), false));
    // The dialog is not shown; only the properties that PrepareOpenDialog sets are read, so
    // nothing waits for a user.
    QFileDialog dialog;
    f.box.PrepareOpenDialog(dialog);
    EXPECT_EQ(dialog.nameFilters(), QStringList{"Растровые рисунки (*.bmp *.png *.gif)"});
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    // Compared as paths and not as strings, so a different separator in Qt's form of the folder
    // does not matter.
    EXPECT_EQ(fs::path(dialog.directory().absolutePath().toStdString()), fs::path(sub));
    // The filter lets exactly the three kinds through, in any case of the extension.
    const QString filter = dialog.nameFilters().front();
    // Cuts out the text between the brackets and splits it at the spaces, giving *.bmp, *.png and
    // *.gif.
    const QStringList patterns = filter.mid(filter.indexOf('(') + 1).chopped(1).split(' ');
    for (const char* name : {"a.bmp", "b.PNG", "c.gif"})
        EXPECT_TRUE(QDir::match(patterns, QString(name))) << name;
    for (const char* name : {"d.jpg", "e.bmp.txt"})
        EXPECT_FALSE(QDir::match(patterns, QString(name))) << name;
}

TEST(ImgBox, HintsOverTheMarkerTheArrowsAndWhileDragging) {
    TPictureChart c;
    c.box->SetPictureGroup({WritePicture(c.dir.File("a.png")), WritePicture(c.dir.File("b.png"))});
    ASSERT_TRUE(c.box->SetGroupFile(c.dir.File("a.png")));
    // Only the next arrow has a handler. Its text is changed inside GetHint, while GetGoHint
    // returns it unchanged, hence next + "!" in the table.
    c.box->OnHintNext = [](TCustomBoxToolEx*, std::string& s) { s += "!"; };
    ASSERT_TRUE(c.f.Show());
    const TPoint p = c.box->RefPixel();  // (150, 100)
    const int right = c.box->LeftEx + c.box->Width, top = c.box->TopEx;
    std::string prev, next;
    c.box->GetGoHint(false, prev);
    c.box->GetGoHint(true, next);
    const struct {
        const char* name;
        int x, y;
        std::string text;
    } cases[] = {
        {"marker", p.X + 3, p.Y - 2,
         "Переместить опорную точку - щелчок левой кнопкой и перетащить не отпуская кнопку"},
        {"previous arrow", right - 15, top + 9, prev},
        {"next arrow, changed by its handler", right - 7, top + 9, next + "!"},
    };
    for (const auto& k : cases) {
        std::string text;
        bool handled = false;
        c.box->GetHint(k.x, k.y, text, handled);
        EXPECT_TRUE(handled) << k.name;
        EXPECT_EQ(text, k.text) << k.name;
    }
    // Inside the box elsewhere: the box's own hint, which replaces Hint.
    std::string text;
    bool handled = false;
    c.box->Hint = "not this";
    c.box->GetHint(c.box->LeftEx + 20, c.box->TopEx + 60, text, handled);
    EXPECT_NE(text.find("Всплывающее меню - щелчок правой кнопкой."), std::string::npos) << text;

    // Moves the marker from (150, 100) to (125, 120). The hint counts from the box's corner at
    // (100, 60), which gives 25 and 60.
    QTest::mousePress(c.f.chart.get(), Qt::LeftButton, Qt::NoModifier, {p.X, p.Y});
    QTest::mouseMove(c.f.chart.get(), {p.X - 25, p.Y + 20});
    text.clear();
    c.box->GetHint(0, 0, text, handled);  // anywhere while dragging
    EXPECT_EQ(text, "Горизонтальная позиция 25 px, вертикальная позиция 60 px");
    // Ends the drag before the next check, since a box being dragged answers for any position.
    QTest::mouseRelease(c.f.chart.get(), Qt::LeftButton, Qt::NoModifier, {p.X - 25, p.Y + 20});

    // Asked exactly over the marker, where an enabled box has a hint, so the silence comes from
    // Enabled alone.
    c.box->Enabled = false;
    text.clear();
    handled = false;
    c.box->GetHint(p.X, p.Y, text, handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(text, "");
}

TEST(ImgBox, HoverShowsTheMarkerAndArrowCursors) {
    TPictureChart c;
    c.box->SetPictureGroup({WritePicture(c.dir.File("a.png")), WritePicture(c.dir.File("b.png"))});
    ASSERT_TRUE(c.box->SetGroupFile(c.dir.File("a.png")));
    ASSERT_TRUE(c.f.Show());
    // Puts the numbered cursor on a throwaway widget and takes its picture, so that cursors are
    // compared by what is seen and not by number.
    auto shape = [](TCursor number) {
        QWidget w;
        SetControlCursor(w, number);
        return w.cursor().pixmap().toImage();
    };
    auto hover = [&](int x, int y) {
        QTest::mouseMove(c.f.chart.get(), {x, y});
        // A null image stands for a chart without a cursor of its own, which cannot pass for one
        // of the drawn cursors.
        return c.f.chart->testAttribute(Qt::WA_SetCursor) ? c.f.chart->cursor().pixmap().toImage()
                                                          : QImage();
    };
    const TPoint p = c.box->RefPixel();
    const int right = c.box->LeftEx + c.box->Width, top = c.box->TopEx;
    // Guards the comparisons below: null images would equal each other, and equal pictures would
    // hide a mix-up between marker and arrows.
    ASSERT_FALSE(shape(505).isNull());
    EXPECT_NE(shape(505), shape(506));
    EXPECT_NE(shape(506), shape(507));
    const struct {
        const char* name;
        int x, y;
        TCursor cursor;
    } cases[] = {
        {"marker centre", p.X, p.Y, 505},
        {"marker edge", p.X + 5, p.Y - 4, 505},
        {"previous arrow", right - 15, top + 9, 506},
        {"next arrow", right - 7, top + 9, 507},
        {"inside, away from both", p.X + 20, p.Y + 20, 500},
    };
    for (const auto& k : cases) EXPECT_EQ(hover(k.x, k.y), shape(k.cursor)) << k.name;
    // Without a group the arrows are not there: the plain inside cursor.
    c.box->SetPictureGroup({c.dir.File("a.png")});
    // With b.png gone, a.png has no neighbour in the folder either, so the group has a single file
    // whichever way it is formed.
    fs::remove(c.dir.File("b.png"));
    ASSERT_TRUE(c.box->SetGroupFile(c.dir.File("a.png")));
    EXPECT_EQ(hover(right - 7, top + 9), shape(500));
}

// Hands everything on to another canvas's backend but offers no direct pixels, so that the
// box draws through the general blits.
class TBlitOnlyBackend : public ICanvasBackend {
public:
    // Keeps a reference only, so the wrapped backend must outlive this object. What ICanvasBackend
    // offers beyond the overrides below keeps its base behaviour, and that is how the direct
    // pixels stay out of reach; forwarding them too would make the comparison below pointless.
    explicit TBlitOnlyBackend(ICanvasBackend& to) : to_(to) {}
    TSize DeviceSize() const override { return to_.DeviceSize(); }
    void SetClip(const TRect* clip) override { to_.SetClip(clip); }
    void Polyline(std::span<const TPoint> p, const TPen& pen) override { to_.Polyline(p, pen); }
    void Polygon(std::span<const TPoint> p, const TPen& pen, const TBrush& brush) override {
        to_.Polygon(p, pen, brush);
    }
    void Rectangle(const TRect& r, const TPen& pen, const TBrush& brush) override {
        to_.Rectangle(r, pen, brush);
    }
    void FillRect(const TRect& r, const TBrush& brush) override { to_.FillRect(r, brush); }
    void FrameRect(const TRect& r, const TBrush& brush) override { to_.FrameRect(r, brush); }
    void RoundRect(const TRect& r, int cw, int ch, const TPen& pen, const TBrush& brush) override {
        to_.RoundRect(r, cw, ch, pen, brush);
    }
    void Ellipse(const TRect& r, const TPen& pen, const TBrush& brush) override {
        to_.Ellipse(r, pen, brush);
    }
    void Arc(TArcKind kind, const TRect& r, TPoint a, TPoint b, const TPen& pen,
             const TBrush& brush) override {
        to_.Arc(kind, r, a, b, pen, brush);
    }
    TColor GetPixel(int x, int y) const override { return to_.GetPixel(x, y); }
    void SetPixel(int x, int y, TColor color) override { to_.SetPixel(x, y, color); }
    void Text(int x, int y, std::string_view text, const TFont& font, const TBrush& background,
              TSize extent, const TRect* clip) override {
        to_.Text(x, y, text, font, background, extent, clip);
    }
    void DrawBitmap(const TBitmap& source, const TBlit& blit) override {
        to_.DrawBitmap(source, blit);
    }
    void FillRectAlpha(const TRect& r, TColor color, TTransparency t) override {
        to_.FillRectAlpha(r, color, t);
    }
    bool GrabImage(const TRect& r, TBitmap& out) const override { return to_.GrabImage(r, out); }
    void Flush() override { to_.Flush(); }

private:
    ICanvasBackend& to_;
};

// The in-place pass on a bitmap paints exactly what the general blits paint: light and dark
// charts (other background fills), smooth and dropped pixels, every kind of transparency,
// the box partly off the bitmap and a clip rectangle.
TEST(ImgBox, InPlaceBlendPaintsWhatTheBlitsPaint) {
    TPictureChart c;
    TBitmap pic(7, 5, clBlue);  // blue: the corner, transparent
    // The 25 pixels all get different colours, x showing in red and blue and y in green, so a
    // pixel taken from the wrong place changes the result.
    for (int y = 0; y < 5; ++y)
        for (int x = 2; x < 7; ++x)
            pic.SetPixel(x, y,
                         RGB(static_cast<std::uint8_t>(37 * x), static_cast<std::uint8_t>(53 * y),
                             static_cast<std::uint8_t>(200 - 20 * x)));
    ASSERT_TRUE(c.box->LoadImage(WritePicture(c.dir.File("p.png"), pic), true));
    // Neither 60 nor 41 fits the 7 x 5 picture evenly, so source pixels cover differing numbers of
    // target pixels and rounding differences between the two ways come to light.
    c.box->SetSize(60, 41);
    const struct {
        TColor chartColor;
        bool smooth;
        int transparency;
        int left, top;
        TRect clip;  // empty: none
    } cases[] = {
        {clWhite, false, 30, 20, 10, {}},  {clBlack, true, 30, 20, 10, {}},
        {clWhite, false, 0, 20, 10, {}},   {clBlack, false, 99, -15, 40, {}},
        {clBlack, true, 50, 90, -20, {}},  {clWhite, false, 70, 20, 10, {40, 30, 85, 60}},
        {clBlack, false, 100, 20, 10, {}},
    };
    for (const auto& k : cases) {
        c.f.chart->SetColor(k.chartColor);
        c.box->SetSmooth(k.smooth);
        c.box->SetTransparency(k.transparency);
        c.box->SetLeftEx(k.left);
        c.box->SetTopEx(k.top);
        // Draw is called directly here, without a chart repaint, so the bounds are brought up to
        // date by hand after the move.
        c.box->UpdateBounds();
        // Both bitmaps start with the same gradient. Neighbouring pixels differ, so blending with
        // the wrong background pixel shows up, which a plain fill would hide.
        TBitmap direct(160, 100), blits(160, 100);
        for (TBitmap* b : {&direct, &blits})
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 160; ++x)
                    b->SetPixel(x, y,
                                RGB(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(2 * y),
                                    static_cast<std::uint8_t>(x + y)));
        // Draws into blits through the wrapper. It is declared after the bitmap and so destroyed
        // before it, which keeps the wrapper's reference valid.
        TCanvas general(std::make_unique<TBlitOnlyBackend>(blits.Canvas().Backend()));
        // Each canvas gets the clip for itself. The rectangle from (40, 30) to (85, 60) cuts
        // through the box, which covers (20, 10) to (80, 51) in that case.
        if (!k.clip.IsEmpty()) {
            direct.Canvas().SetClipRect(k.clip);
            general.SetClipRect(k.clip);
        }
        c.box->Draw(*c.f.chart, direct.Canvas());
        c.box->Draw(*c.f.chart, general);
        // Both are flushed before the pixels are read, so that no drawing is still pending in
        // either.
        direct.Canvas().Backend().Flush();
        blits.Canvas().Backend().Flush();
        // Counting first gives one message for each case instead of up to 16000.
        int differ = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) differ += direct.Pixel(x, y) != blits.Pixel(x, y);
        EXPECT_EQ(differ, 0) << "transparency " << k.transparency << " at " << k.left << ","
                             << k.top;
    }
}

TEST(ImgBox, AnchoredSizingAndChartResizeKeepTheReferencePoint) {
    TPictureChart c;
    ASSERT_TRUE(c.box->LoadImage(WritePicture(c.dir.File("a.png")), true));
    ASSERT_TRUE(c.f.Show());
    // The last column that belongs to the box, 199, where its right edge can be gripped.
    const int right = c.box->LeftEx + c.box->Width - 1;
    QTest::mousePress(c.f.chart.get(), Qt::LeftButton, Qt::NoModifier, {right, 100});
    QTest::mouseMove(c.f.chart.get(), {right + 10, 100});
    QTest::mouseRelease(c.f.chart.get(), Qt::LeftButton, Qt::NoModifier, {right + 10, 100});
    // The edge goes 10 to the right and the reference pixel stays at x = 150, the middle. So the
    // left side must move out by 10 as well: left 90, width 120, and 90 + 60 is 150 again.
    EXPECT_EQ(c.box->Width, 120);
    EXPECT_EQ(c.box->LeftEx, 90);

    // Plot and reference pixel are noted before the resize, because the expected values are scaled
    // from them.
    const TRect plot = c.f.chart->ChartRect();
    const TPoint ref = c.box->RefPixel();
    c.f.chart->resize(620, 400);
    // The repaint comes before the new plot rectangle is read, so that the layout matches the new
    // size.
    c.f.chart->repaint();
    const TRect plot2 = c.f.chart->ChartRect();
    const double kx = double(plot2.Width()) / plot.Width(),
                 ky = double(plot2.Height()) / plot.Height();
    EXPECT_EQ(c.box->Width, std::lround(120 * kx));
    EXPECT_EQ(c.box->Height, std::lround(80 * ky));
    // The distance from the plot's left edge is scaled and rounded, and only then is the new edge
    // added; rounding the sum of unrounded parts in another order could be a pixel off.
    EXPECT_EQ(c.box->RefPixel().X, std::lround((ref.X - plot.Left) * kx) + plot2.Left);
    EXPECT_EQ(c.box->RefPixel().Y, std::lround((ref.Y - plot.Top) * ky) + plot2.Top);
}

TEST(ImgBox, CaptureChartTakesThePlotWithoutGrids) {
    TPictureChart c;
    ASSERT_TRUE(c.f.Show());
    TChartAxis* axis = c.f.chart->BottomAxis();
    axis->Grid.Color = RGB(255, 0, 255);  // a colour nothing else uses
    // With the grid hidden from the start, finding none of its colour in the captured picture
    // would prove nothing.
    ASSERT_TRUE(axis->Grid.Visible);
    c.f.chart->Invalidate();
    c.f.chart->repaint();
    auto count = [](const TBitmap& b, TColor col) {
        int n = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == col;
        return n;
    };
    // Shows that the grid really is painted in the normal chart, so its absence below is the work
    // of the capture.
    ASSERT_GT(count(c.f.chart->ShownImage(), RGB(255, 0, 255)), 0);
    c.box->CaptureChart(true);
    const TRect plot = c.f.chart->ChartRect();
    EXPECT_EQ(c.box->Picture().Width(), plot.Right - plot.Left - 1);
    EXPECT_EQ(c.box->Picture().Height(), plot.Bottom - plot.Top - 1);
    EXPECT_EQ(c.box->LeftEx, plot.Left);
    EXPECT_EQ(c.box->TopEx, plot.Top);
    EXPECT_EQ(count(c.box->Picture(), RGB(255, 0, 255)), 0);
    EXPECT_GT(count(c.box->Picture(), clGreen), 0);  // the line is in it
    // The capture has to leave the chart as it was: the grid is visible again and automatic
    // repainting is on.
    EXPECT_TRUE(axis->Grid.Visible);
    EXPECT_TRUE(c.f.chart->AutoRepaint());
    EXPECT_TRUE(c.box->Visible());
}

TEST(ImgBox, MouseDragsTheReferencePointAndClicksAnArrow) {
    TPictureChart c;
    c.box->SetPictureGroup({WritePicture(c.dir.File("a.png")), WritePicture(c.dir.File("b.png"))});
    ASSERT_TRUE(c.box->SetGroupFile(c.dir.File("a.png")));
    ASSERT_TRUE(c.f.Show());
    charttest::SaveOutput(c.f.chart->ShownImage(), "img_box_transparency_0.png");

    const TPoint p = c.box->RefPixel();  // (150, 100)
    // Pressed one pixel beside the marker on purpose. The move is (-25, +20), so the point lands
    // on (125, 120), which is 25 / 100 = 0.25 and 60 / 80 = 0.75. Jumping to the cursor instead
    // would give 0.26.
    QTest::mousePress(c.f.chart.get(), Qt::LeftButton, Qt::NoModifier, {p.X + 1, p.Y + 1});
    QTest::mouseMove(c.f.chart.get(), {p.X - 24, p.Y + 21});
    QTest::mouseRelease(c.f.chart.get(), Qt::LeftButton, Qt::NoModifier, {p.X - 24, p.Y + 21});
    EXPECT_DOUBLE_EQ(c.box->RefX(), 0.25);
    EXPECT_DOUBLE_EQ(c.box->RefY(), 0.75);
    EXPECT_EQ(c.box->LeftEx, 100);  // the box stayed

    const int cx = c.box->LeftEx + c.box->Width, ty = c.box->TopEx;
    // The next arrow, as in the hint and cursor tests. b.png carries no trailer, so showing it
    // does not move the box.
    QTest::mouseClick(c.f.chart.get(), Qt::LeftButton, Qt::NoModifier, {cx - 7, ty + 9});
    EXPECT_EQ(c.box->GroupIndex(), 1);
    EXPECT_EQ(c.box->LeftEx, 100);

    c.box->SetTransparency(50);
    c.f.chart->repaint();
    charttest::SaveOutput(c.f.chart->ShownImage(), "img_box_transparency_50.png");
}

}  // namespace
}  // namespace vx
