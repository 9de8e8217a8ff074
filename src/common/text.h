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

// The UTF-8 byte-order mark, which files of UTF-8 text may start with.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Whether `bytes` is well-formed UTF-8 as the Unicode Standard defines it.
bool IsWellFormedUtf8(std::string_view bytes);

// The code point at `*i`, moving `*i` past it: a surrogate pair is one code
// point, a lone surrogate becomes U+FFFD.
char32_t NextCodePoint(std::u16string_view text, size_t* i);

// Appends `c` as one code unit or a surrogate pair.
void AppendUtf16(char32_t c, std::u16string* out);

}  // namespace tevo

#endif  // TEVO_COMMON_TEXT_H_
