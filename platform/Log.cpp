#include "platform/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/Files.h"

namespace vx {

namespace {

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Warning:
            return "WARN";
        case LogLevel::Error:
            return "ERROR";
    }
    return "INFO";
}

// Local time with its offset from UTC, so lines from a laptop that crossed a time zone,
// or a clock change, still read in order.
std::string TimeStamp() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    char date[40];
    char zone[8];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local);
    char out[64];
    std::snprintf(out, sizeof out, "%s.%03ld %s", date, ts.tv_nsec / 1000000, zone);
    return out;
}

// The text as one line: control characters become blanks, and a text that is too long
// is cut at a character boundary, never inside a UTF-8 sequence.
void AppendClean(std::string& line, std::string_view text) {
    if (text.size() > LogFile::kMaxText) {
        std::size_t cut = LogFile::kMaxText;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut);
    }
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        line.push_back(u < 0x20 || u == 0x7F ? ' ' : c);
    }
}

void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // a full disk loses the line, never the caller's work
        done += static_cast<std::size_t>(w);
    }
}

int OpenForAppend(const std::string& path, bool truncate) {
    return ::open(path.c_str(),
                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
}

}  // namespace

LogFile::~LogFile() {
    Close();
}

bool LogFile::Open(const std::string& path, std::size_t cap) {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = OpenForAppend(path, false);
    path_ = path;
    cap_ = cap;
    open_.store(fd_ >= 0, std::memory_order_relaxed);
    return fd_ >= 0;
}

void LogFile::Close() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    open_.store(false, std::memory_order_relaxed);
}

std::string LogFile::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void LogFile::Write(LogLevel level, std::string_view area, std::string_view text) {
    if (!IsOpen()) return;
    std::string body;
    body.reserve(area.size() + text.size() + 10);
    body += ' ';
    body += LevelName(level);
    body += ' ';
    body += area;
    body += ": ";
    AppendClean(body, text);
    body += '\n';
    // The stamp is taken under the lock, so the lines of all threads stand in time order.
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return;
    std::string line = TimeStamp() + body;
    if (!MakeRoom(line.size())) return;
    WriteAll(fd_, line);
}

bool LogFile::Reopen(bool truncate) {
    const int fd = OpenForAppend(path_, truncate);
    ::close(fd_);
    fd_ = fd;
    if (fd_ >= 0) return true;
    open_.store(false, std::memory_order_relaxed);
    return false;
}

bool LogFile::MakeRoom(std::size_t bytes) {
    for (int pass = 0; pass < 2; ++pass) {
        // The size comes from the file, not from what this process wrote: another copy of
        // the program in the same folder appends to it too.
        struct stat own {};
        if (::fstat(fd_, &own) != 0) return true;
        const auto size = static_cast<std::size_t>(own.st_size);
        if (size == 0 || size + bytes <= cap_) return true;
        struct stat named {};
        const bool ours = ::stat(path_.c_str(), &named) == 0 && named.st_ino == own.st_ino &&
                          named.st_dev == own.st_dev;
        if (!ours && pass == 0) {
            // Rotated by that other copy, or deleted: follow the name.
            if (!Reopen(false)) return false;
            continue;
        }
        // Where the predecessor cannot be made, the file starts afresh in place.
        const bool moved = ::rename(path_.c_str(), PredecessorOf(path_).c_str()) == 0;
        return Reopen(!moved);
    }
    return true;
}

LogFile& ProgramLog() {
    static LogFile log;
    return log;
}

bool OpenProgramLog(const std::string& folder, std::size_t cap) {
    return ProgramLog().Open(IncludePath(folder, kLogFileName), cap);
}

void CloseProgramLog() {
    ProgramLog().Close();
}

void LogInfo(std::string_view area, std::string_view text) {
    ProgramLog().Write(LogLevel::Info, area, text);
}

void LogWarning(std::string_view area, std::string_view text) {
    ProgramLog().Write(LogLevel::Warning, area, text);
}

void LogError(std::string_view area, std::string_view text) {
    ProgramLog().Write(LogLevel::Error, area, text);
}

std::string LogFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}

std::string ErrorNumberText(int error) {
    char buf[128];
    // The GNU form: returns the text, which need not be in buf.
    const char* text = ::strerror_r(error, buf, sizeof buf);
    return std::string(text) + " (" + std::to_string(error) + ")";
}

std::string FileErrorText(std::string_view action, std::string_view path, int error) {
    std::string out(action);
    out += ' ';
    out += path;
    out += ": ";
    out += ErrorNumberText(error);
    return out;
}

void LogFileError(std::string_view action, std::string_view path, int error) {
    if (LogOn()) LogError("file", FileErrorText(action, path, error));
}

void LogFileError(std::string_view action, std::string_view path, std::string_view cause) {
    if (!LogOn()) return;
    std::string out(action);
    out += ' ';
    out += path;
    out += ": ";
    out += cause;
    LogError("file", out);
}

}  // namespace vx
