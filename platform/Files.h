// File and folder services: joining names, creating folders, reading a whole file
// and replacing a file safely. Paths here are paths of this system; stored
// Windows-style paths go through WinPath first.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vx {

// folder + name with one separator between them: none is added when the folder is
// empty or already ends with '/' or '\'. IncludePath(folder) gives the folder with
// a trailing separator.
std::string IncludePath(std::string_view folder, std::string_view name = {});

// Creates the folder and any missing parents; true when it exists afterwards.
bool ForceDir(const std::string& path);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// True when files can be created in the folder.
bool DirectoryWritable(const std::string& path);

// Creates a file of this name anew for reading and writing (0644 less the umask): the old
// file's name is removed first and the new file created exclusively, so a descriptor still
// open on the old file keeps reading the old bytes (never a truncated or rewritten file),
// and a file put under the name meanwhile is never truncated. -1 with errno set on failure.
int CreateFileAnew(const std::string& path);

// Reads a whole regular file. Fails (out left empty) when the file is missing,
// unreadable or larger than maxSize.
bool ReadWholeFile(const std::string& path, std::string& out,
                   std::size_t maxSize = std::size_t{256} << 20);

// Temporary files of the safe saves are named kTempFilePrefix + the target's key + "." +
// 16 hex digits, in the target's folder. The key is the target's name, or for a long name
// its head and a hash, so the temporary name stays well inside the file system's limit
// and a save can tell its own leftovers of the same target from anything else.
inline constexpr std::string_view kTempFilePrefix = ".vx4~";

// The key part of the temporary names of a target called name (no folder).
std::string TempFileKey(std::string_view name);
// True for a name of the temporary-file form.
bool IsTempFileName(std::string_view name);

// A temporary file beside a target, locked (flock) for as long as it is open: a killed
// save leaves it unlocked, which is what makes it stale. Creating one first removes the
// stale temporary files of the same target.
class TTempFile {
public:
    TTempFile() = default;
    ~TTempFile();
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    // False (errno set) when no file can be created beside target.
    bool Create(const std::string& target);
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    // Flushes the file to disk and renames it over the target (the lock is held until the
    // name is gone). False: the temporary file is removed and the target left as it was.
    bool Commit();
    // Removes the temporary file.
    void Discard();

private:
    int fd_ = -1;
    std::string path_, target_;
};

// Removes the stale temporary files of the target called name in folder (no live save
// holds them). Files of other names, links and folders are never touched.
void RemoveStaleTempFiles(const std::string& folder, std::string_view name);
// The same for every target, in folder and its subfolders (links not followed, at most
// maxDepth levels down). Returns the number of files removed.
int SweepStaleTempFiles(const std::string& folder, int maxDepth = 8);

// How a save treats a symbolic link at the target's name.
enum class TLinkMode : unsigned char {
    WriteTarget,  // the file the link points to is replaced, the link stays
    ReplaceLink,  // the link itself is replaced by the new file
};

// Replaces the file through a temporary file in the same folder: written, flushed
// to disk, then renamed over the old one. Any failure removes the temporary file,
// leaves the old file as it was and returns false. A new file gets the usual
// permissions (0666 less the umask), a replaced one keeps its own.
bool WriteFileAtomic(const std::string& path, std::string_view bytes,
                     TLinkMode links = TLinkMode::WriteTarget);

// As WriteFileAtomic, with the bytes made while they are written: `produce` gets a
// function that appends bytes to the temporary file (false once a write failed) and
// returns false to give the save up, which then changes nothing. Large files need no
// copy of themselves in memory this way.
using TFileAppend = std::function<bool(const void* data, std::size_t count)>;
bool WriteFileAtomicWith(const std::string& path,
                         const std::function<bool(const TFileAppend& append)>& produce,
                         TLinkMode links = TLinkMode::WriteTarget);

}  // namespace vx
