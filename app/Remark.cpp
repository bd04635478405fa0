/*
 * Implements the notes window, a rich-text editor under a toolbar, and the unit that creates it
 * when needed. Changes in the font controls go through ApplyAttributes to the selection or,
 * without one, to the editor's default attributes; cursor and selection moves come back through
 * SyncToolbar, and syncing_ keeps that from starting a new change. Settings travel as one
 * TRemarkSettings, which the unit reads from the ini file, fits to the screen and applies to the
 * form. The main form reaches the notes through hooks, and only its show hook creates the window.
 */
#include "app/Remark.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/IniRoutines.h"
#include "app/MainForm.h"
#include "app/MainOptions.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Log.h"
#include "toolkit/ColorEdit.h"
#include "toolkit/Pictures.h"
#include "toolkit/RichEdit.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string S(const QString& s) {
    return s.toStdString();
}

const char* const kFontNames[] = {
    "Arial",  "Courier New", "Lucida Console",  "Microsoft Sans Serif",
    "Symbol", "Tahoma",      "Times New Roman", "Verdana"};
const char* const kFontSizes[] = {"8", "9", "10", "11", "12", "14", "16", "18"};
constexpr const char* kTransparencyHint = "Задайте прозрачность окна (0 % … 70 %)";

// Decides the format for both opening and saving. Case does not matter and the last suffix counts,
// so "a.b.TXT" is plain text.
bool IsTxt(const std::string& path) {
    return QFileInfo(Q(path)).suffix().toLower() == QStringLiteral("txt");
}

// The trailing slash is part of the result: "C:/notes/a.rtf" gives "C:/notes/".
std::string FolderOf(const std::string& path) {
    return S(QFileInfo(Q(path)).absolutePath()) + "/";
}

}  // namespace

