/*
 * Works out which catalogue sensors a set of workspace files uses, as a table of flags parallel to
 * the categories and their sensors. The table is sized from the catalogue, then each readable file
 * adds its channels' sensors to it.
 */
#include "oscilloscope/WorkspacePack.h"

#include <optional>

#include "platform/Files.h"
#include "platform/WinPath.h"

namespace vx {

namespace {

constexpr std::size_t kIdLength = 32;

}  // namespace

// Only sets flags, so repeated calls build a union. The first catalogue entry with a matching ID
// wins; unknown IDs are ignored.
void OscPackCheck(const IniFile& ini, const TCategorys& sensors, TSensorCheck& checked) {
    for (int ch = 0; ch < 8; ++ch) {
        std::string id = ini.ReadString("Osc.Ch" + std::to_string(ch), "ID", "");
        // A 40-character ID is compared by its first 32.
        if (id.size() > kIdLength) id.resize(kIdLength);
        if (id.empty()) continue;
        bool found = false;
        for (std::size_t c = 0; c < sensors.size() && !found; ++c) {
            const TSensors& list = sensors[c].Sensors;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (list[i].ID != id) continue;
                if (c < checked.size() && i < checked[c].size()) checked[c][i] = true;
                found = true;
                break;
            }
        }
    }
}

TSensorCheck OscPackChecks(const std::vector<std::string>* fileList, const std::string& programDir,
                           const TCategorys& sensors) {
    TSensorCheck checked(sensors.size());
    for (std::size_t c = 0; c < sensors.size(); ++c) checked[c].assign(sensors[c].Sensors.size(), false);
    // A null list marks the sensors visible in visible categories, whereas an empty list leaves
    // every flag false.
    if (fileList == nullptr) {
        for (std::size_t c = 0; c < sensors.size(); ++c)
            for (std::size_t i = 0; i < sensors[c].Sensors.size(); ++i)
                checked[c][i] = sensors[c].Visible != 0 && sensors[c].Sensors[i].Visible != 0;
        return checked;
    }
    for (const std::string& name : *fileList) {
        const std::optional<std::string> local = ToLocalPath(name, programDir);
        // Unresolvable, missing or unloadable files are skipped without affecting the others.
        if (!local || !FileExists(*local)) continue;
        const IniFile ini(*local);
        if (ini.LoadFailed()) continue;
        OscPackCheck(ini, sensors, checked);
    }
    return checked;
}

}  // namespace vx
