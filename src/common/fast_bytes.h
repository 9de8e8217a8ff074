#ifndef TEVO_COMMON_FAST_BYTES_H_
#define TEVO_COMMON_FAST_BYTES_H_

// The speed primitives of the scan, the report reader and the output file,
// in one place with their contracts: bytes tested eight at a time, digits
// read several at a time, and short copies made as moves of a fixed size,
// which the compiler does inline. Report files are nearly all ASCII, their
// lines a few dozen bytes, their fields a few: these keep the work per
// report to a few instructions. tests/common/fast_bytes_test.cpp holds each
// to its plain reading.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace tevo {

// --- Byte masks ---------------------------------------------------------

// The eight bytes at `p` as a word whose byte k, counted from the least
// significant, is byte k of memory, whatever the machine's byte order: so
// that the lowest marked byte of a mask is the first in memory.
inline uint64_t LittleEndianWord(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  return word;
}

// Bit 7 of byte k of the result is set exactly where byte k of `word` is
// below `limit` (1 to 128), and every other bit is clear. Exact, unlike the
// usual test for a zero byte, whose borrows can mark the bytes above a hit:
// no sum here carries out of its byte.
inline uint64_t BytesBelow(uint64_t word, unsigned limit) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kLow7 = 0x7F * kOnes;
  return ~(((word & kLow7) + (0x80 - limit) * kOnes) | word) & (0x80 * kOnes);
}

// The same where byte k of `word` equals `c`.
inline uint64_t BytesEqual(uint64_t word, unsigned char c) {
  return BytesBelow(word ^ (c * 0x0101010101010101ull), 1);
}

// Whether the eight bytes at `p` are all ASCII.
inline bool AllAscii8(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ull) == 0;
}

// Whether every byte of `bytes` is ASCII. The forward pass judges whole
// blocks of the report file with it, where one chain of ORs, each waiting
// for the last, sets the pace: 64 bytes a step go into eight words of
// their own, which the compiler keeps in vector registers, so that the
// loads do. The rest, and short lines, in a loop it turns into wide tests.
inline bool AllAscii(std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  uint64_t words[8] = {};
  for (; left >= 64; p += 64, left -= 64) {
    for (size_t k = 0; k < 8; ++k) {
      uint64_t word;
      std::memcpy(&word, p + 8 * k, sizeof word);
      words[k] |= word;
    }
  }
  uint64_t any_word = 0;
  for (const uint64_t word : words) any_word |= word;
  unsigned char any = 0;
  for (size_t i = 0; i < left; ++i) any |= static_cast<unsigned char>(p[i]);
  return (any_word & 0x8080808080808080ull) == 0 && any < 0x80;
}

// --- Digits -------------------------------------------------------------

inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The value of the ASCII digit `c`, or 10 and more for any other code unit
// (a byte counts as unsigned).
template <typename Char>
inline uint32_t DigitValue(Char c) {
  return static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(c)) -
         uint32_t{'0'};
}

// Whether `text` is all ASCII digits, none of them tested apart.
template <typename Char>
inline bool AllDigits(std::basic_string_view<Char> text) {
  bool other = false;
  for (const Char c : text) other |= DigitValue(c) > 9;
  return !other;
}

// "00", "01", ... "99": the two digits of a number below 100 at `2 * n`.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the two digits of `n` (below 100) at `out`.
inline void PutTwoDigits(unsigned n, char* out) {
  std::memcpy(out, &kDigitPairs[2 * n], 2);
}

// --- Short copies -------------------------------------------------------

// Copies the `size` bytes at `from` to `to`, exactly, and returns their
// end: up to 32 bytes as two moves of a fixed size that overlap in the
// middle, any longer as one call.
inline char* CopyShort(char* to, const char* from, size_t size) {
  if (size < 4) {
    if (size > 0) {
      to[0] = from[0];
      to[size / 2] = from[size / 2];
      to[size - 1] = from[size - 1];
    }
  } else if (size <= 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else {
    std::memcpy(to, from, size);
  }
  return to + size;
}

// Copies the `size` bytes at `from` to `to` and returns their end, as one
// move of `kMove` bytes when `size` is at most that: then `kMove` bytes
// are read from `from` and written at `to`, so both must have room for
// them, and the bytes past the end of the copy are left undefined.
template <size_t kMove>
inline char* CopyOverlong(char* to, const char* from, size_t size) {
  if (size <= kMove) {
    std::memcpy(to, from, kMove);
  } else {
    std::memcpy(to, from, size);
  }
  return to + size;
}

}  // namespace tevo

#endif  // TEVO_COMMON_FAST_BYTES_H_
