#include "platform/posix_encoding.h"

#include <iconv.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/text.h"

namespace tevo::posix {
namespace {

// UTF-32 in the machine's byte order, so that iconv reads and writes
// char32_t arrays directly (and writes no byte-order mark).
constexpr const char* kUtf32 =
    std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// The code points of UTF-16 text; a lone surrogate becomes U+FFFD.
std::u32string CodePoints(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) out.push_back(NextCodePoint(text, &i));
  return out;
}

// A code point that UTF-16 cannot carry becomes U+FFFD.
void AppendCodePoint(char32_t c, std::u16string* out) {
  if (c >= 0x110000 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  AppendUtf16(c, out);
}

// Runs one iconv call over [*in, *in + *in_left), appending all its output
// to `out` (growing the buffer as needed). Returns 0, or the errno of the
// stop (EILSEQ, EINVAL) with *in at the place where it stopped.
int Convert(iconv_t cd, char** in, size_t* in_left, std::string* out) {
  char buffer[256];
  for (;;) {
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    const size_t result = iconv(cd, in, in_left, &out_ptr, &out_left);
    const int error = result == static_cast<size_t>(-1) ? errno : 0;
    out->append(buffer, static_cast<size_t>(out_ptr - buffer));
    if (error == E2BIG) continue;
    return error;
  }
}

// Brings a stateful encoding back to its initial shift state.
void Reset(iconv_t cd, std::string* out) {
  char buffer[64];
  char* out_ptr = buffer;
  size_t out_left = sizeof buffer;
  iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
  out->append(buffer, static_cast<size_t>(out_ptr - buffer));
}

}  // namespace

bool IsUtf8Codeset(std::string_view codeset) {
  // Asked on every text converted: compared in place, without a copy.
  constexpr std::string_view kName = "utf8";
  size_t matched = 0;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    if (matched == kName.size() ||
        std::tolower(static_cast<unsigned char>(c)) != kName[matched]) {
      return false;
    }
    ++matched;
  }
  return matched == kName.size();
}

std::string EncodeText(std::u16string_view text, const std::string& codeset) {
  if (IsUtf8Codeset(codeset)) return ToUtf8(text);
  std::u32string code_points = CodePoints(text);
  std::string out;
  Iconv cd(codeset.c_str(), kUtf32);
  if (!cd.ok()) {
    for (char32_t c : code_points)
      out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
  }
  char* in = reinterpret_cast<char*>(code_points.data());
  size_t in_left = code_points.size() * sizeof(char32_t);
  while (in_left > 0) {
    const int error = Convert(cd.get(), &in, &in_left, &out);
    if (error == 0) break;
    // The character at `in` cannot be held (or iconv failed otherwise):
    // "?" instead, converted too so that a shift state is respected.
    in += sizeof(char32_t);
    in_left -= sizeof(char32_t);
    char32_t question = U'?';
    char* q = reinterpret_cast<char*>(&question);
    size_t q_left = sizeof question;
    if (Convert(cd.get(), &q, &q_left, &out) != 0) out.push_back('?');
  }
  Reset(cd.get(), &out);
  return out;
}

std::u16string DecodeText(std::string_view bytes, const std::string& codeset) {
  if (IsUtf8Codeset(codeset)) return FromUtf8(bytes);
  std::u16string out;
  out.reserve(bytes.size());
  Iconv cd(kUtf32, codeset.c_str());
  if (!cd.ok()) {
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      out.push_back(b < 0x80 ? static_cast<char16_t>(b) : u'\uFFFD');
    }
    return out;
  }
  std::string input(bytes);
  char* in = input.data();
  size_t in_left = input.size();
  std::string utf32;
  auto flush = [&] {
    for (size_t k = 0; k + sizeof(char32_t) <= utf32.size();
         k += sizeof(char32_t)) {
      char32_t c;
      std::memcpy(&c, utf32.data() + k, sizeof c);
      AppendCodePoint(c, &out);
    }
    utf32.clear();
  };
  while (in_left > 0) {
    const int error = Convert(cd.get(), &in, &in_left, &utf32);
    flush();
    if (error == 0) break;
    out.push_back(u'\uFFFD');
    if (error == EINVAL) break;  // an incomplete sequence at the end
    ++in;
    --in_left;
  }
  return out;
}

void PosixTextEncoding::AppendNarrow(std::u16string_view text,
                                     std::string* out) {
  if (utf8_) {
    AppendUtf8(text, out);
  } else {
    out->append(EncodeText(text, codeset_));
  }
}

}  // namespace tevo::posix
