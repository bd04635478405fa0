// Hints: the short text a control shows in the hint window while the cursor rests on it.
// A control may change its hint as the cursor moves over its parts (a chart takes it from
// the tool under the cursor); cancelling the shown hint then lets the hint window follow
// the cursor from part to part.
#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace vx {

std::string ControlHint(const QWidget& control);
void SetControlHint(QWidget& control, std::string_view text);
// Hides the hint window now shown; the next rest of the cursor shows the hint of whatever
// is then under it.
void CancelHint();
bool HintShown();

}  // namespace vx
