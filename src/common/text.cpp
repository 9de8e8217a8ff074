#include "common/text.h"

#include <algorithm>

namespace tevo {

std::u16string Ascii(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

std::u16string DecimalText(int64_t value) {
  return Ascii(std::to_string(value));
}

namespace {

// Where `pattern` next occurs in `text` from `start`, or npos. A plain loop:
// the library's search for char16_t is several times slower on the short
// texts and patterns that this program replaces in.
size_t FindPattern(std::u16string_view text, std::u16string_view pattern,
                   size_t start) {
  if (pattern.size() > text.size()) return text.npos;
  const char16_t first = pattern[0];
  const size_t last = text.size() - pattern.size();
  for (size_t i = start; i <= last; ++i) {
    if (text[i] != first) continue;
    size_t j = 1;
    while (j < pattern.size() && text[i + j] == pattern[j]) ++j;
    if (j == pattern.size()) return i;
  }
  return text.npos;
}

}  // namespace

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view pattern,
                          std::u16string_view replacement) {
  size_t hit = FindPattern(text, pattern, 0);
  if (hit == text.npos) return std::u16string(text);
  std::u16string result;
  result.reserve(text.size() + replacement.size());
  size_t start = 0;
  for (; hit != text.npos;
       start = hit + pattern.size(), hit = FindPattern(text, pattern, start)) {
    result.append(text.substr(start, hit - start));
    result.append(replacement);
  }
  result.append(text.substr(start));
  return result;
}

namespace {

// Writes the UTF-8 bytes of `c` at `out`; returns how many.
size_t PutUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

void AppendUtf16(char32_t c, std::u16string* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  }
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  // One byte per code unit is exact for ASCII; every other code unit needs
  // at most three (a surrogate pair four for its two units).
  std::string out(text.size(), '\0');
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Blocks of ASCII are narrowed in loops that the compiler vectorises.
    constexpr size_t kBlock = 16;
    while (i + kBlock <= text.size()) {
      char16_t any = 0;
      for (size_t j = 0; j < kBlock; ++j) any |= text[i + j];
      if (any >= 0x80) break;
      for (size_t j = 0; j < kBlock; ++j) {
        out[n + j] = static_cast<char>(text[i + j]);
      }
      i += kBlock;
      n += kBlock;
    }
    if (i == text.size()) break;
    char32_t c = text[i];
    if (c < 0x80) {
      out[n++] = static_cast<char>(c);
      continue;
    }
    if (out.size() < n + 3 + (text.size() - i - 1)) {
      out.resize(std::max(out.size() * 2, n + 3 + (text.size() - i - 1)));
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    n += PutUtf8(c, out.data() + n);
  }
  out.resize(n);
  return out;
}

std::u16string FromUtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    // Length of the sequence and the bounds of its second byte, as in the
    // Unicode Standard's table of well-formed UTF-8 byte sequences.
    int length = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t c = 0;
    if (b0 < 0x80) {
      length = 1, c = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2, c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3, c = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4, c = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    if (length == 0) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    int taken = 1;
    for (; taken < length && i + taken < bytes.size(); ++taken) {
      const auto b = static_cast<unsigned char>(bytes[i + taken]);
      if (b < (taken == 1 ? lo : 0x80) || b > (taken == 1 ? hi : 0xBF)) break;
      c = (c << 6) | (b & 0x3F);
    }
    if (taken < length) {
      out.push_back(u'\uFFFD');
      i += taken;
      continue;
    }
    AppendUtf16(c, &out);
    i += length;
  }
  return out;
}

}  // namespace tevo
