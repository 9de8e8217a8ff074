#ifndef TEVO_FUZZ_FUZZ_CHECK_H_
#define TEVO_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <string>
#include <string_view>

// A broken promise stops the run with a trap, which libFuzzer records as a
// crash together with the input; the line names the promise. assert() is
// not used because release-type builds compile it out.
#define FUZZ_CHECK(condition)                                               \
  do {                                                                      \
    if (!(condition)) {                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                   #condition);                                             \
      __builtin_trap();                                                     \
    }                                                                       \
  } while (false)

// For a path that the code under test must never take.
#define FUZZ_FAIL(what)                                            \
  do {                                                             \
    std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, what); \
    __builtin_trap();                                              \
  } while (false)

namespace tevo::fuzz {

// Code units as "\uXXXX" escapes, so that a failing value can be shown on a
// terminal whatever it holds.
inline std::string Escaped(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != u'\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}

}  // namespace tevo::fuzz

#endif  // TEVO_FUZZ_FUZZ_CHECK_H_