// The order of the steps matters. The controls get their first values before any signal is
// connected, so filling them does not run the handlers, and the event filter goes in after all
// controls exist, because it is installed on the children found at that moment.
TfmRemark::TfmRemark(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("fmRemark"));
    // The customize hint switches off the default title bar buttons, so only those named here are
    // asked for.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Pinning raises the window without taking the focus from the one the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Left open, it must not keep the program running after the main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Комментарии"));
    setMinimumSize(kRemarkMinWidth, kRemarkMinHeight);
    resize(640, 240);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("tbMain"));
    toolBar_->setIconSize(QSize(16, 16));
    layout->addWidget(toolBar_);
    rrMain_ = new TRichEdit(this);
    rrMain_->setObjectName(QStringLiteral("rrMain"));
    rrMain_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(rrMain_, 1);

    QStyle* st = style();
    btNew_ = AddButton("btNew", {}, "Очистить (F2)", false);
    btNew_->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    btOpen_ = AddButton("btOpen", {}, "Открыть файл с комментариями (F3)", false);
    btOpen_->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    btSave_ = AddButton("btSave", {}, "Сохранить комментарии в файле (F4)", false);
    btSave_->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    toolBar_->addSeparator();
    btCut_ = AddButton("btCut", QStringLiteral("✂"), "Вырезать (Ctrl+X)", false);
    btCopy_ = AddButton("btCopy", QStringLiteral("Коп"), "Копировать (Ctrl+C)", false);
    btPaste_ = AddButton("btPaste", QStringLiteral("Вст"), "Вставить (Ctrl+V)", false);
    btUndo_ = AddButton("btUndo", QStringLiteral("↶"), "Отменить (Ctrl+Z)", false);
    btRedo_ = AddButton("btRedo", QStringLiteral("↷"), "Повторить (Ctrl+Y / Shift+Ctrl+Z)", false);
    toolBar_->addSeparator();

    cbFontName_ = new QComboBox(toolBar_);
    cbFontName_->setObjectName(QStringLiteral("cbFontName"));
    cbFontName_->setEditable(true);
    // Typed text can be applied but is not added to the list. The size box below works the same
    // way.
    cbFontName_->setInsertPolicy(QComboBox::NoInsert);
    for (const char* name : kFontNames) cbFontName_->addItem(QString::fromLatin1(name));
    cbFontName_->setToolTip(QStringLiteral("Выберете шрифт"));
    cbFontName_->setMinimumContentsLength(8);
    cbFontName_->setMaximumWidth(100);
    cbFontName_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    toolBar_->addWidget(cbFontName_);
    cbFontSize_ = new QComboBox(toolBar_);
    cbFontSize_->setObjectName(QStringLiteral("cbFontSize"));
    cbFontSize_->setEditable(true);
    cbFontSize_->setInsertPolicy(QComboBox::NoInsert);
    for (const char* size : kFontSizes) cbFontSize_->addItem(QString::fromLatin1(size));
    // At most two digits can be typed. The validator also accepts an empty field, and
    // ApplyAttributes passes the old size along for such a case.
    cbFontSize_->lineEdit()->setMaxLength(2);
    cbFontSize_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,2}")), cbFontSize_));
    cbFontSize_->setToolTip(QStringLiteral("Выберете размер шрифта"));
    cbFontSize_->setMinimumContentsLength(2);
    cbFontSize_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbFontSize_->setMaximumWidth(52);
    toolBar_->addWidget(cbFontSize_);
    ceFontColor_ = new TColorEdit(toolBar_);
    ceFontColor_->setObjectName(QStringLiteral("ceFontColor"));
    ceFontColor_->SetShowDefaultColor(true);
    ceFontColor_->SetShowCustomColor(true);
    ceFontColor_->SetShowSystemColors(true);
    ceFontColor_->SetDefaultColor(clBlack);
    ceFontColor_->SetDefaultColorCaption(QStringLiteral("По умолчанию"));
    ceFontColor_->SetCustomColorCaption(QStringLiteral("Другие цвета…"));
    ceFontColor_->SetSelectedColor(clBlack);
    ceFontColor_->setToolTip(QStringLiteral("Выберете цвет шрифта"));
    ceFontColor_->setMaximumWidth(48);
    toolBar_->addWidget(ceFontColor_);

    btBold_ = AddButton("btBold", QStringLiteral("Ж"), "Полужирный (Ctrl+B)", true);
    btItalic_ = AddButton("btItalic", QStringLiteral("К"), "Курсив (Ctrl+I)", true);
    btUnderline_ = AddButton("btUnderline", QStringLiteral("Ч"), "Подчеркнутый (Ctrl+U)", true);
    {
        // One font object serves three buttons, so each style is switched off again before the
        // next is set; otherwise the italic button would be bold as well.
        QFont f = font();
        f.setBold(true);
        btBold_->setFont(f);
        f.setBold(false);
        f.setItalic(true);
        btItalic_->setFont(f);
        f.setItalic(false);
        f.setUnderline(true);
        btUnderline_->setFont(f);
    }
    btPinned_ = AddButton("btPinned", QStringLiteral("⊤"),
                          "Закрепить / открепить окно поверх остальных окон", true);
    imTransparency_ = new QLabel(toolBar_);
    imTransparency_->setObjectName(QStringLiteral("imTransparency"));
    // Without the picture a character takes its place, so the label is not left blank.
    if (const TNamedPicture* p = FindPicture("PM_TRANS_LESS"))
        imTransparency_->setPixmap(QPixmap::fromImage(p->Picture.Image()));
    else
        imTransparency_->setText(QStringLiteral("◐"));
    toolBar_->addWidget(imTransparency_);
    seTransparency_ = new TSpinEdit(toolBar_);
    seTransparency_->setObjectName(QStringLiteral("seTransparency"));
    seTransparency_->SetRange(0, kRemarkMaxTransparency);
    seTransparency_->SetInteger(true);
    seTransparency_->SetValue(0);
    seTransparency_->setToolTip(Q(kTransparencyHint));
    seTransparency_->setMinimumWidth(40);
    toolBar_->addWidget(seTransparency_);
    ApplyTexts();

    connect(btNew_, &QAction::triggered, this, [this] { PressNew(); });
    connect(btOpen_, &QAction::triggered, this, [this] { PressOpen(); });
    connect(btSave_, &QAction::triggered, this, [this] { PressSave(); });
    // The editing commands go straight to the editor; UpdateActions keeps their buttons in step
    // with what the editor can do.
    connect(btCut_, &QAction::triggered, rrMain_, &QTextEdit::cut);
    connect(btCopy_, &QAction::triggered, rrMain_, &QTextEdit::copy);
    connect(btPaste_, &QAction::triggered, rrMain_, &QTextEdit::paste);
    connect(btUndo_, &QAction::triggered, rrMain_, &QTextEdit::undo);
    connect(btRedo_, &QAction::triggered, rrMain_, &QTextEdit::redo);
    // The triggered signal comes from a click or trigger(), not from setChecked(). SyncToolbar can
    // therefore set these buttons without changing the text, and HandleKey has to call
    // ApplyAttributes itself.
    for (QAction* style : {btBold_, btItalic_, btUnderline_})
        connect(style, &QAction::triggered, this, [this] { ApplyAttributes(); });
    // Unlike triggered, toggled also fires when code changes the button, so the window flag
    // follows in both cases.
    connect(btPinned_, &QAction::toggled, this, [this] { ApplyPinned(); });
    // The activated signal is sent for a user's choice, not for setEditText(), so filling the
    // boxes from code does not apply them.
    connect(cbFontName_, &QComboBox::activated, this, [this] { ApplyAttributes(); });
    connect(cbFontSize_, &QComboBox::activated, this, [this] { ApplyAttributes(); });
    connect(ceFontColor_, &TColorEdit::Changed, this, [this] { ApplyAttributes(); });
    connect(seTransparency_, &TSpinEdit::ValueChanged, this, [this] { ApplyTransparency(); });
    connect(rrMain_, &QTextEdit::selectionChanged, this, [this] { SyncToolbar(); });
    connect(rrMain_, &QTextEdit::cursorPositionChanged, this, [this] { SyncToolbar(); });
    connect(rrMain_, &QTextEdit::copyAvailable, this, [this] { UpdateActions(); });
    connect(rrMain_, &QTextEdit::undoAvailable, this, [this] { UpdateActions(); });
    connect(rrMain_, &QTextEdit::redoAvailable, this, [this] { UpdateActions(); });
    // What can be pasted depends on the clipboard, which other programs change too.
    if (QClipboard* clip = QGuiApplication::clipboard())
        connect(clip, &QClipboard::dataChanged, this, [this] { UpdateActions(); });

    // Keys are seen by the window first, whichever control has the focus.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // None of the connected signals has reported the starting state yet, so it is fetched once
    // here.
    SyncToolbar();
    UpdateActions();
}

