// The knob as a widget on the offscreen platform: real mouse, key and wheel events, the
// layers as painted, and a screenshot of every case in the test output folder.
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "charts/framework/knob/Knob.h"
#include "charts/framework/knob/KnobPresets.h"
#include "toolkit/Color.h"

namespace vx {
namespace {

const double kPi = std::acos(-1.0);

// Builds an explicit series in which each item is a major tick. The text is cut to a whole number,
// so 1.5 would read "1"; the values used here are integers. Angles are left for the knob to work
// out.
TSeriesValues Items(std::initializer_list<double> values) {
    TSeriesValues s;
    for (double v : values) {
        TSeriesValue item;
        item.Value = v;
        item.Text = std::to_string(static_cast<int>(v));
        item.Major = true;
        s.push_back(item);
    }
    return s;
}

// The knob as painted, saved for review as <name>.png and 4 times larger as <name>-x4.png.
QImage Shot(TKnob& knob, const std::string& name) {
    // grab() renders the widget into a pixmap even when it was never shown, so tests without
    // Show() can take pictures too.
    const QImage image = knob.grab().toImage();
    const std::filesystem::path dir = VX_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    image.save(QString::fromStdString((dir / (name + ".png")).string()));
    // The fast transformation repeats pixels instead of blending them, so each source pixel
    // becomes a plain 4 x 4 block that can be counted by eye.
    image.scaled(image.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(QString::fromStdString((dir / (name + "-x4.png")).string()));
    return image;
}

// Looks for at least one pixel of exactly this colour. Blended edge pixels do not count, so a hit
// needs a fully painted pixel. The area may reach past the image, as points outside are skipped,
// and alpha is masked off on both sides.
bool HasColor(const QImage& image, const QRect& area, TColor color) {
    const TColor rgb = ColorToRGB(color);
    const QRgb want = qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF))
                return true;
    return false;
}

// A 5 x 5 area around the middle of item's tick.
QRect TickArea(TKnob& knob, int index) {
    TSeriesValue item;
    knob.GetSeriesItem(index, item);
    // Angles run clockwise from straight down and screen y grows downwards, hence minus sine for x
    // and plus cosine for y. With a ring of 40 and a space of 1 the radius is 20 + 1 + 2.5 = 23.5,
    // so a tick at 310 degrees lies about 18 right of the centre and 15 below it.
    const double r = knob.BgBCDiameter() / 2.0 + knob.TicksSpace() + 2.5;
    const int x = static_cast<int>(std::lround(knob.BgKnobCenterX() - std::sin(item.Angle) * r));
    const int y = static_cast<int>(std::lround(knob.BgKnobCenterY() + std::cos(item.Angle) * r));
    return QRect(x - 2, y - 2, 5, 5);
}

void Wheel(TKnob& knob, int delta) {
    const QPointF at(knob.BgKnobCenterX(), knob.BgKnobCenterY());
    // Only the angle delta is filled in, where 120 is one notch; the pixel delta stays null.
    // sendEvent delivers the event before it returns, so the caller can check the selection on the
    // next line.
    QWheelEvent event(at, knob.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&knob, &event);
}

// A point at radius r and the given angle (degrees from straight down, clockwise).
QPoint At(TKnob& knob, double degrees, double r = 18) {
    // The default radius of 18 falls between the inner disc (12) and the edge of the ring (20),
    // where a press turns the knob. Rounding to whole pixels shifts the angle slightly, so tests
    // should keep away from the midpoint between two ticks.
    const double a = degrees * kPi / 180;
    return QPoint(static_cast<int>(std::lround(knob.BgKnobCenterX() - std::sin(a) * r)),
                  static_cast<int>(std::lround(knob.BgKnobCenterY() + std::cos(a) * r)));
}

// An explicit series on the default knob, with every report recorded.
struct KnobFixture : ::testing::Test {
    TKnob knob;
    std::vector<double> reports;
    std::vector<double> seriesChanges;

