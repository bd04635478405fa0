#pragma once

#include <memory>

#include "catalogue/Records.h"

namespace vx {
class TSensorBox;
namespace test {

// A sensor box that holds the catalogue and counts as loaded.
std::shared_ptr<TSensorBox> LoadedSensorBox(const TCategorys& catalogue);

}  // namespace test
}  // namespace vx
