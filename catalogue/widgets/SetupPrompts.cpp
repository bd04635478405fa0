/*
 * Turns the editors' requests for answers, messages and file names into Qt dialogs.
 * DefaultSetupPrompts builds the set of functions, and both file functions end in RunFileDialog,
 * which reads its start values from the request and writes the choice back into it. TImportRun
 * holds one conflict resolver for the length of an import, so that state kept in the resolver
 * lasts from one conflict to the next. The setup_text functions put the message texts together.
 */
#include "catalogue/widgets/SetupPrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include "catalogue/widgets/ImportDialog.h"

namespace vx {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// "Text (*.a)|*.a|More (*.b)|*.b" as Qt's ";;" list of the texts.
QStringList QtFilters(const std::string& filter) {
    const QStringList parts = Q(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << parts[i].section('(', 0, 0).trimmed() + " (" + patterns + ")";
    }
    return out;
}

// Changes r only when a file was accepted, so a cancelled request keeps its folder, name and
// filter.
bool RunFileDialog(QWidget* owner, TSetupFileRequest& r, bool save) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtFilters(r.Filter);
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1 and the list from 0; an index out of range leaves the dialog's own
    // choice of filter.
    if (r.FilterIndex >= 1 && r.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[r.FilterIndex - 1]);
    dialog.setDefaultSuffix(Q(r.DefaultExt));
    if (!r.Folder.empty()) dialog.setDirectory(Q(r.Folder));
    if (!r.FileName.empty()) dialog.selectFile(Q(r.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    r.FileName = dialog.selectedFiles().front().toStdString();
    // indexOf gives -1 for a filter not in the list, which is stored as 0 and then ignored by the
    // range check above on the next use.
    r.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    r.Folder = FolderOf(r.FileName);
    return true;
}

}  // namespace

namespace {
class TSkipResolver final : public IImportResolver {
public:
    TImportChoice Resolve(const TImportConflict&) override { return TImportChoice::SkipAll; }
};
}  // namespace

TImportRun::TImportRun(const TSetupPrompts& prompts) {
    // The function may be unset or may return null; both end in the skipping resolver, so
    // Resolver() has an object to refer to.
    if (prompts.NewResolver) own_ = prompts.NewResolver();
    if (!own_) own_ = std::make_unique<TSkipResolver>();
}

TImportRun::~TImportRun() = default;

IImportResolver& TImportRun::Resolver() {
    return *own_;
}

// Keeps the slash: "/data/a.bmp" gives "/data/", and a bare file name gives an empty string.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

TSetupPrompts DefaultSetupPrompts(QWidget* owner) {
    // The functions may outlive the owner. QPointer turns null when the widget is destroyed, so a
    // later dialog opens without a parent instead of using a dangling pointer.
    QPointer<QWidget> o(owner);
    TSetupPrompts p;
    p.Confirm = [o](const std::string& caption, const std::string& text) {
        QMessageBox box(QMessageBox::Warning, Q(caption), Q(text),
                        QMessageBox::Yes | QMessageBox::No, o);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() != QMessageBox::No;
    };
    p.Error = [o](const std::string& caption, const std::string& text) {
        QMessageBox::critical(o, Q(caption), Q(text));
    };
    p.OpenFile = [o](TSetupFileRequest& r) { return RunFileDialog(o, r, false); };
    p.SaveFile = [o](TSetupFileRequest& r) { return RunFileDialog(o, r, true); };
    p.NewResolver = [o]() -> std::unique_ptr<IImportResolver> {
        return std::make_unique<TImportDialogResolver>(o);
    };
    return p;
}

namespace setup_text {

std::string ReadError(const std::string& file) {
    return std::string("Не удалось прочитать данные.") + kBreak +
           "Возможно, выбранный файл поврежден или занят другим приложением." + kBreak + "\"" +
           file + "\"";
}
std::string WriteError(const std::string& file) {
    return std::string("Не удалось сохранить данные.") + kBreak +
           "Возможно, выбранный файл занят другим приложением." + kBreak + "\"" + file + "\"";
}
std::string RestoreQuestion() {
    return std::string("Все внесенные изменения будут потеряны.") + kBreak +
           "Вы действительно хотите восстановить первоначальные данные?";
}
std::string RestoreMissing(const std::string& file) {
    return std::string("Не удалось произвести восстановление.") + kBreak +
           "Не найден файл с первоначальными данными." + kBreak + "\"" + file + "\"";
}
std::string RestoreDamaged(const std::string& file) {
    return std::string("Не удалось произвести восстановление.") + kBreak +
           "Возможно, файл с первоначальными данными поврежден." + kBreak + "\"" + file + "\"";
}

}  // namespace setup_text

}  // namespace vx
