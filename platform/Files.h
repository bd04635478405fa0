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

// Reads a whole regular file. Fails (out left empty) when the file is missing,
// unreadable or larger than maxSize.
bool ReadWholeFile(const std::string& path, std::string& out,
                   std::size_t maxSize = std::size_t{256} << 20);

// Replaces the file through a temporary file in the same folder: written, flushed
// to disk, then renamed over the old one. Any failure removes the temporary file,
// leaves the old file as it was and returns false. A new file gets the usual
// permissions (0666 less the umask), a replaced one keeps its own.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

// As WriteFileAtomic, with the bytes made while they are written: `produce` gets a
// function that appends bytes to the temporary file (false once a write failed) and
// returns false to give the save up, which then changes nothing. Large files need no
// copy of themselves in memory this way.
using TFileAppend = std::function<bool(const void* data, std::size_t count)>;
bool WriteFileAtomicWith(const std::string& path,
                         const std::function<bool(const TFileAppend& append)>& produce);

}  // namespace vx
