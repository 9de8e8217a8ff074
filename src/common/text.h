#ifndef TEVO_COMMON_TEXT_H_
#define TEVO_COMMON_TEXT_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tevo {

// Text is UTF-16 inside the program; these helpers are for the few places
// that build text from ASCII or need UTF-8 at an edge.

// Widens ASCII text (each byte becomes one code unit).
std::u16string Ascii(std::string_view ascii);

// Decimal text of a signed integer, without leading zeros or "+".
std::u16string DecimalText(int64_t value);

// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
// The same, appended to `*out`.
void AppendUtf8(std::u16string_view text, std::string* out);

// UTF-16 of UTF-8 bytes, lenient: each byte that starts no well-formed
// sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view bytes);

// Number of bytes of the well-formed UTF-8 sequence at the start of `bytes`,
// or 0 when none starts there. The ranges are those of the Unicode
// Standard's table of well-formed byte sequences; the narrowed second-byte
// ranges after E0, ED, F0 and F4 shut out overlong forms, surrogates and
// values above U+10FFFF.
size_t Utf8SequenceLength(std::string_view bytes);

// Folds "." and ".." of an absolute "/"-separated path as text, without
// asking a file system about links; ".." above the root stays at the root.
std::u16string FoldDots(std::u16string_view path);

// Whether `bytes` is well-formed UTF-8 as the Unicode Standard defines it.
bool IsWellFormedUtf8(std::string_view bytes);

// Whether the eight bytes at `p` are all ASCII. Report files are nearly all
// ASCII, so eight bytes are tested at once where they can be.
inline bool AllAscii8(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ull) == 0;
}

// The eight bytes at `p` as a word whose byte k, counted from the least
// significant, is byte k of memory, whatever the machine's byte order: so
// that the lowest marked byte of a test on the word is the first in
// memory.
inline uint64_t LittleEndianWord(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  return word;
}

// Whether every byte of `bytes` is ASCII; a loop that the compiler turns
// into wide tests.
inline bool AllAscii(std::string_view bytes) {
  unsigned char any = 0;
  for (const char byte : bytes) any |= static_cast<unsigned char>(byte);
  return any < 0x80;
}

// The code point at `*i`, moving `*i` past it: a surrogate pair is one code
// point, a lone surrogate becomes U+FFFD.
char32_t NextCodePoint(std::u16string_view text, size_t* i);

// Appends `c` as one code unit or a surrogate pair.
void AppendUtf16(char32_t c, std::u16string* out);

}  // namespace tevo

#endif  // TEVO_COMMON_TEXT_H_
