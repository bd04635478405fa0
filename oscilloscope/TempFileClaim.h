// Each running copy of the program claims its own temporary file in the program folder by
// a named lock: the first copy "TempData.tmp", a second one "TempData1.tmp" and so on, so
// two copies never write into one file.
#pragma once

#include <string>

#include "platform/NamedLock.h"

namespace vx {

// The first free name of folder (ending with a separator or empty) held by lock; empty
// when none of the numbered names can be locked.
std::string ClaimTempFile(const std::string& folder, NamedLock& lock);

}  // namespace vx
