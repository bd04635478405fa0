/*
 * Holds one sensor editor and one option editor, builds each on demand and deletes both from a Qt
 * post routine. The Open functions hand an editor its box, a select hook and a position before
 * starting it, and the hooks find or create the select dialog under their owner each time they
 * run. The HostGone functions work the other way: they detach a showing editor from a box or
 * button that is about to vanish.
 */
#include "catalogue/widgets/CatalogueEditors.h"

#include <QApplication>
#include <QPointer>

#include "catalogue/widgets/OptionBox.h"
#include "catalogue/widgets/OptionSetupDialog.h"
#include "catalogue/widgets/SelectDialog.h"
#include "catalogue/widgets/SensorBox.h"
#include "catalogue/widgets/SensorItem.h"
#include "catalogue/widgets/SensorSetupDialog.h"

namespace vx {

namespace {

// A QPointer turns null when its dialog is destroyed, so the next request builds a new editor
// instead of using a dead one.
QPointer<TSensorBoxSetupDialog> gSensorEditor;
QPointer<TOptionBoxSetupDialog> gOptionEditor;

// Runs while the application object still exists, so the windows go before it does.
void FreeEditors() {
    // Deleting null is harmless, so an editor that was never opened needs no test. The select
    // dialogs are children and go with their editor.
    delete gSensorEditor.data();
    delete gOptionEditor.data();
}

void FreeAtExit() {
    // Both editors call this; the static initialiser runs once, so the routine is added once.
    static const bool added = [] {
        qAddPostRoutine(FreeEditors);
        return true;
    }();
    (void)added;
}

template <class Dialog>
Dialog& Select(QWidget* owner) {
    // The empty name matches a dialog of any name, and the search stops at direct children, so a
    // dialog nested deeper is not taken for this owner's own.
    auto* dialog =
        owner ? owner->findChild<Dialog*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return dialog ? *dialog : *new Dialog(owner);
}

void ShowModal(QDialog& dialog) {
    // Qt applies a modality change only when the window is next shown, so this is set right after
    // creation.
    dialog.setWindowModality(Qt::ApplicationModal);
}

// The editor has no parent (it outlives any one form): centre it on the caller's window.
void CentreOn(QWidget& dialog, const QWidget* caller) {
    // Without a caller the active window serves; with neither, the dialog stays where it is.
    const QWidget* window = caller ? caller->window() : QApplication::activeWindow();
    if (window && window != &dialog)
        dialog.move(window->geometry().center() - dialog.rect().center());
}

}  // namespace

TSensorBoxSetupDialog& SensorSetupEditor() {
    if (!gSensorEditor) {
        FreeAtExit();
        gSensorEditor = new TSensorBoxSetupDialog;
        ShowModal(*gSensorEditor);
    }
    return *gSensorEditor;
}

TOptionBoxSetupDialog& OptionSetupEditor() {
    if (!gOptionEditor) {
        FreeAtExit();
        gOptionEditor = new TOptionBoxSetupDialog;
        ShowModal(*gOptionEditor);
    }
    return *gOptionEditor;
}

TSensorBoxSetupDialog* SensorSetupEditorIfMade() {
    return gSensorEditor.data();
}

TOptionBoxSetupDialog* OptionSetupEditorIfMade() {
    return gOptionEditor.data();
}

// The hook watches owner weakly but keeps a plain pointer to box, so the box must outlive every
// use of the hook. checks is written only after the dialog is accepted; cancelling leaves the
// caller's selection as it was.
TSensorSelectHook SensorSelectHook(QWidget* owner, const TSensorBox& box) {
    QPointer<QWidget> o(owner);
    const TSensorBox* b = &box;
    return [o, b](const std::string& caption, const TCategorys& data, int textWidth,
                  TSensorCheck& checks) {
        auto& dialog = Select<TSensorBoxSelectDialog>(o);
        dialog.SetInputs(data, *b, textWidth);
        if (!dialog.Execute(caption)) return false;
        checks = dialog.Selection();
        return true;
    };
}

TOptionSelectHook OptionSelectHook(QWidget* owner, const TOptionBox& box) {
    QPointer<QWidget> o(owner);
    const TOptionBox* b = &box;
    return [o, b](const std::string& caption, const TCtgrOptns& data, int textWidth,
                  TOptionCheck& checks) {
        auto& dialog = Select<TOptionBoxSelectDialog>(o);
        dialog.SetInputs(data, *b, textWidth);
        if (!dialog.Execute(caption)) return false;
        checks = dialog.Selection();
        return true;
    };
}

void OpenSensorSetup(TSensorBox& box, TSensorItem* item) {
    TSensorBoxSetupDialog& editor = SensorSetupEditor();
    if (editor.isVisible()) {
        editor.raise();
        editor.activateWindow();
        return;
    }
    // The editor outlives the boxes it serves, so box, item and hook are all replaced before each
    // start. The hook's owner is the editor itself, which lets later calls find the same select
    // dialog.
    editor.SetSensorBox(&box);
    editor.SetSensorItem(item);
    editor.SetSelectHook(SensorSelectHook(&editor, box));
    CentreOn(editor, item);
    editor.Start();
}

void OpenOptionSetup(TOptionBox& box) {
    TOptionBoxSetupDialog& editor = OptionSetupEditor();
    if (editor.isVisible()) {
        editor.raise();
        editor.activateWindow();
        return;
    }
    editor.SetOptionBox(&box);
    editor.SetSelectHook(OptionSelectHook(&editor, box));
    CentreOn(editor, &box);
    editor.Start();
}

void SensorSetupHostGone(const ISensorSetupHost* box, const ISensorSetupItem* item) {
    TSensorBoxSetupDialog* editor = gSensorEditor.data();
    // A hidden editor may keep an old pointer; OpenSensorSetup replaces it before the next start.
    if (!editor || !editor->isVisible()) return;
    // The box is tested first, since losing it ends the edit. Losing just the item leaves the
    // editor open on the same box.
    if (box && editor->SensorBox() == box)
        editor->done(QDialog::Rejected);
    else if (item && editor->SensorItem() == item)
        editor->SetSensorItem(nullptr);
}

void OptionSetupHostGone(const IOptionSetupHost* box) {
    TOptionBoxSetupDialog* editor = gOptionEditor.data();
    if (editor && editor->isVisible() && editor->OptionBox() == box)
        editor->done(QDialog::Rejected);
}

}  // namespace vx