TfmRemark::~TfmRemark() = default;

// The toolbar owns the action. The object name is the key by which Button finds it.
QAction* TfmRemark::AddButton(const char* name, const QString& text, const char* hint,
                              bool toggle) {
    auto* a = toolBar_->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(QString::fromUtf8(hint));
    a->setCheckable(toggle);
    return a;
}

// Separators and embedded controls are actions of the toolbar too, but get no name here, so a
// search for a non-empty name passes them by. An unknown name gives null.
QAction* TfmRemark::Button(std::string_view name) const {
    for (QAction* a : toolBar_->actions())
        if (a->objectName() == Q(name)) return a;
    return nullptr;
}

void TfmRemark::ApplyTexts() {
    // The picture beside the spin edit explains it.
    imTransparency_->setToolTip(seTransparency_->toolTip());
}

// ---- What the data files read and write ----

std::string TfmRemark::RichText() const {
    // The data files need the formatted text whatever the editor's flag says, so the flag is
    // cleared for the call and then put back as it was.
    const bool plain = rrMain_->PlainText;
    rrMain_->PlainText = false;
    std::string rtf = rrMain_->SaveToStream();
    rrMain_->PlainText = plain;
    return rtf;
}

bool TfmRemark::SetRichText(std::string_view rtf) {
    return rrMain_->LoadFromStream(rtf);
}
bool TfmRemark::Modified() const {
    return rrMain_->Modified();
}
void TfmRemark::SetModified(bool value) {
    rrMain_->SetModified(value);
}

