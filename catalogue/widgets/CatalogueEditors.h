// The one sensor catalogue editor and the one option catalogue editor of the run, each
// created on first use and freed with the application, and how the boxes open them: modal
// to the application but shown without a nested event loop, so that a menu's click handler
// returns at once. Each editor's select dialog is one instance, a child of the editor.
#pragma once

#include "catalogue/widgets/OptionSetupHost.h"
#include "catalogue/widgets/SensorSetupHost.h"

class QWidget;

namespace vx {

class TSensorBox;
class TSensorItem;
class TOptionBox;
class TSensorBoxSetupDialog;
class TOptionBoxSetupDialog;

TSensorBoxSetupDialog& SensorSetupEditor();
TOptionBoxSetupDialog& OptionSetupEditor();
// The instances made so far (null before first use).
TSensorBoxSetupDialog* SensorSetupEditorIfMade();
TOptionBoxSetupDialog* OptionSetupEditorIfMade();

// Gives the editor the box, the calling button (or none) and the select dialog, and shows
// it; an editor already showing is only raised.
void OpenSensorSetup(TSensorBox& box, TSensorItem* item);
void OpenOptionSetup(TOptionBox& box);

// A box going away closes the editor shown for it (nothing applied); a button going away
// is only forgotten.
void SensorSetupHostGone(const ISensorSetupHost* box, const ISensorSetupItem* item);
void OptionSetupHostGone(const IOptionSetupHost* box);

// The select dialogs as the editors' hooks: one instance each, a child of owner, shown for
// the box's row height.
TSensorSelectHook SensorSelectHook(QWidget* owner, const TSensorBox& box);
TOptionSelectHook OptionSelectHook(QWidget* owner, const TOptionBox& box);

}  // namespace vx
