// Texts every analysis shares.
#pragma once

namespace vx {

// The start of every analysis' abort line.
inline constexpr const char* kAnalysisAborted = "Аварийное завершение процесса анализа. ";
// The support sentence that ends the abort line of an exception or a failed unpacking.
inline constexpr const char* kSupportSentence =
    "Пожалуйста, отправьте текущий файл данных разработчикам на support@vextor4.example.";

}  // namespace vx
