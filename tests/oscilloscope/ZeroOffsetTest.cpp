/*
 * Checks the zero-offset correction from the arithmetic up to the window. The mean of a channel
 * over the selection, or over the axis when there is none, is turned into volts and added to both
 * output points of the sensor. The window writes the corrected sensor into the host's catalogue
 * and reports it through SensorChanged, after which the fake host converts its constant voltage
 * again and the shown mean falls to zero.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

#include "oscilloscope/panel/ZeroOffsetForm.h"

namespace vx {
namespace {

// At 1 V this sensor reads (1 - 0.5) * 25 = 12.5, the offset that the tests below expect.
TSensorData LinearSensor(std::string id) {
    TSensorData s;
    s.ID = std::move(id);
    s.Conversion = 1;
    s.MinIn = 0;
    s.MaxIn = 100;
    s.MinOut = 0.5;
    s.MaxOut = 4.5;  // 25 units a volt
    s.Unit = "кПа";
    return s;
}

// Eight channels of 1000 points at 1 ms; channel 2 carries a constant 1 V through a
// linear sensor, channel 4 a limiting one, channel 5 is off.
class FakeHost final : public TZeroOffsetHost {
public:
    // The channels hold copies of the catalogue's sensors, so a test can change one side without
    // the other. Convert comes last because it needs both the sensor and the voltage.
    FakeHost() {
        catalogue_.resize(2);
        catalogue_[1].Sensors = {LinearSensor("AA"), LinearSensor("BB")};
        sensors_.fill(TSensorData{});
        sensors_[2] = catalogue_[1].Sensors[0];
        sensors_[4] = LinearSensor("CC");
        sensors_[4].Conversion = 0;
        sensors_[5] = catalogue_[1].Sensors[1];
        for (auto& v : values_) v.assign(1000, 0.0);
        volts_ = 1.0;
        Convert();
    }
    int Active = 2;
    std::optional<std::pair<double, double>> Sel;
    int Changes = 0;

    int ActiveChannel() const override { return Active; }
    std::string Caption(int c) const override { return "Канал " + std::to_string(c); }
    TColor AxisColor(int) const override { return clRed; }
    // Channel 5 is reported off and a sensor with Conversion 0 as not linear; either one makes the
    // mean undefined. The samples start at 0 with a step of 0.001.
    TZeroChannel Channel(int c) const override {
        const auto& s = sensors_[static_cast<std::size_t>(c)];
        return {c != 5, s.Conversion != 0, values_[static_cast<std::size_t>(c)], 0, 0.001};
    }
    TSensorData Sensor(int c) const override { return sensors_[static_cast<std::size_t>(c)]; }
    std::optional<std::pair<double, double>> Selection() const override { return Sel; }
    std::pair<double, double> AxisRange() const override { return {0, 0.999}; }
    TCategorys& Catalogue() override { return catalogue_; }
    // Updates only the channel's copy. The catalogue record has to be changed by the window
    // itself, through the reference from Catalogue().
    void SensorChanged(int c, const TSensorData& s) override {
        sensors_[static_cast<std::size_t>(c)] = s;
        ++Changes;
        Convert();
    }
    bool ShowHint() const override { return true; }

private:
    // Divides by MaxOut - MinOut, so channel 2 must keep two different output points.
    void Convert() {
        const auto& s = sensors_[2];
        const double value =
            (volts_ - s.MinOut) * (s.MaxIn - s.MinIn) / (s.MaxOut - s.MinOut) + s.MinIn;
        values_[2].assign(1000, value);
    }
    TCategorys catalogue_;
    std::array<TSensorData, 8> sensors_;
    std::array<std::vector<double>, 8> values_;
    double volts_ = 0;
};

TEST(ZeroOffsetTest, MeanNeedsALinearChannelAndTenSamples) {
    std::vector<double> y(1000);
    // Each value equals its index, so the mean tells exactly which samples were taken.
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = static_cast<double>(i);
    const TZeroChannel ch{true, true, y, 0, 0.001};
    struct Case {
        const char* Name;
        TZeroChannel Channel;
        std::optional<std::pair<double, double>> Selection;
        double Mean;  // NaN: undefined
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"whole axis", ch, std::nullopt, 499},             // indices 0..998 of 0..999
        {"ten samples", ch, std::pair{0.1, 0.11}, 104.5},  // 100..109
        {"nine samples", ch, std::pair{0.1, 0.109}, nan},
        {"selection clamped", ch, std::pair{-5.0, 0.01}, 4.5},  // 0..9
        {"empty range", ch, std::pair{0.3, 0.3}, nan},
        {"limiting sensor", {true, false, y, 0, 0.001}, std::nullopt, nan},
        {"off", {false, true, y, 0, 0.001}, std::nullopt, nan},
        {"no values", {true, true, {}, 0, 0.001}, std::nullopt, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The end of the range is excluded: 0 to 0.999 takes indices 0..998, mean 499, and 0.1 to
        // 0.11 takes 100..109, mean 104.5. Ending at 0.109 leaves nine samples, one too few.
        const double m = ZeroOffsetMean(c.Channel, c.Selection, 0, 0.999);
        // NaN compares unequal even to itself, so the undefined cases need isnan.
        if (std::isnan(c.Mean))
            EXPECT_TRUE(std::isnan(m)) << m;
        else
            EXPECT_DOUBLE_EQ(m, c.Mean);
    }
}

TEST(ZeroOffsetTest, CorrectionMovesBothPointsAndRefusesADegenerateLine) {
    TSensorData s = LinearSensor("AA");
    ASSERT_TRUE(ApplyZeroOffset(s, 12.5));  // 12.5 units = 0.5 V
    // Both points move by 12.5 / 25 = 0.5 V, which keeps the slope and shifts only the zero.
    EXPECT_DOUBLE_EQ(s.MinOut, 1.0);
    EXPECT_DOUBLE_EQ(s.MaxOut, 5.0);
    TSensorData flat = LinearSensor("AA");
    // Equal output points give no finite slope. The refusal must leave the sensor exactly as it
    // was.
    flat.MaxOut = flat.MinOut;
    const TSensorData before = flat;
    EXPECT_FALSE(ApplyZeroOffset(flat, 1));
    EXPECT_EQ(flat, before);
    TSensorData still = LinearSensor("AA");
    // With a slope of 0 no shift in volts could cancel an offset, so this is refused too.
    still.MaxIn = still.MinIn;  // slope 0
    EXPECT_FALSE(ApplyZeroOffset(still, 1));
    EXPECT_FALSE(ApplyZeroOffset(s, std::nan("")));
    EXPECT_EQ(ZeroOffsetText(std::nan(""), s), "не определено");
}

TEST(ZeroOffsetTest, WindowCorrectsTheActiveChannelToZero) {
    FakeHost host;
    TfmZeroOffset form(host, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.cbCh->currentIndex(), 2);
    EXPECT_EQ(form.cbCh->count(), 8);
    // The number in the list counts from 1, while the host's caption uses the channel index, hence
    // 3 beside 2.
    EXPECT_EQ(form.cbCh->itemText(2).toStdString(), "3. Канал 2");
    EXPECT_TRUE(form.btCalc->isEnabled());
    // rfind with position 0 tests for a prefix, so the text that follows the number is left open.
    EXPECT_EQ(form.lbZero->text().toStdString().rfind("12,5", 0), 0u)
        << form.lbZero->text().toStdString();
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    form.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/osc_zero_offset.png");

    QTest::mouseClick(form.btCalc, Qt::LeftButton);
    EXPECT_EQ(host.Changes, 1);
    const TSensorData& s = host.Catalogue()[1].Sensors[0];
    // After the shift the constant 1 V lies on MinOut, so channel 2 now converts to 0.
    EXPECT_DOUBLE_EQ(s.MinOut, 1.0);
    EXPECT_DOUBLE_EQ(s.MaxOut, 5.0);
    EXPECT_EQ(host.Catalogue()[1].Sensors[1].MinOut, 0.5);  // another sensor untouched
    EXPECT_EQ(form.lbZero->text().toStdString().rfind("0", 0), 0u)
        << form.lbZero->text().toStdString();

    // A limiting sensor or a channel that is off: undefined, nothing to calculate.
    for (int c : {4, 5}) {
        // Selecting a channel must refresh both the text and the button without any further call.
        form.cbCh->setCurrentIndex(c);
        EXPECT_EQ(form.lbZero->text().toStdString(), "не определено");
        EXPECT_FALSE(form.btCalc->isEnabled());
    }
}

TEST(ZeroOffsetTest, DegenerateSensorShowsTheErrorAndKeepsTheCatalogue) {
    FakeHost host;
    // Only the catalogue's record becomes flat. The host's channel keeps its linear copy, so the
    // mean is still defined and the button can be clicked; the failure comes from the catalogue
    // side.
    host.Catalogue()[1].Sensors[0].MaxIn = host.Catalogue()[1].Sensors[0].MinIn;
    TfmZeroOffset form(host, nullptr);
    std::string shown;
    form.OnError = [&](const std::string& caption, const std::string& text) {
        shown = caption + "|" + text;
    };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.btCalc, Qt::LeftButton);
    EXPECT_EQ(
        shown.rfind("Коррекция смещения нуля|Не удалось выполнить коррекцию смещения нуля.", 0),
        0u);
    // A refused correction must neither notify the host nor alter the record.
    EXPECT_EQ(host.Changes, 0);
    EXPECT_EQ(host.Catalogue()[1].Sensors[0].MinOut, 0.5);
}

}  // namespace
}  // namespace vx
