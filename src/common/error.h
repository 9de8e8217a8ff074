#ifndef TEVO_COMMON_ERROR_H_
#define TEVO_COMMON_ERROR_H_

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace tevo {

// The classes of error that an error line can name, each with its name in
// ErrorClassName.
enum class ErrorClass {
  kEFOpenError,
  kEFCreateError,
  kEWriteError,
  kEInOutError,
  kEStringListError,
  kEConvertError,
  kEIniFileException,
  // Ours: another run in the same setup held on past the wait.
  kELockTimeout,
  // Ours: a text longer than a list can address.
  kELineTooLong,
  // Ours: the folder of the running executable, where tevo.ini is, cannot
  // be found.
  kEExeFolderError,
  // Ours: a failure that is none of the others (a library's exception).
  kEUnexpectedError,
  // Ours: a setup that no run may take measurements with (an installed
  // tevo without -c, a named file that is no settings file, targets that
  // name one file).
  kESetupError,
};

// The name with which an error line starts, such as "EFOpenError".
std::string_view ErrorClassName(ErrorClass error_class);

// The one failure type of a run. It unwinds to the entry, which prints
// "<class name>: <message>" as the run's error line; nothing else catches it.
class Error : public std::exception {
 public:
  Error(ErrorClass error_class, std::u16string message);
  // With the cause that the message, fixed by the rules of the error line,
  // leaves out (the file and the system's reason of a failed write): said
  // on standard error beside the error line.
  Error(ErrorClass error_class, std::u16string message, std::u16string cause);

  ErrorClass error_class() const { return error_class_; }
  std::string_view class_name() const { return ErrorClassName(error_class_); }
  const std::u16string& message() const { return message_; }
  // Empty when the message says all.
  const std::u16string& cause() const { return cause_; }

  // The text of the error line, without its line break.
  std::u16string LineText() const;

  // The error line in UTF-8, for what reports an exception as std::exception.
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  ErrorClass error_class_;
  std::u16string message_;
  std::u16string cause_;
  std::string what_;
};

}  // namespace tevo

#endif  // TEVO_COMMON_ERROR_H_
