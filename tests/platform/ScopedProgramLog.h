// The program's log opened in a test's folder and closed at the test's end, whatever way
// it ends (CloseProgramLog() ends it earlier, to read what it wrote).
#pragma once

#include <string>

#include "platform/Log.h"

namespace vx::test {

class ScopedProgramLog {
public:
    explicit ScopedProgramLog(const std::string& folder) : open_(OpenProgramLog(folder)) {}
    ~ScopedProgramLog() { CloseProgramLog(); }
    ScopedProgramLog(const ScopedProgramLog&) = delete;
    ScopedProgramLog& operator=(const ScopedProgramLog&) = delete;

    bool Open() const { return open_; }

private:
    bool open_;
};

}  // namespace vx::test