    // The handlers are attached before the series is handed over, otherwise the first re-selection
    // would go unrecorded. The closing rebuild flushes a report that is still waiting, so a test
    // that counts later reports clears the list first.
    void Use(const TSeriesValues& series) {
        knob.SetSeriesAutomatic(false);
        knob.OnValueChange = [this](TKnob&, double v) { reports.push_back(v); };
        knob.OnSeriesChange = [this](TKnob&, double& v) { seriesChanges.push_back(v); };
        knob.SetSeriesValues(series);
        knob.RebuildLayers();
    }
    // The sample-rate knob's own series texts and hints.
    void UseFrecFormat() {
        // Copies the preset field by field, leaving the base exponent and the label unit rule as
        // the knob has them. With forced calculation on, FrecKnob sees a new value reported
        // without calling RebuildLayers.
        knob.SetSeriesAutomatic(false);
        knob.SetSeriesForceCalc(true);
        const TValueTextFormat format = FrecKnobTextFormat();
        knob.SetSeriesSign(format.Sign);
        knob.SetSeriesDimension(format.Dimension);
        knob.SetHintMain(format.HintMain);
        knob.SetHintInvert(format.HintInvert);
    }
    void Show() {
        knob.show();
        // Qt gives keyboard focus only within the active window, so the focus checks would fail
        // without this call.
        QApplication::setActiveWindow(&knob);
    }
};

TEST_F(KnobFixture, AssignedValuesSnapAndAreReportedAtTheNextCursorRebuild) {
    Use(Items({1, 2, 5, 10}));
    // Nothing selected yet: re-selection takes the last item.
    EXPECT_EQ(knob.ItemIndex(), 3);
    EXPECT_EQ(seriesChanges, std::vector<double>{10});
    struct Step {
        double assign;
        int index;
        double value;
    };
    // 7 goes to 5, while 7.5, midway between 5 and 10, goes to 10. A value beyond the end takes
    // the last item. Zero clears the selection, giving index -1 and value 0, and that is reported
    // like the others; the last step shows that a value can be selected again from there.
    const Step steps[] = {{7, 2, 5}, {7.5, 3, 10}, {2, 1, 2}, {20, 3, 10}, {0, -1, 0}, {1.4, 0, 1}};
    for (const Step& s : steps) {
        reports.clear();
        knob.SetSeriesValue(s.assign);
        EXPECT_EQ(knob.ItemIndex(), s.index) << s.assign;
        EXPECT_EQ(knob.SeriesValue(), s.value) << s.assign;
        EXPECT_TRUE(reports.empty()) << s.assign;
        knob.RebuildLayers();
        EXPECT_EQ(reports, std::vector<double>{s.value}) << s.assign;
    }
    reports.clear();
    knob.ChangeSeriesValue(10);  // reported at once
    EXPECT_EQ(reports, std::vector<double>{10});
    // The rebuild must not repeat a report that ChangeSeriesValue has already made.
    knob.RebuildLayers();
    EXPECT_EQ(reports.size(), 1u);
    Shot(knob, "knob-explicit-1-2-5-10");
}

TEST_F(KnobFixture, ValueSetWhileLoadingIsNotReported) {
    knob.BeginLoading();
    knob.SetSeriesAutomatic(false);
    knob.SetSeriesValues(Items({1, 2, 5, 10}));
    // Attached before the value is set, so the empty list at the end shows that loading suppressed
    // the report, not that nobody was listening.
    knob.OnValueChange = [this](TKnob&, double v) { reports.push_back(v); };
    knob.SetSeriesValue(5);
    knob.Loaded();
    knob.RebuildLayers();
    EXPECT_EQ(knob.ItemIndex(), 2);
    EXPECT_TRUE(reports.empty());
    Shot(knob, "knob-loaded");
}

TEST_F(KnobFixture, UpperLimitDisablesAndSnaps) {
    Use(Items({1, 2, 5, 10}));
    knob.SetSeriesValue(10);
    knob.RebuildLayers();
    // Drops what was reported so far, so the single 5 below can come only from the new limit
    // pushing the selection off 10.
    reports.clear();
    knob.SetSeriesEnableMax(5);
    knob.RebuildLayers();
    EXPECT_EQ(knob.SeriesValue(), 5);
    EXPECT_EQ(reports, std::vector<double>{5});
    const QImage image = Shot(knob, "knob-enable-max-5");
    // The limit is inclusive: item 3 (10) is painted as disabled, while item 2 (5), exactly at the
    // limit, keeps the normal colour.
    EXPECT_TRUE(HasColor(image, TickArea(knob, 3), knob.TicksDisableColor()));
    EXPECT_FALSE(HasColor(image, TickArea(knob, 3), knob.TicksColor()));
    EXPECT_TRUE(HasColor(image, TickArea(knob, 2), knob.TicksColor()));

    struct Key {
        Qt::Key key;
        double value;
    };
    // The keys stay within the enabled items; at the ends they keep the selection.
    const Key keys[] = {{Qt::Key_End, 5},  {Qt::Key_Up, 5},      {Qt::Key_Home, 1},
                        {Qt::Key_Down, 1}, {Qt::Key_PageUp, 2},  {Qt::Key_Right, 5},
                        {Qt::Key_Left, 2}, {Qt::Key_PageDown, 1}};
    // Each key starts from the selection the previous one left, so the order of the table matters:
    // after Home and Down at 1, PageUp gives 2 and Right gives 5.
    for (const Key& k : keys) {
        QTest::keyClick(&knob, k.key);
        EXPECT_EQ(knob.SeriesValue(), k.value) << k.key;
    }
}

// Limits work by value in a descending series too.
TEST_F(KnobFixture, DescendingSeriesLimitsByValue) {
    struct Case {
        const char* name;
        double min, max;
        double home, end, snapped10, snapped1;
    };
    // A limit of 0 means no limit. Home and End follow the order of the series, not of the values:
    // with a maximum of 5 the enabled items are 5, 2, 1, so Home gives 5 and End gives 1.
    const Case cases[] = {
        {"maximum 5", 0, 5, 5, 1, 5, 1},
        {"minimum 2", 2, 0, 10, 2, 10, 2},
    };
    for (const Case& c : cases) {
        TKnob k;
        k.SetSeriesAutomatic(false);
        k.SetSeriesValues(Items({10, 5, 2, 1}));
        k.SetSeriesEnableMin(c.min);
        k.SetSeriesEnableMax(c.max);
        k.RebuildLayers();
        QTest::keyClick(&k, Qt::Key_Home);
        EXPECT_EQ(k.SeriesValue(), c.home) << c.name;
        QTest::keyClick(&k, Qt::Key_End);
        EXPECT_EQ(k.SeriesValue(), c.end) << c.name;
        // A value outside the limit lands on the nearest enabled end: 10 becomes 5 under the
        // maximum, and 1 becomes 2 under the minimum.
        k.SetSeriesValue(10);
        EXPECT_EQ(k.SeriesValue(), c.snapped10) << c.name;
        k.SetSeriesValue(1);
        EXPECT_EQ(k.SeriesValue(), c.snapped1) << c.name;
        Shot(k, std::string("knob-descending-") + (c.max > 0 ? "max" : "min"));
    }
}

TEST_F(KnobFixture, EmptySeriesHasNoCursorCaptionOrHint) {
    Use({});
    EXPECT_EQ(knob.ItemIndex(), -1);
    EXPECT_EQ(knob.SeriesValue(), 0);
    EXPECT_EQ(knob.Hint(), "");
    EXPECT_EQ(seriesChanges, std::vector<double>{0});
    const QImage image = Shot(knob, "knob-empty");
    EXPECT_FALSE(HasColor(image, image.rect(), knob.CursorColor()));
    EXPECT_FALSE(HasColor(image, image.rect(), clBlack));  // no caption, no ticks
    // A value given to an empty series is reported at once.
    knob.SetSeriesValue(3);
    // Exactly one entry also shows that handing over the empty series reported no value, as the
    // list was not cleared after Use.
    EXPECT_EQ(reports, std::vector<double>{3});
}

TEST_F(KnobFixture, SingleItemStandsAtTheStartAngle) {
    Use(Items({5}));
    TSeriesValue item;
    knob.GetSeriesItem(0, item);
    // Item angles are in radians. Several items share the arc in equal steps, 260 / 3 degrees for
    // four of them; a single item has no step to divide by and keeps the start of the arc.
    EXPECT_DOUBLE_EQ(item.Angle, 50 * kPi / 180);
    EXPECT_EQ(knob.SeriesValue(), 5);
    EXPECT_THROW(knob.GetSeriesItem(1, item), std::out_of_range);
    Shot(knob, "knob-single");
}

TEST_F(KnobFixture, WheelMovesByWholeNotches) {
    Use(Items({1, 2, 5, 10}));
    knob.SetSeriesValue(1);
    struct Turn {
        int delta, index;
    };
    // The turns build on each other from index 0. Less than 120 moves nothing, and -119 and 119
    // cancel out, so the following -120 is one step whether or not a remainder is kept. Turns past
    // either end stop there: -360 from index 1 gives 0, and 600 gives 3.
    const Turn turns[] = {{240, 2}, {-119, 2}, {119, 2}, {-120, 1}, {-360, 0}, {600, 3}};
    for (const Turn& t : turns) {
        Wheel(knob, t.delta);
        EXPECT_EQ(knob.ItemIndex(), t.index) << t.delta;
    }
    Shot(knob, "knob-wheel");
}

// Ticks at 50, 136.7, 223.3 and 310 degrees.
TEST_F(KnobFixture, MouseTurnsTheKnobOutsideTheInnerDisc) {
    Use(Items({1, 2, 5, 10}));
    Show();
    knob.SetSeriesValue(5);
    // Focus is dropped first, so that having it afterwards can only come from the click.
    knob.clearFocus();
    // Inside the inner disc (radius 12): the focus, no turn.
    QTest::mouseClick(&knob, Qt::LeftButton, Qt::NoModifier, At(knob, 90, 8));
    EXPECT_TRUE(knob.hasFocus());
    EXPECT_EQ(knob.SeriesValue(), 5);

    QTest::mousePress(&knob, Qt::LeftButton, Qt::NoModifier, At(knob, 90));
    EXPECT_EQ(knob.SeriesValue(), 1);  // 40 degrees from the first tick, 47 from the second
    // Radius 30 is outside the ring, yet a turn already begun goes on. 270 is 40 degrees from the
    // last tick and 46.7 from the third, so the value is 10.
    QTest::mouseMove(&knob, At(knob, 270, 30));
    EXPECT_EQ(knob.SeriesValue(), 10);
    QTest::mouseMove(&knob, At(knob, 5, 25));
    EXPECT_EQ(knob.SeriesValue(), 1);  // below the first tick
    // 200 is 23.3 degrees from the tick at 223.3 and 63.3 from the one at 136.7, hence 5.
    QTest::mouseRelease(&knob, Qt::LeftButton, Qt::NoModifier, At(knob, 200));
    EXPECT_EQ(knob.SeriesValue(), 5);  // the release tracks once more
    // 100 is nearest to the second tick, so a knob that was still tracking would show 2 here.
    QTest::mouseMove(&knob, At(knob, 100));
    EXPECT_EQ(knob.SeriesValue(), 5);  // released: moves do nothing
    knob.RebuildLayers();
    EXPECT_EQ(reports.back(), 5);
    Shot(knob, "knob-mouse");
}

TEST_F(KnobFixture, FocusFrameAndDisabledCursor) {
    Use(Items({1, 2, 5, 10}));
    knob.SetShowFocusRect(true);
    Show();
    knob.setFocus();
    // The frame has no colour property to read here, so the expected grey is computed from the
    // background. The strip searched is one pixel high, along the top edge.
    const TColor grey = ContrastGrey(knob.BgColor(), 128, 80, 96);
    QImage image = Shot(knob, "knob-focused");
    EXPECT_TRUE(HasColor(image, QRect(1, 1, 20, 1), grey));
    knob.clearFocus();
    knob.setEnabled(false);
    image = Shot(knob, "knob-disabled");
    EXPECT_FALSE(HasColor(image, QRect(1, 1, 20, 1), grey));
    EXPECT_FALSE(HasColor(image, image.rect(), knob.CursorColor()));
}

// The oscilloscope's range knob: 0.1 to 1000 in the 1.5 rule, generated on demand.
TEST_F(KnobFixture, RangeKnob) {
    knob.resize(108, 69);
    knob.SetBgKnobCenterX(52);
    knob.SetBgKnobCenterY(37);
    // The font is read, changed and set back, so its other attributes stay as they were.
    TFont font = knob.LabelsFont();
    font.Size = -9;
    knob.SetLabelsFont(font);
    knob.SetCaptionFont(font);
    knob.SetLabelsDimension(TLabelDimension::ldWithoutPrefix);
    knob.SetSeriesStep(TSeriesStep::ssBase1p5);
    knob.SetSeriesValueDown(0.1);
    knob.SetSeriesValueUp(1000);
    knob.SetSeriesDimension("В");
    knob.SetHintMain("Выберете диапазон входа %sВ");
    // Given before the first generation, the value must survive it and end up selected as the last
    // item, index 24.
    knob.SetSeriesValue(1000);
    knob.OnSeriesChange = [this](TKnob&, double& v) { seriesChanges.push_back(v); };
    ASSERT_TRUE(knob.SeriesPending());
    knob.RebuildLayers();
    EXPECT_FALSE(knob.SeriesPending());
    // Four decades of six values (1, 1.5, 2, 3, 5, 7) and the closing 1000 make 25. With the upper
    // end at 100, further down, three decades make 19.
    EXPECT_EQ(knob.Count(), 25);
    EXPECT_EQ(knob.ItemIndex(), 24);
    // A single entry: the setters above only mark the series as pending, and one rebuild generates
    // it once for all of them.
    EXPECT_EQ(seriesChanges, std::vector<double>{1000});
    TSeriesValue first, last;
    knob.GetSeriesItem(0, first);
    knob.GetSeriesItem(24, last);
    // The unit is dropped as soon as a prefix is shown, so 0.1 reads "0,1В" but 1000 only "1К".
    // The hint has its unit because the format itself ends in "В".
    EXPECT_EQ(first.Text, "0,1В");
    EXPECT_EQ(last.Text, "1К");
    EXPECT_EQ(knob.Hint(), "Выберете диапазон входа ±1 КВ");
    EXPECT_EQ(knob.toolTip().toStdString(), knob.Hint());
    // A new range regenerates; the value is kept where the series still has it.
    knob.SetSeriesValue(3);
    knob.SetSeriesValueUp(100);
    knob.RebuildLayers();
    EXPECT_EQ(knob.Count(), 19);
    EXPECT_EQ(knob.SeriesValue(), 3);
    // While a new series waits, an assigned value snaps to the old one (up to 100); stored
    // as it is, the regeneration selects it.
    knob.SetSeriesValueUp(1000);
    ASSERT_TRUE(knob.SeriesPending());
    knob.StoreSeriesValue(1000);
    knob.RebuildLayers();
    EXPECT_EQ(knob.SeriesValue(), 1000);
    EXPECT_EQ(knob.ItemIndex(), 24);
    const QImage image = Shot(knob, "knob-range-0.1-1000");
    // The labels stay inside the control.
    for (int i = 0; i < knob.Count(); ++i) {
        TSeriesValue item;
        knob.GetSeriesItem(i, item);
        if (!item.Major) continue;
        EXPECT_GE(item.LabelX, 0) << item.Text;
        EXPECT_GE(item.LabelY, 0) << item.Text;
        EXPECT_LE(item.LabelY + 9, image.height()) << item.Text;
    }
}

// Which setters regenerate an automatic series (seen as the re-selection that follows every
// generation) and which only repaint; a value equal to the stored one changes nothing.
TEST(KnobSetters, RegenerateOnlyWhereTheyShould) {
    using K = TKnob;
    TFont bigger;
    bigger.Name = "Arial";
    bigger.Size = 8;
    struct Case {
        const char* name;
        std::function<void(K&)> set;
        bool regenerates;
    };
    // Geometry, the labels font, texts and range decide which values and labels fit, so they need
    // a new series. Colours, the cursor, the caption and the limit change only how the existing
    // items are painted. The fonts in the table must differ from the knob's own, or the setter
    // would have nothing to do.
    const Case cases[] = {
        {"centre x", [](K& k) { k.SetBgKnobCenterX(46); }, true},
        {"centre y", [](K& k) { k.SetBgKnobCenterY(34); }, true},
        {"ring", [](K& k) { k.SetBgBCDiameter(42); }, true},
        {"inner disc", [](K& k) { k.SetBgTCDiameter(20); }, true},
        {"same ring", [](K& k) { k.SetBgBCDiameter(40); }, false},
        {"ring colour", [](K& k) { k.SetBgBCStartColor(clWhite); }, false},
        {"background", [](K& k) { k.SetBgColor(clWhite); }, false},
        {"tick colour", [](K& k) { k.SetTicksColor(clBlue); }, false},
        {"disabled colour", [](K& k) { k.SetTicksDisableColor(clBlue); }, false},
        {"upper limit", [](K& k) { k.SetSeriesEnableMax(500); }, false},
        {"labels font", [&](K& k) { k.SetLabelsFont(bigger); }, true},
        {"tick space", [](K& k) { k.SetTicksSpace(2); }, true},
        {"tick length", [](K& k) { k.SetTicksLength(6); }, true},
        {"minor tick length", [](K& k) { k.SetTicksMinorLength(4); }, true},
        {"start angle", [](K& k) { k.SetTicksStartAngle(40); }, true},
        {"end angle", [](K& k) { k.SetTicksEndAngle(320); }, true},
        {"base exponent", [](K& k) { k.SetBaseExp(3); }, true},
        {"labels unit", [](K& k) { k.SetLabelsDimension(TLabelDimension::ldAlways); }, true},
        {"upper end", [](K& k) { k.SetSeriesValueUp(500); }, true},
        {"non-positive end", [](K& k) { k.SetSeriesValueDown(0); }, false},
        {"same lower end", [](K& k) { k.SetSeriesValueDown(0.1); }, false},
        {"clip", [](K& k) { k.SetSeriesValueClip(false); }, true},
        {"step", [](K& k) { k.SetSeriesStep(TSeriesStep::ssBase2); }, true},
        {"sign", [](K& k) { k.SetSeriesSign(TSeriesSign::ssPositive); }, true},
        {"unit", [](K& k) { k.SetSeriesDimension("А"); }, true},
        {"cursor colour", [](K& k) { k.SetCursorColor(clBlue); }, false},
        {"cursor size", [](K& k) { k.SetCursorHeight(6); }, false},
        {"caption font", [&](K& k) { k.SetCaptionFont(bigger); }, false},
        {"hint format", [](K& k) { k.SetHintMain("%s"); }, false},
        {"explicit", [](K& k) { k.SetSeriesAutomatic(false); }, false},
    };
    for (const Case& c : cases) {
        // A fresh knob for each case, so no setter works on what an earlier one left behind.
        TKnob k;
        k.SetSeriesValueDown(0.1);
        k.SetSeriesValue(10);
        k.RebuildLayers();
        int generations = 0;
        // Attached after the first rebuild, so the initial generation is not counted.
        k.OnSeriesChange = [&](TKnob&, double&) { ++generations; };
        c.set(k);
        k.RebuildLayers();
        EXPECT_EQ(generations > 0, c.regenerates) << c.name;
        // 10 was chosen because it belongs to the series of each case here, so regeneration must
        // find it again and keep it.
        EXPECT_EQ(k.SeriesValue(), 10) << c.name;
        std::string name = std::string("knob-setter-") + c.name;
        std::replace(name.begin(), name.end(), ' ', '-');
        Shot(k, name);
    }
}

// Hints follow their formats, the sign and the unit.
TEST(KnobSetters, HintsFollowTheirFormats) {
    TKnob k;
    k.SetSeriesValueDown(0.1);
    k.SetSeriesDimension("В");
    k.SetSeriesValue(1.5);
    k.RebuildLayers();
    EXPECT_EQ(k.Hint(), "Set ±1,5 ");
    // An empty format switches to the built-in text, which adds the unit that "Set %s" leaves out.
    k.SetHintMain("");
    EXPECT_EQ(k.Hint(), "±1,5 В");
    k.SetSeriesDimension("А");
    // Changing the unit or the sign also asks for a new series, but the hint has to be right at
    // once, before any rebuild.
    EXPECT_EQ(k.Hint(), "±1,5 А");
    k.SetSeriesSign(TSeriesSign::ssNatural);
    EXPECT_EQ(k.Hint(), "1,5 А");
    k.SetHintMain("%s | %s");
    k.SetHintInvert("1/%s");
    // The first %s takes the number and its prefix, the second the text made from the reciprocal
    // format: 1 / 1.5 = 0,667.
    EXPECT_EQ(k.Hint(), "1,5  | 1/0,667 ");
    Shot(k, "knob-hints");
}

// The status bar reads the tooltip on Enter, before a hint event reaches the knob: the
// tooltip follows the value chosen by keys, wheel and code, not the one it had when made.
TEST_F(KnobFixture, ToolTipFollowsTheChosenValue) {
    knob.resize(112, 64);
    knob.BeginLoading();
    UseFrecFormat();
    // The value arrives before the series it belongs to. Loading has to keep it as it is, so that
    // Loaded can select it once the items are there.
    knob.SetSeriesValue(100000);
    knob.SetSeriesValues(FrecKnobSeries());
    knob.Loaded();
    knob.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&knob));
    knob.Hint();
    ASSERT_NE(knob.toolTip().toStdString().find("Fд = 100 КГц"), std::string::npos);
    // Looks the item up on each call, since both the selection and the stored hints change during
    // the test.
    const auto tipOfItem = [this] {
        TSeriesValue item;
        knob.GetSeriesItem(knob.ItemIndex(), item);
        return item.Hint;
    };
    // The count of 13, one try for each item, ends the loop even if the key stops moving the
    // selection.
    for (int i = 0; i < 13 && knob.SeriesValue() < 1000000; ++i) QTest::keyClick(&knob, Qt::Key_Up);
    ASSERT_EQ(knob.SeriesValue(), 1000000);
    EXPECT_NE(knob.toolTip().toStdString().find("Fд = 1 МГц"), std::string::npos)
        << knob.toolTip().toStdString();
    EXPECT_EQ(knob.toolTip().toStdString(), tipOfItem());
    knob.SetSeriesValue(2000);
    EXPECT_EQ(knob.toolTip().toStdString(), tipOfItem());
    // A new hint format takes effect in the tooltip at once as well.
    knob.SetHintMain("Fd %s");
    EXPECT_EQ(knob.toolTip().toStdString(), tipOfItem());
    // Searching backwards from position 0 can match only there, so this tests that the tooltip
    // starts with "Fd ".
    EXPECT_EQ(knob.toolTip().toStdString().rfind("Fd ", 0), 0u);
}

