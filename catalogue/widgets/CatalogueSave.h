// The safe save of a catalogue file shared by the sensor box and the option box: a backup of
// the file as it was, a temporary file written (up to 10 tries, a failed one set aside under
// a name with the time and the error number so the next try starts fresh) and renamed over
// the old file in one step. The file services, the clock and the error number are
// injectable so tests can make any step fail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vx {

struct TSaveTime {
    int Year = 2000, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

struct TSaveFileOps {
    std::function<bool(const std::string&)> Exists;
    std::function<bool(const std::string& from, const std::string& to)> Copy;
    std::function<bool(const std::string& from, const std::string& to)> Rename;  // replaces
    std::function<bool(const std::string&)> Delete;
    std::function<void(int ms)> Sleep;
    std::function<TSaveTime()> Now;
    std::function<int()> LastError;
};
// The real file system, clock and errno.
TSaveFileOps DefaultSaveFileOps();

// "<name>.bak" for a version-2 file, else "<name>_v<hi>.<lo>.bak".
std::string CatalogueBackupName(const std::string& dataFile, std::uint8_t fileVersion);
// The name's extension replaced by ext (ext starts with its dot or underscore).
std::string ChangeFileExt(const std::string& fileName, const std::string& ext);
// "<tmp without extension>_dd-mm-yy_hh-nn-ss-zzz_<error>.tmp".
std::string FailedTempName(const std::string& tmpName, const TSaveTime& t, int error);

enum class TSaveResult : std::uint8_t { Saved, Kept, Failed };

// Writes the catalogue through write(temporary name). A file that exists but did not load
// (fileVersion 0) is kept as it is unless changed is set, and then it goes to the backup
// first, so an unreadable file is never lost to an empty catalogue.
TSaveResult SaveCatalogueSafely(const std::string& dataFile, std::uint8_t fileVersion, bool changed,
                                const std::function<bool(const std::string&)>& write,
                                const TSaveFileOps& ops);

// Runs action up to tries times, waiting ms after each failure.
bool RetrySave(const std::function<bool()>& action, const TSaveFileOps& ops, int tries = 10,
               int ms = 10);

}  // namespace vx
