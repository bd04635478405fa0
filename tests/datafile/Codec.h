// Reading and writing whole files in memory for the codec tests.
#pragma once

#include <cstdint>
#include <vector>

#include "oscilloscope/datafile/DataFile.h"

namespace vx::test {

inline TReadResult ReadBytes(const std::vector<std::uint8_t>& bytes, TDataFileContent& c) {
    TMemorySource src(bytes);
    return ReadDataFileContent(src, c);
}

// Writes the content with its samples taken from `file` (the bytes it was read from).
inline std::vector<std::uint8_t> WriteBytes(const TDataFileContent& c,
                                            const std::vector<std::uint8_t>& file,
                                            TWriteResult* result = nullptr) {
    TMemorySource src(file);
    TVectorSink sink;
    const TWriteResult r = WriteDataFileContent(c, src, sink);
    if (result != nullptr) *result = r;
    return r ? sink.Bytes() : std::vector<std::uint8_t>{};
}

}  // namespace vx::test
