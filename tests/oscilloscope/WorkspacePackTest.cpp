/*
 * Checks which catalogue sensors are ticked for a workspace pack. Channel IDs are read from ini
 * sections, each looked up in the catalogue, and the hit is recorded in a table of flags shaped
 * like the catalogue. The export either merges the hits of several files or, with no file list,
 * falls back to visibility.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "oscilloscope/WorkspacePack.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

TSensorData Sensor(const std::string& id, bool visible = true) {
    TSensorData s;
    s.ID = id;
    s.Visible = visible ? 1 : 0;
    return s;
}

// Two categories; "B" is in both, so only its first place may be checked.
TCategorys Catalogue() {
    TCategorys c(2);
    c[0].ID = 1;
    c[0].Sensors = {Sensor("A"), Sensor("B")};
    c[1].ID = 2;
    c[1].Visible = 0;
    c[1].Sensors = {Sensor("B"), Sensor("C", false), Sensor("D")};
    return c;
}

// The flag table must have one row per category and one flag per sensor before OscPackCheck fills
// it.
TSensorCheck Clear(const TCategorys& c) {
    TSensorCheck k(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) k[i].assign(c[i].Sensors.size(), false);
    return k;
}

TEST(OscPack, ChecksTheFirstSensorOfEachChannelId) {
    const TCategorys cat = Catalogue();
    struct TCase {
        const char* Name;
        std::vector<std::pair<int, std::string>> Ids;  // section "Osc.Ch<n>" -> ID
        TSensorCheck Want;
    } cases[] = {
        {"unknown ID checks nothing", {{0, "ZZ"}}, {{false, false}, {false, false, false}}},
        {"two channels with one ID check one sensor",
         {{1, "B"}, {4, "B"}},
         {{false, true}, {false, false, false}}},
        {"hidden sensors count too", {{7, "C"}}, {{false, false}, {false, true, false}}},
        {"sync and reference sections are not read",
         {{8, "A"}, {9, "D"}},
         {{false, false}, {false, false, false}}},
    };
    for (const TCase& c : cases) {
        IniFile ini;
        for (const auto& [ch, id] : c.Ids) ini.WriteString("Osc.Ch" + std::to_string(ch), "ID", id);
        // A fresh table per case, so that ticks from an earlier ini cannot show up here.
        TSensorCheck got = Clear(cat);
        OscPackCheck(ini, cat, got);
        EXPECT_EQ(got, c.Want) << c.Name;
    }
    // An ID longer than 32 characters matches the sensor of its first 32.
    TCategorys longCat(1);
    longCat[0].Sensors = {Sensor(std::string(32, 'F'))};
    IniFile ini;
    ini.WriteString("Osc.Ch3", "ID", std::string(40, 'F'));
    TSensorCheck got = Clear(longCat);
    OscPackCheck(ini, longCat, got);
    EXPECT_TRUE(got[0][0]);
}

TEST(OscPack, ExportChecksFromFilesOrVisibility) {
    // The second category is hidden, so B and D stay unticked there although both sensors are
    // visible themselves.
    const TCategorys cat = Catalogue();
    // Without a file list: a sensor shown in a shown category.
    EXPECT_EQ(OscPackChecks(nullptr, "/nowhere/", cat),
              (TSensorCheck{{true, true}, {false, false, false}}));

    test::TempDir dir;
    std::filesystem::create_directories(dir / "Options/WorkSpace");
    test::TempDir::WriteBytes(dir / "Options/WorkSpace/a.ini", "[Osc.Ch0]\r\nID=D\r\n");
    test::TempDir::WriteBytes(dir / "Options/WorkSpace/b.ini", "[Osc.Ch5]\r\nID=A\r\n");
    // The entries are relative, with backslashes, and resolve against the folder passed in. The
    // missing file adds nothing and does not stop the rest: D comes from a.ini and A from b.ini,
    // joined in one table.
    const std::vector<std::string> files = {".\\Options\\WorkSpace\\a.ini",
                                            ".\\Options\\WorkSpace\\missing.ini",
                                            ".\\Options\\WorkSpace\\b.ini"};
    EXPECT_EQ(OscPackChecks(&files, dir.path() + "/", cat),
              (TSensorCheck{{true, false}, {false, false, true}}));
}

}  // namespace
}  // namespace vx
