// The catalogue formats: the sensor catalogue ("Sensors.sns", "Sensors.def"), the
// logic-channel list (inside packs) and the option catalogue ("WorkSpace.opt",
// "WorkSpace.def"). Each is a version byte (2 written, 1 and 2 read), a count and the
// entries as record, picture and (options) settings-file blocks. The stream forms work
// on any sink or source; the file forms read a whole file, or write one through a
// temporary file so that a failed save leaves the old file in place.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/Blocks.h"
#include "catalogue/Records.h"

namespace vx {

inline constexpr std::uint8_t kCatalogueVersion = 2;

// ---- Streams ----

bool WriteSensorCatalogue(TBlockSink& sink, const TCategorys& categories);
bool WriteOptionCatalogue(TBlockSink& sink, const TCtgrOptns& categories,
                          const std::string& defaultFile);
// On failure the result is empty. version receives the version byte once it was read.
bool ReadSensorCatalogue(TBlockSource& source, TCategorys& categories, std::uint8_t& version);
bool ReadSlogicList(TBlockSource& source, TSlogics& list, std::uint8_t& version);
bool ReadOptionCatalogue(TBlockSource& source, TCtgrOptns& categories, std::string& defaultFile,
                         std::uint8_t& version);

// Only the selected entries; categories without a selected entry are left out. The option
// form ends with an empty default name.
bool ExportSensors(TBlockSink& sink, const TCategorys& categories, const TSensorCheck& checks);
bool ExportSlogics(TBlockSink& sink, const TSlogics& list, const TSlogicCheck& checks);
bool ExportOptions(TBlockSink& sink, const TCtgrOptns& categories, const TOptionCheck& checks);

// ---- Files (paths of this system) ----

bool SaveSensorFile(const TCategorys& categories, const std::string& fileName);
bool SaveOptionFile(const TCtgrOptns& categories, const std::string& fileName,
                    const std::string& defaultFile);
// A file that cannot be read gives false and leaves version alone.
bool LoadSensorFile(TCategorys& categories, const std::string& fileName, std::uint8_t& version);
bool LoadSlogicFile(TSlogics& list, const std::string& fileName, std::uint8_t& version);
bool LoadOptionFile(TCtgrOptns& categories, const std::string& fileName, std::string& defaultFile,
                    std::uint8_t& version);

bool ExportSensors(const TCategorys& categories, const std::string& fileName,
                   const TSensorCheck& checks);
bool ExportSlogics(const TSlogics& list, const std::string& fileName, const TSlogicCheck& checks);
bool ExportOptions(const TCtgrOptns& categories, const std::string& fileName,
                   const TOptionCheck& checks);

}  // namespace vx