TRemarkBounds TfmRemark::Bounds() const {
    // This is the rectangle without the window frame, the same one setGeometry() takes. Saving and
    // restoring therefore does not shift the window by the width of its frame.
    const QRect g = geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

void TfmRemark::SetBounds(const TRemarkBounds& b) {
    setGeometry(b.Left, b.Top, b.Width, b.Height);
}

std::string TfmRemark::FontNameText() const {
    return S(cbFontName_->currentText());
}
// Changes the toolbar text only; the editor takes it over at the next ApplyAttributes.
void TfmRemark::SetFontNameText(const std::string& text) {
    cbFontName_->setEditText(Q(text));
}
std::string TfmRemark::FontSizeText() const {
    return S(cbFontSize_->currentText());
}
void TfmRemark::SetFontSizeText(const std::string& text) {
    // Cut to the two characters the field allows: "120" becomes "12".
    cbFontSize_->setEditText(Q(text).left(2));
}
TColor TfmRemark::FontColor() const {
    return ceFontColor_->SelectedColor();
}
void TfmRemark::SetFontColor(TColor color) {
    ceFontColor_->SetSelectedColor(color);
}
bool TfmRemark::BoldDown() const {
    return btBold_->isChecked();
}
bool TfmRemark::ItalicDown() const {
    return btItalic_->isChecked();
}
bool TfmRemark::UnderlineDown() const {
    return btUnderline_->isChecked();
}
bool TfmRemark::PinnedDown() const {
    return btPinned_->isChecked();
}

// Sets how the buttons look without touching the text, since setChecked() does not send triggered.
void TfmRemark::SetStyleDown(bool bold, bool italic, bool underline) {
    btBold_->setChecked(bold);
    btItalic_->setChecked(italic);
    btUnderline_->setChecked(underline);
}

void TfmRemark::SetPinnedDown(bool down) {
    btPinned_->setChecked(down);
    // When the button changes, its toggled signal has already done this and the call finds nothing
    // left to do. It matters when the button was already in the wanted state but the window flag
    // was not.
    ApplyPinned();
}

int TfmRemark::Transparency() const {
    const double v = seTransparency_->Value();
    // Only a NaN differs from itself, so a field without a number counts as 0. A fraction is cut
    // off: 12.9 gives 12.
    return v == v ? static_cast<int>(v) : 0;
}

void TfmRemark::SetTransparency(int percent) {
    seTransparency_->SetValue(percent);
    // Sets the opacity directly, without relying on the edit to report a value set by code.
    ApplyTransparency();
}

// ---- Commands ----

void TfmRemark::PressNew() {
    // The command can also come from outside the toolbar, as PressSave does through the SaveNotes
    // hook, so the button's state is checked again here.
    if (!btNew_->isEnabled()) return;
    rrMain_->clear();
    rrMain_->setFocus();
}

bool TfmRemark::PressOpen() {
    if (!btOpen_->isEnabled()) return false;
    std::string path;
    // A ChooseOpenFile function, when set, replaces the dialog. In both cases an empty path means
    // that nothing was chosen.
    if (ChooseOpenFile) {
        path = ChooseOpenFile(OpenDir);
    } else {
        path = S(QFileDialog::getOpenFileName(
            this, {}, Q(OpenDir), QStringLiteral("Текстовые файлы (*.rtf; *.txt) (*.rtf *.txt)")));
    }
    if (path.empty()) return false;
    OpenDir = FolderOf(path);
    // The name is kept without its last suffix as the suggestion for the next save: "notes.v2.rtf"
    // gives "notes.v2". Folder and name are remembered even if opening then fails.
    SaveName = S(QFileInfo(Q(path)).completeBaseName());
    return OpenFile(path);
}

bool TfmRemark::OpenFile(const std::string& path) {
    std::string data;
    // Notes files are small; a huge one is refused rather than read into the editor.
    if (!ReadWholeFile(path, data, std::size_t{64} << 20)) {
        Fail("Не удалось открыть файл " + path);
        return false;
    }
    if (IsTxt(path)) {
        // The window's font whole: name, size, black, no styles.
        TTextAttributes def;
        def.Name = S(font().family());
        // A font whose size was set in pixels reports -1 points; the size TTextAttributes starts
        // with is then kept.
        if (font().pointSize() > 0) def.Size = font().pointSize();
        def.Color = clBlack;
        def.Bold = font().bold();
        def.Italic = font().italic();
        def.Underline = font().underline();
        // Plain text brings no formatting of its own, so the defaults have to be in place before
        // the text is loaded.
        rrMain_->SetDefAttributes(def);
    }
    // A damaged file still shows what could be read of it.
    if (!rrMain_->LoadFromStream(data)) LogWarning("remark", "damaged notes file " + path);
    // False is returned only when the file could not be read; damaged content is logged and still
    // counts as opened.
    return true;
}

// True means the file was written. A cancelled choice and a failed write both give false, which
// the SaveNotes hook passes on to the main form.
bool TfmRemark::PressSave() {
    if (!btSave_->isEnabled()) return false;
    std::string path;
    if (ChooseSaveFile) {
        path = ChooseSaveFile(SaveDir, SaveName);
    } else {
        QFileDialog dialog(this, {}, Q(SaveDir));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without a suffix gets this one.
        dialog.setDefaultSuffix(QStringLiteral("rtf"));
        dialog.setNameFilters({QStringLiteral("Расширенные текстовые файлы (*.rtf)"),
                               QStringLiteral("Текстовые файлы (*.txt)")});
        dialog.selectNameFilter(dialog.nameFilters().front());
        dialog.selectFile(Q(SaveName));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = S(dialog.selectedFiles().front());
    }
    if (path.empty()) return false;
    SaveDir = FolderOf(path);
    return SaveFile(path);
}

bool TfmRemark::SaveFile(const std::string& path) {
    // The suffix of the final path picks the format, not the filter chosen in the dialog: .txt is
    // written as plain text, anything else as rich text.
    rrMain_->PlainText = IsTxt(path);
    const bool ok = rrMain_->SaveToFile(path);
    // Cleared before the result is looked at, so a failed save does not leave the editor in
    // plain-text mode.
    rrMain_->PlainText = false;
    if (!ok) {
        Fail("Не удалось сохранить файл " + path);
        return false;
    }
    // Only a successful save clears the mark, so after a failure the notes still count as
    // modified.
    rrMain_->SetModified(false);
    return true;
}

// The log entry is written in either case; the message goes to ShowError when it is set, else to a
// modal box.
void TfmRemark::Fail(const std::string& text) {
    LogError("remark", text);
    if (ShowError)
        ShowError(text);
    else
        QMessageBox::critical(this, windowTitle(), Q(text));
}

// Builds the new attributes from the old ones and the toolbar, and writes them back only if
// something differs. With a selection they apply to the selected text, without one to the editor's
// defaults.
void TfmRemark::ApplyAttributes() {
    // SyncToolbar is filling the controls at this moment; half-filled values must not reach the
    // text.
    if (syncing_) return;
    const bool selection = rrMain_->textCursor().hasSelection();
    const TTextAttributes old = selection ? rrMain_->SelAttributes() : rrMain_->DefAttributes();
    TTextAttributes a = old;
    const std::string name = FontNameText();
    // An emptied name field keeps the old font name.
    if (!name.empty()) a.Name = name;
    a.Size = RemarkFontSize(FontSizeText(), old.Size);
    a.Color = FontColor();
    a.Bold = BoldDown();
    a.Italic = ItalicDown();
    a.Underline = UnderlineDown();
    // Pressing Enter in the font box with nothing altered leaves the attributes untouched.
    if (!(a == old)) {
        if (selection)
            rrMain_->SetSelAttributes(a);
        else
            rrMain_->SetDefAttributes(a);
    }
    // The focus goes back to the editor even when nothing changed, so the user can type on after
    // using the toolbar.
    rrMain_->setFocus();
}

// Copies the attributes at the cursor or selection into the controls. The flag stays up for the
// whole copy, because a control that reports its new value would otherwise call ApplyAttributes
// while the others still show the old text's values.
void TfmRemark::SyncToolbar() {
    syncing_ = true;
    const TTextAttributes a = rrMain_->SelAttributes();
    cbFontName_->setEditText(Q(a.Name));
    cbFontSize_->setEditText(QString::number(a.Size));
    ceFontColor_->SetSelectedColor(a.Color);
    SetStyleDown(a.Bold, a.Italic, a.Underline);
    syncing_ = false;
}

void TfmRemark::UpdateActions() {
    const bool selected = rrMain_->textCursor().hasSelection();
    btCut_->setEnabled(selected);
    btCopy_->setEnabled(selected);
    btPaste_->setEnabled(rrMain_->canPaste());
    btUndo_->setEnabled(rrMain_->document()->isUndoAvailable());
    btRedo_->setEnabled(rrMain_->document()->isRedoAvailable());
}

// Asks the window itself, whereas PinnedDown asks the button; ApplyPinned brings the two together.
bool TfmRemark::Pinned() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TfmRemark::ApplyPinned() {
    const bool down = btPinned_->isChecked();
    // Leaving early spares the window a needless hide and show, and makes repeated calls harmless.
    if (Pinned() == down) return;
    // Visibility and position are read before the flag changes, since afterwards isVisible() would
    // be false.
    const bool visible = isVisible();
    const QRect g = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, down);
    // Changing the flag hides the window: show it again where it stood, not activated.
    if (visible) {
        setGeometry(g);
        show();
    }
}

