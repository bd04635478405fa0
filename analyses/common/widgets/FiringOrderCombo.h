// The firing-order list of the analysis panels: the standard orders, typed text kept to
// digits and dashes, and a red frame while the text is not a valid order.
#pragma once

#include "toolkit/FramedComboBox.h"

namespace vx {

// Fills the list with the standard orders and makes it editable with the key filter.
void SetupFiringOrderCombo(TFramedComboBox& combo);
// The text's cylinder count, 0 when it is no valid order; frames the list red then.
int CheckFiringOrderCombo(TFramedComboBox& combo);
// Sets the text without the list completing it (a car's order).
void SetFiringOrderText(TFramedComboBox& combo, const QString& text);

}  // namespace vx
