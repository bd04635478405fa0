// The channels' sensors across a close and the next start, through the program's own start
// (the catalogues, the oscilloscope window docked in the main window, "Vexor4.ini" and
// "Sensors.cfg" read in the program's order) and through a workspace saved and loaded: the
// sensor buttons show their sensors again and the range knobs read in the sensors' units.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>

#include "app/BackgroundWork.h"
#include "app/MainForm.h"
#include "catalogue/CatalogueFiles.h"
#include "core/acquisition/Registration.h"
#include "core/general/ThreadJoiner.h"
#include "core/link/DevLink.h"
#include "main/Catalogues.h"
#include "main/DeviceWorker.h"
#include "main/OscWiring.h"
#include "main/Program.h"
#include "tests/app/OscChannelProbe.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"
#include "toolkit/Timers.h"

namespace vx {
namespace {

constexpr const char* kPressureId = "0123456789ABCDEF0123456789ABCDE1";
constexpr const char* kClampId = "0123456789ABCDEF0123456789ABCDE5";

TCategorys Catalogue() {
    TCategorys cats(1);
    cats[0].Name = "Датчики";
    cats[0].ID = 1;
    TSensorData pressure;
    pressure.ID = kPressureId;
    pressure.Name = "Датчик давления";
    pressure.Conversion = 1;
    pressure.MinIn = 0;
    pressure.MaxIn = 60;
    pressure.MinOut = 0;
    pressure.MaxOut = 60 * 0.052724;
    pressure.Unit = "бар";
    TSensorData clamp;
    clamp.ID = kClampId;
    clamp.Name = "Токовые клещи";
    clamp.Conversion = 1;
    clamp.MinIn = -600;
    clamp.MaxIn = 600;
    clamp.MinOut = -0.6;
    clamp.MaxOut = 0.6;
    clamp.Unit = "А";
    cats[0].Sensors = {pressure, clamp};
    return cats;
}

// One run of the program in the folder, from its start to the catalogues' shutdown step.
class ProgramRun {
public:
    explicit ProgramRun(const std::string& folder, std::string* chosenFile)
        : program_(folder),
          device_(link_, main_),
          registration_(link_, main_, joiner_),
          catalogues_(folder) {
        TMainFormHooks h;
        h.LoadSettings = [this] { program_.Start(); };
        h.SaveSettings = [this] { program_.Stop(); };
        h.ChooseSettingsFile = [chosenFile](TSettingsDialog, const std::string&) {
            return *chosenFile;
        };
        h.ControlHeld = [] { return false; };
        ConnectOscWorkspaceHooks(h);
        form_ = std::make_unique<TfmMain>(program_.Config, program_.Main, program_.Units,
                                          std::move(h), std::vector<std::string>{}, timers_);
        osc_ = StartOscWindow(catalogues_,
                              {program_, main_, joiner_, link_, device_, registration_, *form_});
        form_->resize(1280, 900);
        form_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    // Ctrl+Q's close, then the catalogues' shutdown step.
    ~ProgramRun() {
        form_->close();
        catalogues_.Save();
        form_.reset();
        WaitForBackgroundWork();
    }

    QWidget* Osc() { return osc_; }
    TfmMain& Form() { return *form_; }
    // The sensor menu's choice on a channel's button.
    void Choose(int channel, const char* id) {
        for (const TSensorData& s : catalogues_.Sensors.Data()[0].Sensors)
            if (s.ID == id) test::ChooseSensor(osc_, channel, s);
    }

private:
    TProgram program_;
    QtMainThread main_;
    ThreadJoiner joiner_;
    DevLink link_;
    TDeviceWorker device_;
    TRegistration registration_;
    TManualTimers timers_;
    TCatalogues catalogues_;
    std::unique_ptr<TfmMain> form_;
    QWidget* osc_ = nullptr;
};

struct Expected {
    int channel;
    const char* id;  // "" none
    const char* name;
    const char* unit;
};

void ExpectSensors(ProgramRun& run, const char* when) {
    const Expected table[] = {
        {0, kPressureId, "Датчик давления", "бар"},
        {1, "", "", "В"},
        {4, kClampId, "Токовые клещи", "А"},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(std::string(when) + ", channel " + std::to_string(e.channel + 1));
        EXPECT_EQ(test::ItemSensorId(run.Osc(), e.channel), e.id);
        EXPECT_EQ(test::ItemSensorName(run.Osc(), e.channel), e.name);
        EXPECT_EQ(test::ChannelSensorId(run.Osc(), e.channel), e.id);
        EXPECT_EQ(test::KnobUnit(run.Osc(), e.channel), e.unit);
    }
}

TEST(ProgramSensors, ChannelSensorsComeBackAtTheNextStartAndWithAWorkspace) {
    test::TempDir dir;
    const std::string folder = dir.path() + "/";
    ASSERT_TRUE(SaveSensorFile(Catalogue(), folder + "Sensors.sns"));
    std::string chosen;
    {
        ProgramRun first(folder, &chosen);
        first.Choose(0, kPressureId);
        first.Choose(4, kClampId);
        ExpectSensors(first, "as chosen");
    }
    {
        ProgramRun second(folder, &chosen);
        ExpectSensors(second, "the next start");
        // A workspace keeps them too: saved, the sensors taken off, loaded again.
        chosen = dir / "sensors.ini";
        second.Form().SaveWorkSpace();
        test::ChooseSensor(second.Osc(), 0, DefaultSensor());
        test::ChooseSensor(second.Osc(), 4, DefaultSensor());
        EXPECT_EQ(test::KnobUnit(second.Osc(), 0), "В");
        second.Form().OpenWorkSpace(chosen, nullptr);
        ExpectSensors(second, "the workspace loaded");
    }
    ProgramRun third(folder, &chosen);
    ExpectSensors(third, "the start after the workspace");
}

}  // namespace
}  // namespace vx
