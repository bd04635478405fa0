// The questions, messages and file dialogs of the catalogue editors, behind functions so
// that tests answer them; and the texts the editors show.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalogue/Merge.h"

class QWidget;

namespace vx {

struct TSetupFileRequest {
    std::string Filter;      // "Text (*.ext)|*.ext|..."
    std::string DefaultExt;  // without the dot
    std::string Folder;      // path of this system; the chosen file's folder afterwards
    std::string FileName;    // initial and chosen file
    int FilterIndex = 1;     // the chosen filter, from 1
};

struct TSetupPrompts {
    // Yes/No with a warning, No the default; true unless the answer is No.
    std::function<bool(const std::string& caption, const std::string& text)> Confirm;
    std::function<void(const std::string& caption, const std::string& text)> Error;
    // False when the user cancels.
    std::function<bool(TSetupFileRequest& request)> OpenFile;
    std::function<bool(TSetupFileRequest& request)> SaveFile;  // asks before overwriting
    // A resolver of the conflicts of one import; none: conflicting entries are skipped.
    std::function<std::unique_ptr<IImportResolver>()> NewResolver;
};

// The resolver one import uses from start to end: the prompts' own, or one that skips.
class TImportRun {
public:
    explicit TImportRun(const TSetupPrompts& prompts);
    ~TImportRun();
    TImportRun(const TImportRun&) = delete;
    TImportRun& operator=(const TImportRun&) = delete;
    IImportResolver& Resolver();

private:
    std::unique_ptr<IImportResolver> own_;
};

// Message boxes, file dialogs and the conflict dialog owned by owner.
TSetupPrompts DefaultSetupPrompts(QWidget* owner);

// The folder part of a path of this system, ending in '/'.
std::string FolderOf(const std::string& path);

namespace setup_text {
inline constexpr const char* kBreak = "\n";
std::string ReadError(const std::string& file);
std::string WriteError(const std::string& file);
std::string RestoreQuestion();
std::string RestoreMissing(const std::string& file);
std::string RestoreDamaged(const std::string& file);
inline constexpr const char* kReadErrorCaption = "Ошибка чтения";
inline constexpr const char* kWriteErrorCaption = "Ошибка записи";
inline constexpr const char* kRestoreCaption = "Подтверждение восстановления";
inline constexpr const char* kRestoreErrorCaption = "Ошибка восстановления";
}  // namespace setup_text

}  // namespace vx
