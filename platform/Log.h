// The diagnostic log: short lines with a time stamp, a level and an area, appended to a
// file that never grows past its cap. When the next line would pass the cap, the file
// becomes its one predecessor (the name with ".1", replacing an older one) and a fresh
// file begins, so the log never takes more than twice the cap on disk.
//
// Thread-safe: the reader, writer and control threads and the main thread all log. A
// mutex covers one write() per line, so lines never interleave or tear; there is no
// fsync, so a line costs a copy into the page cache and survives a crash of the program.
// Only rare events are logged (steps, starts and ends, failures): never one per packet.
//
// A log that cannot be opened, or whose folder goes away, does nothing: logging never
// fails a caller and never throws.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace vx {

enum class LogLevel : std::uint8_t { Info, Warning, Error };

class LogFile {
public:
    static constexpr std::size_t kDefaultCap = std::size_t{1} << 20;
    // A longer text is cut (on a character boundary) so one line stays a line.
    static constexpr std::size_t kMaxText = 2000;

    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Appends to path from now on; false, and the log stays closed, when the file cannot
    // be opened for writing. A log already open is closed first.
    bool Open(const std::string& path, std::size_t cap = kDefaultCap);
    void Close();
    bool IsOpen() const { return open_.load(std::memory_order_relaxed); }
    std::string Path() const;

    // "2024-05-17 14:03:27.512 +0300 ERROR reg: text". Control characters in the text
    // become blanks.
    void Write(LogLevel level, std::string_view area, std::string_view text);

    // The one predecessor of a log file.
    static std::string PredecessorOf(const std::string& path) { return path + ".1"; }

private:
    // Under the mutex: makes room for bytes more; false when the log had to close.
    bool MakeRoom(std::size_t bytes);
    bool Reopen(bool truncate);

    mutable std::mutex mutex_;
    std::atomic<bool> open_{false};
    int fd_ = -1;
    std::string path_;
    std::size_t cap_ = kDefaultCap;
};

inline constexpr const char* kLogFileName = "Vextor4.log";

// The program's log. Closed, so every call below does nothing, until the composition
// root opens it in the program folder; tests open it in a folder of their own.
LogFile& ProgramLog();
bool OpenProgramLog(const std::string& folder, std::size_t cap = LogFile::kDefaultCap);
void CloseProgramLog();
// For call sites that would have to build a costly text.
inline bool LogOn() {
    return ProgramLog().IsOpen();
}

void LogInfo(std::string_view area, std::string_view text);
void LogWarning(std::string_view area, std::string_view text);
void LogError(std::string_view area, std::string_view text);

// printf into a string, for log texts.
std::string LogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The system's error number as text: "No such file or directory (2)".
std::string ErrorNumberText(int error);

// "create /home/u/TempData.tmp: No such file or directory (2)".
std::string FileErrorText(std::string_view action, std::string_view path, int error);
// The hook for file errors of the program's own files (temporary, data and settings
// files): logs FileErrorText in the area "file".
void LogFileError(std::string_view action, std::string_view path, int error);
// The same with a cause that is not a system error: "read /home/u/a.vx4: damaged block 129".
void LogFileError(std::string_view action, std::string_view path, std::string_view cause);

}  // namespace vx
