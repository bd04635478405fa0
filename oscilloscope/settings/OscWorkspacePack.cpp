/*
 * Works out which catalogue sensors a workspace pack marks. OscPackData copies the catalogue,
 * builds a grid of flags in the same shape, then lets OscPackCheck set flags from each listed ini
 * file, or takes them from the Visible fields. After the reset flags are only ever set, so several
 * files add up to a union.
 */
#include "oscilloscope/settings/OscWorkspacePack.h"

#include "app/Workspace.h"
#include "oscilloscope/settings/OscSettingsKeys.h"
#include "platform/Files.h"

namespace vx {

void OscPackCheck(const IniFile& ini, const TCategorys& sensors, TSensorCheck& checked) {
    for (int n = 0; n < 8; ++n) {
        std::string id = ini.ReadString(OscChannelSection(n), "ID", "");
        // The cut comes before the comparison, so an overlong ID can still match a catalogue ID of
        // exactly the cap length.
        if (id.size() > rec::IdCap) id.resize(rec::IdCap);
        if (id.empty()) continue;
        bool found = false;
        for (std::size_t c = 0; c < sensors.size() && !found; ++c)
            for (std::size_t i = 0; i < sensors[c].Sensors.size() && !found; ++i)
                if (sensors[c].Sensors[i].ID == id && c < checked.size() && i < checked[c].size()) {
                    checked[c][i] = true;
                    found = true;
                }
    }
}

void OscPackData(const std::vector<std::string>* fileList, const TCategorys& catalogue,
                 const std::string& programFolder, TCategorys& sensors, TSlogics& slogics,
                 TSensorCheck& checked, TSlogicCheck& slogicChecked) {
    sensors = catalogue;
    slogics.clear();
    slogicChecked.clear();
    // The grid needs the shape of sensors before OscPackCheck runs, because that skips positions
    // the grid lacks.
    checked.assign(sensors.size(), {});
    for (std::size_t c = 0; c < sensors.size(); ++c)
        checked[c].assign(sensors[c].Sensors.size(), false);
    if (fileList != nullptr) {
        for (const std::string& name : *fileList) {
            // Relative names lie under the program folder.
            const std::string path = ResolveSettingsFile(programFolder, name);
            if (!FileExists(path)) continue;
            const IniFile ini(path);
            OscPackCheck(ini, sensors, checked);
        }
        // An empty list returns here too, with nothing checked; only nullptr reaches the
        // visibility rule.
        return;
    }
    for (std::size_t c = 0; c < sensors.size(); ++c)
        for (std::size_t i = 0; i < sensors[c].Sensors.size(); ++i)
            checked[c][i] = sensors[c].Visible != 0 && sensors[c].Sensors[i].Visible != 0;
}

}  // namespace vx