// The sample-rate knob: an explicit series stored with the form, rebuilt at once.
TEST_F(KnobFixture, FrecKnob) {
    knob.resize(112, 64);
    knob.BeginLoading();
    knob.SetBgKnobCenterX(52);
    knob.SetBgBCDiameter(42);
    knob.SetBgTCDiameter(26);
    knob.SetCursorPosition(15);
    UseFrecFormat();
    knob.SetSeriesValue(1000000);
    knob.SetSeriesValues(FrecKnobSeries());
    knob.OnValueChange = [this](TKnob&, double v) { reports.push_back(v); };
    knob.Loaded();
    EXPECT_EQ(knob.Count(), 13);
    EXPECT_EQ(knob.ItemIndex(), 9);
    EXPECT_TRUE(reports.empty());
    knob.SetSeriesValue(2000);
    EXPECT_EQ(reports, std::vector<double>{2000});  // rebuilt at once
    EXPECT_EQ(knob.Hint(), "Выберете частоту дискретизации Fд = 2 КГц (период Тд = 0,5 мс)");
    // Eight channels allow 500 kHz at most.
    knob.SetSeriesEnableMax(500000);
    knob.SetSeriesValue(6000000);
    EXPECT_EQ(knob.SeriesValue(), 500000);
    knob.SetSeriesEnableMax(0);
    knob.SetSeriesValue(1000000);
    Shot(knob, "knob-frec");

    std::vector<std::uint8_t> stored;
    ASSERT_TRUE(knob.WriteSeriesData(stored));
    TKnob copy;
    copy.SetSeriesAutomatic(false);
    copy.ReadSeriesData(stored);
    copy.RebuildLayers();
    EXPECT_EQ(copy.Count(), 13);
    // One byte short, the data is refused as a whole: the 13 items read before are dropped too,
    // leaving an empty series with nothing selected instead of a partial one.
    copy.ReadSeriesData(std::vector<std::uint8_t>(stored.begin(), stored.end() - 1));
    copy.RebuildLayers();
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.ItemIndex(), -1);
}

}  // namespace
}  // namespace vx
