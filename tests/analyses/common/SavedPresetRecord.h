// A simulated engine's record, as vextor4-analyse loads it from a preset, saved as a data
// file by the program's writer: for the tests that read the same record from a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "analyses/tools/AnalyseTool.h"
#include "oscilloscope/datafile/DataFile.h"

namespace vx::test {

// args: a command line of the tool with a preset ("dump", "--sim", ...). Empty when the
// file was written, else what went wrong.
inline std::string SavePresetRecord(const std::vector<std::string_view>& args,
                                    const std::string& path) {
    TAnalyseArgs a;
    std::string error;
    if (!ParseAnalyseArgs(args, a, error)) return error;
    TAnalyseInput in;
    if (!LoadInput(a, in, error)) return error;
    TDataFileContent c = in.Content;
    std::vector<std::uint8_t> bytes(AnnouncedSampleBytes(c.Header));
    const ssize_t got =
        ::pread(in.Record.Place.File, bytes.data(), bytes.size(), in.Record.Place.FileOffset);
    if (got != static_cast<ssize_t>(bytes.size())) return "short read";
    c.Samples = {0, bytes.size()};
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return "cannot create";
    TMemorySource src(bytes);
    TFdSink sink(fd);
    const TWriteResult w = WriteDataFileContent(c, src, sink);
    ::close(fd);
    return w ? "" : w.Reason;
}

}  // namespace vx::test
