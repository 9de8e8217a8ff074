/*
 * Converts text between UTF-16 and UTF-8, checks UTF-8, and folds dots in paths. Both directions
 * treat runs of ASCII apart and go through code points for the rest: NextCodePoint feeds PutUtf8
 * on the way out, and Utf8SequenceLength guards the decoding that ends in AppendUtf16 on the way
 * in. FromUtf8 and IsWellFormedUtf8 share that one length check, so they agree on what is well
 * formed. Nothing is kept between calls.
 */
#include "common/text.h"

#include <algorithm>
#include <vector>

#include "common/fast_bytes.h"

namespace tevo {

std::u16string Ascii(std::string_view ascii) {
  // The input must be ASCII: where char is signed, a byte of 0x80 or above would widen to a code
  // unit like 0xFFE9.
  return std::u16string(ascii.begin(), ascii.end());
}

std::u16string DecimalText(int64_t value) {
  return Ascii(std::to_string(value));
}

namespace {

// Writes the UTF-8 bytes of `c` at `out`; returns how many.
size_t PutUtf8(char32_t c, char* out) {
  // Needs room for up to four bytes at `out`, and a code point that is no surrogate. U+20AC takes
  // three bytes: E2, 82, AC.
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

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  AppendUtf8(text, &out);
  return out;
}

void AppendUtf8(std::u16string_view text, std::string* out) {
  const size_t start = out->size();
  // Text is nearly always ASCII, a byte a code unit: tested and narrowed in
  // two loops that the compiler vectorises.
  char16_t any = 0;
  // The OR of all units stays below 0x80 exactly when each of them does, and empty text passes
  // too.
  for (const char16_t c : text) any |= c;
  if (any < 0x80) {
    out->resize(start + text.size());
    char* const p = out->data() + start;
    for (size_t i = 0; i < text.size(); ++i) p[i] = static_cast<char>(text[i]);
    return;
  }
  // Every other code unit needs at most three bytes (a surrogate pair four
  // for its two units).
  out->resize(start + 3 * text.size());
  // `n` is where the next byte goes; it starts after what `*out` already held, and the last resize
  // cuts off the unused room.
  size_t n = start;
  for (size_t i = 0; i < text.size();) {
    n += PutUtf8(NextCodePoint(text, &i), out->data() + n);
  }
  out->resize(n);
}

void AppendUtf16(char32_t c, std::u16string* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    // The 20 bits left are split in two halves: U+1F600 leaves 0xF600, which gives D83D and DE00.
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  }
}

char32_t NextCodePoint(std::u16string_view text, size_t* i) {
  const char32_t c = text[(*i)++];
  // `*i` must be inside the text on entry. It is already past the first unit here, so a high
  // surrogate at the very end reads nothing beyond it.
  if (c >= 0xD800 && c <= 0xDBFF && *i < text.size() && text[*i] >= 0xDC00 &&
      text[*i] <= 0xDFFF) {
    return 0x10000 + ((c - 0xD800) << 10) + (text[(*i)++] - 0xDC00);
  }
  return c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c;
}

size_t Utf8SequenceLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return 0;  // a continuation byte, C0, C1 or F5..FF
  }
  // A sequence cut off by the end of the input counts as none, and the reads below stay in bounds.
  if (bytes.size() < length) return 0;
  const auto second = static_cast<unsigned char>(bytes[1]);
  if (second < second_low || second > second_high) return 0;
  for (size_t i = 2; i < length; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80 || b > 0xBF) return 0;
  }
  return length;
}

std::u16string FromUtf8(std::string_view bytes) {
  std::u16string out;
  // Enough for any input: no sequence yields more code units than it has bytes.
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    // Settings and reports are nearly all ASCII: a run of bytes below 0x80
    // is copied as its own code units, without the sequence rules.
    size_t run_end = i;
    while (run_end < bytes.size() &&
           static_cast<unsigned char>(bytes[run_end]) < 0x80) {
      ++run_end;
    }
    if (run_end > i) {
      const size_t old_size = out.size();
      out.resize(old_size + (run_end - i));
      for (size_t k = i; k < run_end; ++k) {
        out[old_size + (k - i)] = static_cast<char16_t>(bytes[k]);
      }
      i = run_end;
      continue;
    }
    const size_t length = Utf8SequenceLength(bytes.substr(i));
    if (length == 0) {
      out.push_back(u'\uFFFD');
      // Only one byte is skipped, so E2 82 41 gives two U+FFFD and then "A".
      ++i;
      continue;
    }
    // Indexed by sequence length, it keeps the lead byte's payload bits: C3 A9 gives 3, then 3 <<
    // 6 | 0x29, which is U+00E9.
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<unsigned char>(bytes[i]) & kLeadMask[length];
    for (size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    AppendUtf16(c, &out);
    i += length;
  }
  return out;
}

bool IsWellFormedUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    if (left >= 8 && AllAscii8(p)) {
      p += 8;
      left -= 8;
      continue;
    }
    // The length found never exceeds `left`, so the subtraction below cannot wrap.
    const size_t length = Utf8SequenceLength(
        std::string_view(reinterpret_cast<const char*>(p), left));
    if (length == 0) return false;
    p += length;
    left -= length;
  }
  return true;
}

std::u16string FoldDots(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  // The first character is taken to be the root "/" and is skipped unchecked.
  size_t pos = 1;
  while (pos <= path.size()) {
    size_t end = path.find(u'/', pos);
    if (end == path.npos) end = path.size();
    const std::u16string_view part = path.substr(pos, end - pos);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  std::u16string folded;
  for (const auto part : parts) (folded += u'/') += part;
  // A trailing "/" is kept and an empty result becomes the root: "/a/./b/../c/" gives "/a/c/",
  // "/a/.." gives "/".
  if (folded.empty() || path.ends_with(u'/')) folded += u'/';
  return folded;
}

}  // namespace tevo
