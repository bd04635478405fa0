// The notes window TfmRemark: a free-floating rich-text editor for remarks about the
// current signal, with a toolbar of file, edit, font and style commands, a pin that keeps it
// over the other windows and a transparency. It is made on first use and lives until the
// program ends; the data-file reader and writer reach its state through the accessors below.
// TRemarkUnit is its receiver of the broadcast and owns it.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/RemarkModel.h"
#include "app/WindowUnit.h"

class QAction;
class QComboBox;
class QLabel;
class QToolBar;

namespace vx {

class TColorEdit;
class TRichEdit;
class TSpinEdit;
struct TMainFormHooks;
struct TMainOptions;
struct TTextAttributes;

class TfmRemark final : public QWidget {
public:
    explicit TfmRemark(QWidget* parent = nullptr);
    ~TfmRemark() override;

    // ---- Parts ----
    TRichEdit& Editor() { return *rrMain_; }
    QComboBox& FontNameBox() { return *cbFontName_; }
    QComboBox& FontSizeBox() { return *cbFontSize_; }
    TColorEdit& FontColorBox() { return *ceFontColor_; }
    TSpinEdit& TransparencyEdit() { return *seTransparency_; }
    QToolBar& ToolBar() { return *toolBar_; }
    // The toolbar's buttons by their names ("btNew", "btBold", "btPinned" ...).
    QAction* Button(std::string_view name) const;

    // ---- What the data files read and write ----
    // The text as RTF.
    std::string RichText() const;
    // False when the RTF was damaged (the text before the damage stays).
    bool SetRichText(std::string_view rtf);
    bool Modified() const;
    void SetModified(bool value);
    TRemarkBounds Bounds() const;
    void SetBounds(const TRemarkBounds& bounds);
    std::string FontNameText() const;
    void SetFontNameText(const std::string& text);
    std::string FontSizeText() const;
    void SetFontSizeText(const std::string& text);
    TColor FontColor() const;
    void SetFontColor(TColor color);
    bool BoldDown() const;
    bool ItalicDown() const;
    bool UnderlineDown() const;
    bool PinnedDown() const;
    void SetStyleDown(bool bold, bool italic, bool underline);
    void SetPinnedDown(bool down);
    int Transparency() const;
    void SetTransparency(int percent);

    // ---- Commands (the toolbar's buttons) ----
    void PressNew();
    // The open and save dialogs; false when cancelled or the file failed.
    bool PressOpen();
    bool PressSave();
    // The file commands without their dialogs; false (after the error box) when they failed.
    bool OpenFile(const std::string& path);
    bool SaveFile(const std::string& path);
    // The toolbar's attributes to the selection, or to the text typed next.
    void ApplyAttributes();
    // The selection's attributes to the toolbar.
    void SyncToolbar();
    // Cut, Copy, Paste, Undo and Redo enabled as the editor allows.
    void UpdateActions();

    // ---- State ----
    int Alpha() const { return alpha_; }
    bool Pinned() const;
    // The initial folders of the open, save and picture dialogs.
    std::string OpenDir, SaveDir, ImgDir;
    // The save dialog's file name (without extension).
    std::string SaveName;

    // Settings: the keys of section "Remark"; with keepFont the font fields stay as they are.
    TRemarkSettings CurrentSettings() const;
    void ApplySettings(const TRemarkSettings& settings, bool keepFont);
    void ApplyTexts();

    // Dialogs and error boxes, replaceable by tests. Empty result: cancelled.
    std::function<std::string(const std::string& folder)> ChooseOpenFile;
    std::function<std::string(const std::string& folder, const std::string& name)> ChooseSaveFile;
    std::function<void(const std::string& text)> ShowError;
    // Called by every show (the unit loads its settings then).
    std::function<void()> OnShown;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddButton(const char* name, const QString& text, const char* hint, bool toggle);
    void ApplyPinned();
    void ApplyTransparency();
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    void Fail(const std::string& text);

    QToolBar* toolBar_ = nullptr;
    TRichEdit* rrMain_ = nullptr;
    QComboBox* cbFontName_ = nullptr;
    QComboBox* cbFontSize_ = nullptr;
    TColorEdit* ceFontColor_ = nullptr;
    QLabel* imTransparency_ = nullptr;
    TSpinEdit* seTransparency_ = nullptr;
    QAction *btNew_ = nullptr, *btOpen_ = nullptr, *btSave_ = nullptr;
    QAction *btCut_ = nullptr, *btCopy_ = nullptr, *btPaste_ = nullptr;
    QAction *btUndo_ = nullptr, *btRedo_ = nullptr;
    QAction *btBold_ = nullptr, *btItalic_ = nullptr, *btUnderline_ = nullptr;
    QAction* btPinned_ = nullptr;
    int alpha_ = 255;
    bool syncing_ = false;  // RemarkSyncing: the toolbar is being filled from the text
};

// The notes window's unit: codes 6, 7, 9 and 12 reach the window once it exists.
class TRemarkUnit final : public TWindowUnit {
public:
    TRemarkUnit(const TMainConfig& config, const TMainOptions& options);
    ~TRemarkUnit() override;

    // Creates the window on first use; true when it exists.
    bool CreateRemarkForm();
    TfmRemark* Form() const { return form_.get(); }
    // Creates the window when needed and shows it in front.
    void ShowForm();

    // Set by the data-file reader while it shows the window it has filled: the settings load
    // leaves the font fields alone.
    bool RemarkFilling = false;
    // The screen size the bounds are fitted to; unset: the primary screen.
    std::function<QSize()> ScreenSize;

protected:
    bool HasWindow() const override { return form_ != nullptr; }
    void ReadSettings(const IniFile& ini) override;
    void WriteSettings(IniFile& ini) override;
    void ApplyHint() override;
    void ApplyTexts() override;

private:
    const TMainOptions& options_;
    std::unique_ptr<TfmRemark> form_;
    bool inShown_ = false;
};

// The main window's hooks for the notes: Edit → "Комментарии" shows the window, and the
// close query asks about its modified text and saves it through its Save button.
void ConnectRemarkHooks(TRemarkUnit& unit, TMainFormHooks& hooks);

}  // namespace vx
