#ifndef TEVO_COMMON_ERROR_H_
#define TEVO_COMMON_ERROR_H_

#include <exception>
#include <string>

namespace tevo {

// Class names that an error line can show.
inline constexpr char kEFOpenError[] = "EFOpenError";
inline constexpr char kEFCreateError[] = "EFCreateError";
inline constexpr char kEWriteError[] = "EWriteError";
inline constexpr char kEInOutError[] = "EInOutError";
inline constexpr char kEStringListError[] = "EStringListError";
inline constexpr char kEConvertError[] = "EConvertError";
inline constexpr char kEIniFileException[] = "EIniFileException";
// Ours: another run in the same setup held on past the wait.
inline constexpr char kELockTimeout[] = "ELockTimeout";

// The one failure type of a run. It unwinds to the entry, which prints
// "<class name>: <message>" as the run's error line; nothing else catches it.
class Error : public std::exception {
 public:
  Error(std::string class_name, std::u16string message)
      : class_name_(std::move(class_name)), message_(std::move(message)) {}

  const std::string& class_name() const { return class_name_; }
  const std::u16string& message() const { return message_; }

  // The text of the error line, without its line break.
  std::u16string LineText() const;

  const char* what() const noexcept override { return class_name_.c_str(); }

 private:
  std::string class_name_;
  std::u16string message_;
};

}  // namespace tevo

#endif  // TEVO_COMMON_ERROR_H_