void TfmRemark::ApplyTransparency() {
    const double v = seTransparency_->Value();
    alpha_ = RemarkAlpha(v == v ? static_cast<int>(v) : 0);
    // Qt takes the opacity as 0.0 to 1.0: an alpha of 255 is fully opaque, 128 about half.
    setWindowOpacity(alpha_ / 255.0);
}

// Returns true when the key belongs to the window, even if its button is disabled and nothing
// happens; the focused control then does not see it.
bool TfmRemark::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    // Other modifier bits, such as the keypad's, are dropped so that the exact comparisons below
    // hold.
    const Qt::KeyboardModifiers mods =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const auto toggle = [this](QAction* a) {
        if (!a->isEnabled()) return;
        // Changing the check mark does not send triggered, hence the explicit ApplyAttributes
        // after it.
        a->setChecked(!a->isChecked());
        ApplyAttributes();
    };
    const auto press = [](QAction* a) {
        if (a->isEnabled()) a->trigger();
    };
    // The match is exact, so Ctrl+Shift+B does not switch bold. Ctrl+X, C, V and Z are not listed
    // and stay with the focused control.
    if (mods == Qt::ControlModifier) {
        switch (key) {
            case Qt::Key_B:
                toggle(btBold_);
                return true;
            case Qt::Key_I:
                toggle(btItalic_);
                return true;
            case Qt::Key_U:
                toggle(btUnderline_);
                return true;
            case Qt::Key_Y:
                press(btRedo_);
                return true;
            default:
                break;
        }
    }
    if (mods == (Qt::ShiftModifier | Qt::ControlModifier) && key == Qt::Key_Z) {
        press(btRedo_);
        return true;
    }
    // Modifiers are not looked at here: Shift+F3 opens a file just as F3 does.
    switch (key) {
        case Qt::Key_F2:
            press(btNew_);
            return true;
        case Qt::Key_F3:
            press(btOpen_);
            return true;
        case Qt::Key_F4:
            press(btSave_);
            return true;
        default:
            return false;
    }
}

