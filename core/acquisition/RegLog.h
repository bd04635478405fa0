// The registration's lines in the program's log: its start with the header's
// essentials, every error code with its cause (what the place that set it knew), and
// its end with the packet counts. Nothing per packet: a registration writes a handful
// of lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/acquisition/StartBlock.h"
#include "core/samples/AdcPrm.h"

namespace vx {

struct TRegRun;

// "packet receive failed or timed out" for 115.
const char* RegErrorMeaning(std::uint8_t code);
// Why MakeStartTiming refused a header.
const char* RefusalText(StartRefusal refusal);

void LogRegStart(const TAdcPrm& h, const TStartTiming& t, const std::string& fileName);
// One error code: the registration's own when earlier is 0, else a later failure while
// the code earlier already stands (the same code again is not logged twice). Returns
// code, for a caller that reports it at once.
std::uint8_t LogRegError(std::uint8_t code, int socketError, std::string_view cause,
                         std::uint8_t earlier = 0);
// Why the control thread ends the registration; asked before its flags are cleared.
const char* RegEndReason(const TRegRun& run);
// After the reader and the writer are joined, so the counts are final.
void LogRegEnd(const TRegRun& run, const char* reason);

}  // namespace vx
