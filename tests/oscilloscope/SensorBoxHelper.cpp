// A loaded sensor catalogue for window tests, made apart: the catalogue's menu header and
// the scroll bar's both name their dialog frame height.
#include "tests/oscilloscope/SensorBoxHelper.h"

#include "catalogue/widgets/SensorBox.h"

namespace vx::test {

std::shared_ptr<TSensorBox> LoadedSensorBox(const TCategorys& catalogue) {
    auto box = std::make_shared<TSensorBox>();
    box->Load();  // no files: an empty catalogue, loaded
    box->SetData(catalogue);
    return box;
}

}  // namespace vx::test