// Receives the keys of all child controls. Qt sends ShortcutOverride before the key press itself;
// the first is only claimed, the second is acted on. Returning true ends the event here, anything
// else goes on to its control.
bool TfmRemark::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool ctrlTab = k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ControlModifier);
        if (event->type() == QEvent::ShortcutOverride) {
            // Claimed here so that no shortcut elsewhere takes them.
            if (ctrlTab) event->accept();
            return false;
        }
        // Ctrl+Tab is swallowed in the editor, whether it arrives at the editor or at its
        // viewport. In the other controls it passes through, as HandleKey does not know it.
        if (ctrlTab && watched == rrMain_->viewport()) return true;
        if (ctrlTab && watched == rrMain_) return true;
        // An editable combo box has an inner line edit, and the key may be seen at either of them.
        const bool inSizeOrName = watched == cbFontSize_ || watched == cbFontSize_->lineEdit() ||
                                  watched == cbFontName_ || watched == cbFontName_->lineEdit();
        // Enter applies a typed name or size, such as 13, which is not in the list. It is consumed
        // so that the combo box does not handle it too.
        if (inSizeOrName && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            ApplyAttributes();
            return true;
        }
        if (HandleKey(k->key(), k->modifiers())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfmRemark::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; only a show made by the program is reported.
    if (OnShown && !event->spontaneous()) OnShown();
}

