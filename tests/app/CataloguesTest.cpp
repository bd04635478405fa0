// The program's catalogues: the stand-in oscilloscope panel reaches both catalogues, and
// the shutdown step writes them back so that the next run reads what the user left.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "catalogue/CatalogueFiles.h"
#include "catalogue/widgets/SensorItem.h"
#include "main/Catalogues.h"
#include "platform/Files.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

TCategorys OneSensor(const std::string& name) {
    TCategorys cats(1);
    cats[0].Name = "Давление";
    cats[0].ID = 1;
    TSensorData s;
    s.Name = name;
    s.ID = "0123456789ABCDEF0123456789ABCDEF";
    s.Unit = "бар";
    cats[0].Sensors.push_back(s);
    return cats;
}

TEST(Catalogues, PanelCarriesTheSelectorsAndTheCloseStepWritesBothFilesBack) {
    test::TempDir dir;
    const std::string folder = dir.path() + "/";
    const std::string id = "0123456789ABCDEF0123456789ABCDEF";
    ASSERT_TRUE(SaveSensorFile(OneSensor("ДД-1"), folder + "Sensors.sns"));
    {
        TCatalogues catalogues(folder);
        std::unique_ptr<QWidget> panel(catalogues.MakePanel());
        // A channel tab's button registers after the panel, before the catalogue is read.
        TSensorItem channel;
        channel.SetSensorBox(&catalogues.Sensors);
        catalogues.LoadSensors();
        ASSERT_NE(catalogues.Options(), nullptr);
        ASSERT_NE(catalogues.Sensor(), nullptr);
        EXPECT_EQ(catalogues.Options()->parentWidget(), panel.get());
        ASSERT_EQ(catalogues.Sensors.Data().size(), 1u);
        EXPECT_EQ(catalogues.Sensors.Data()[0].Sensors[0].Name, "ДД-1");

        // The user picks the sensor on the panel and on the channel, then renames it.
        catalogues.Sensor()->SetSensorID(id);
        channel.SetSensorID(id);
        EXPECT_EQ(channel.Sensor().Name, "ДД-1");
        catalogues.Sensors.SetData(OneSensor("ДД-2"));
        catalogues.Save();
        channel.SetSensorBox(nullptr);
    }
    EXPECT_TRUE(FileExists(folder + "Sensors.cfg"));
    EXPECT_TRUE(FileExists(folder + "WorkSpace.opt"));
    // The next run: both buttons show the renamed sensor again, the channel's too,
    // although it registered after the panel.
    TCatalogues next(folder);
    std::unique_ptr<QWidget> panel(next.MakePanel());
    TSensorItem channel;
    channel.SetSensorBox(&next.Sensors);
    next.LoadSensors();
    ASSERT_EQ(next.Sensors.Data().size(), 1u);
    EXPECT_EQ(next.Sensors.Data()[0].Sensors[0].Name, "ДД-2");
    EXPECT_EQ(next.Sensor()->ID(), id);
    EXPECT_EQ(channel.ID(), id);
    EXPECT_EQ(channel.Sensor().Name, "ДД-2");
    channel.SetSensorBox(nullptr);
}

}  // namespace
}  // namespace vx
