/*
 * Saves a catalogue by writing a temporary file and renaming it over the real one, after copying
 * the previous file to a backup. SaveCatalogueSafely reaches the disk, the clock and the delay
 * through TSaveFileOps, apart from the writing, which the caller supplies; DefaultSaveFileOps
 * fills in the real operations. The name helpers derive every side file from the data file's path,
 * so they all stay in its folder.
 */
#include "catalogue/widgets/CatalogueSave.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "platform/Files.h"

namespace vx {

TSaveFileOps DefaultSaveFileOps() {
    namespace fs = std::filesystem;
    TSaveFileOps ops;
    ops.Exists = [](const std::string& f) { return FileExists(f); };
    ops.Copy = [](const std::string& from, const std::string& to) {
        std::string bytes;
        // The whole source is in memory before the target is touched, and a failed read writes
        // nothing.
        return ReadWholeFile(from, bytes) && WriteFileAtomic(to, bytes);
    };
    ops.Rename = [](const std::string& from, const std::string& to) {
        // POSIX rename replaces an existing target in one step, which the final move in
        // SaveCatalogueSafely relies on.
        return std::rename(from.c_str(), to.c_str()) == 0;
    };
    ops.Delete = [](const std::string& f) {
        std::error_code ec;
        // The error_code form reports failure as false instead of throwing; a file that was not
        // there gives false too.
        return fs::remove(f, ec);
    };
    ops.Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    ops.Now = [] {
        const auto now = std::chrono::system_clock::now();
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        std::tm tm{};
        localtime_r(&t, &tm);
        // Taken from the same now as the calendar fields, so the milliseconds belong to that
        // second.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
        return TSaveTime{tm.tm_year + 1900,
                         tm.tm_mon + 1,
                         tm.tm_mday,
                         tm.tm_hour,
                         tm.tm_min,
                         tm.tm_sec,
                         static_cast<int>(ms.count())};
    };
    ops.LastError = [] { return errno; };
    return ops;
}

std::string ChangeFileExt(const std::string& fileName, const std::string& ext) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t dot = fileName.rfind('.');
    // A dot before the last slash belongs to a folder: data.d/cat becomes data.d/cat.tmp, while
    // d/cat.dat becomes d/cat.tmp.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return fileName + ext;
    return fileName.substr(0, dot) + ext;
}

std::string CatalogueBackupName(const std::string& dataFile, std::uint8_t fileVersion) {
    if (fileVersion == 2) return ChangeFileExt(dataFile, ".bak");
    // The high and low four bits make the two numbers: version 18 (0x12) of cat.dat gives
    // cat_v1.2.bak.
    return ChangeFileExt(dataFile, "_v" + std::to_string(fileVersion / 16) + "." +
                                       std::to_string(fileVersion % 16) + ".bak");
}

std::string FailedTempName(const std::string& tmpName, const TSaveTime& t, int error) {
    char stamp[64];
    // The remainders hold each field to its width, so the stamp has a fixed length and fits the
    // buffer. For cat.tmp and error 13 the name begins with cat_ and ends with _13.tmp.
    std::snprintf(stamp, sizeof stamp, "_%02d-%02d-%02d_%02d-%02d-%02d-%03d_", t.Day % 100,
                  t.Month % 100, t.Year % 100, t.Hour % 100, t.Minute % 100, t.Second % 100,
                  t.Millisecond % 1000);
    return ChangeFileExt(tmpName, stamp + std::to_string(error) + ".tmp");
}

bool RetrySave(const std::function<bool()>& action, const TSaveFileOps& ops, int tries, int ms) {
    // The pause follows every failure, the last included: 3 tries at 10 ms wait 30 ms in all. With
    // tries at 0 the action is not run.
    for (int i = 0; i < tries; ++i) {
        if (action()) return true;
        if (ops.Sleep) ops.Sleep(ms);
    }
    return false;
}

TSaveResult SaveCatalogueSafely(const std::string& dataFile, std::uint8_t fileVersion, bool changed,
                                const std::function<bool(const std::string&)>& write,
                                const TSaveFileOps& ops) {
    const bool existed = ops.Exists(dataFile);
    if (existed) {
        // A file we could not read holds data we know nothing of: leave it unless the user
        // made a catalogue to replace it, and even then keep a copy.
        if (fileVersion == 0 && !changed) return TSaveResult::Kept;
        const std::string backup = CatalogueBackupName(dataFile, fileVersion);
        if (ops.Exists(backup)) ops.Delete(backup);
        ops.Copy(dataFile, backup);
    }
    // Beside the data file, hence on the same file system, as a plain rename requires.
    const std::string tmp = ChangeFileExt(dataFile, ".tmp");
    for (int i = 0; i < 10; ++i) {
        if (write(tmp)) {
            // One step: the old file is never gone before the new one has its name.
            return ops.Rename(tmp, dataFile) ? TSaveResult::Saved : TSaveResult::Failed;
        }
        // Read before anything else, since the sleep and the file calls below may overwrite errno.
        const int error = ops.LastError ? ops.LastError() : 0;
        if (ops.Sleep) ops.Sleep(10);
        // Moves a partial file aside under its own name, so the next attempt starts afresh and the
        // failed output is kept. The pause before it helps keep the time stamps of successive
        // attempts apart.
        if (ops.Exists(tmp)) ops.Rename(tmp, FailedTempName(tmp, ops.Now(), error));
    }
    return TSaveResult::Failed;
}

}  // namespace vx