TRemarkSettings TfmRemark::CurrentSettings() const {
    TRemarkSettings s;
    s.SaveDir = SaveDir;
    s.OpenDir = OpenDir;
    s.ImgDir = ImgDir;
    s.Bounds = Bounds();
    s.FontName = FontNameText();
    s.FontSize = FontSizeText();
    s.FontColor = FontColor();
    s.Bold = BoldDown();
    s.Italic = ItalicDown();
    s.Underline = UnderlineDown();
    s.Pinned = PinnedDown();
    s.Transparency = Transparency();
    return s;
}

// With keepFont set, the font controls and the text attributes stay as they are, while folders,
// bounds, pinning and transparency are still applied.
void TfmRemark::ApplySettings(const TRemarkSettings& s, bool keepFont) {
    SaveDir = s.SaveDir;
    OpenDir = s.OpenDir;
    ImgDir = s.ImgDir;
    SetBounds(s.Bounds);
    if (!keepFont) {
        SetFontNameText(s.FontName);
        SetFontSizeText(s.FontSize);
        SetFontColor(s.FontColor);
        SetStyleDown(s.Bold, s.Italic, s.Underline);
        // The setters for name, size and style fill only the toolbar; this call carries them to
        // the editor in one step.
        ApplyAttributes();
    }
    // Comes after the bounds, because pinning a visible window shows it again at the geometry it
    // has by then.
    SetPinnedDown(s.Pinned);
    SetTransparency(s.Transparency);
}

// ---- The unit ----

TRemarkUnit::TRemarkUnit(const TMainConfig& config, const TMainOptions& options)
    : TWindowUnit(config, {}), options_(options) {}

TRemarkUnit::~TRemarkUnit() = default;

// Creates the form once; later calls keep the existing one. The result is true either way.
bool TRemarkUnit::CreateRemarkForm() {
    if (form_) return true;
    // The form has no parent widget, so the unit is its only owner.
    form_ = std::make_unique<TfmRemark>();
    form_->OnShown = [this] {
        // Pinning while the settings load shows the window again: no second load then.
        if (inShown_) return;
        inShown_ = true;
        Shown();
        inShown_ = false;
    };
    return true;
}

void TRemarkUnit::ShowForm() {
    if (!CreateRemarkForm()) return;
    form_->show();
    form_->raise();
    // The window is set to show without taking the focus, so opening it on request has to activate
    // it explicitly.
    form_->activateWindow();
}

// The form must exist. Reading starts from the form's present settings, which ReadRemarkSettings
// then updates in place.
void TRemarkUnit::ReadSettings(const IniFile& ini) {
    TRemarkSettings s = form_->CurrentSettings();
    ReadRemarkSettings(ini, Config().ProgramFolder, s);
    // A default QSize is invalid, so a missing ScreenSize function and one that returns no usable
    // size both lead to the primary screen.
    QSize screen = ScreenSize ? ScreenSize() : QSize();
    if (!screen.isValid()) {
        if (QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->size();
    }
    // Fitted before the form takes them, so the window does not first appear at the raw stored
    // place.
    s.Bounds = FitRemarkBounds(s.Bounds, screen.width(), screen.height());
    // While RemarkFilling is set, the stored font settings are not applied.
    form_->ApplySettings(s, RemarkFilling);
    ApplyHint();
}

void TRemarkUnit::WriteSettings(IniFile& ini) {
    // The form must exist here too, as its present state is what gets written.
    WriteRemarkSettings(ini, form_->CurrentSettings());
}

void TRemarkUnit::ApplyHint() {
    if (form_) ApplyShowHint(*form_, options_.ShowHint);
}

void TRemarkUnit::ApplyTexts() {
    if (form_) form_->ApplyTexts();
}

// The hooks keep a reference to the unit, so it must outlive their use.
void ConnectRemarkHooks(TRemarkUnit& unit, TMainFormHooks& hooks) {
    hooks.ShowNotes = [&unit] { unit.ShowForm(); };
    // Without a form the notes count as unmodified, and saving reports false; neither question
    // creates the window.
    hooks.NotesModified = [&unit] { return unit.Form() != nullptr && unit.Form()->Modified(); };
    hooks.SaveNotes = [&unit] { return unit.Form() != nullptr && unit.Form()->PressSave(); };
}

}  // namespace vx
