// The speed primitives held to their plain readings, byte by byte.

#include "common/fast_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tevo {
namespace {

// Words whose bytes are the edges of the tests (0, 13, 14, 127, 128, 255
// and the bytes around a sought one) in every place, and random ones.
std::vector<uint64_t> Words() {
  // Each ordered pair is put into neighbouring bytes, since arithmetic on a whole word can carry
  // or borrow from one byte into the next. That gives 14 * 14 * 8 = 1568 words before the random
  // ones.
  const unsigned char kEdges[] = {0,  1,  9,  10,  12,  13,  14,
                                  15, 32, 47, 127, 128, 200, 255};
  std::vector<uint64_t> words;
  for (const unsigned char a : kEdges) {
    for (const unsigned char b : kEdges) {
      for (int at = 0; at < 8; ++at) {
        uint64_t word = 0x2020202020202020ull;  // blanks
        // The byte is cleared before the new value is merged in. With a = 13, b = 128 and at = 2
        // the word becomes 0x20202020800D2020.
        word &= ~(uint64_t{0xFF} << (8 * at));
        word |= uint64_t{a} << (8 * at);
        // The top byte has no neighbour above it, and a shift by 64 bits would be undefined.
        if (at < 7) {
          word &= ~(uint64_t{0xFF} << (8 * (at + 1)));
          word |= uint64_t{b} << (8 * (at + 1));
        }
        words.push_back(word);
      }
    }
  }
  // The fixed seed gives the same words on every run, so a failure can be repeated.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20'000; ++i) words.push_back(random());
  return words;
}

uint64_t PlainMask(uint64_t word, bool (*marked)(unsigned char, unsigned),
                   unsigned argument) {
  // A match sets the top bit of its byte and leaves the other bits zero: a word of blanks with 13
  // in its lowest byte gives 0x80 for "below 14".
  uint64_t mask = 0;
  for (int k = 0; k < 8; ++k) {
    if (marked(static_cast<unsigned char>(word >> (8 * k)), argument)) {
      mask |= uint64_t{0x80} << (8 * k);
    }
  }
  return mask;
}

TEST(FastBytes, MasksMarkExactlyTheBytesThatMatch) {
  const std::vector<uint64_t> words = Words();
  // The limits end at 128; larger ones are not covered here.
  for (const unsigned limit : {1u, 10u, 14u, 48u, 127u, 128u}) {
    for (const uint64_t word : words) {
      ASSERT_EQ(
          PlainMask(
              word, [](unsigned char b, unsigned l) { return b < l; }, limit),
          BytesBelow(word, limit))
          << std::hex << word << " below " << std::dec << limit;
    }
  }
  for (const unsigned c : {0u, 10u, 13u, 32u, 47u, 127u, 128u, 255u}) {
    for (const uint64_t word : words) {
      ASSERT_EQ(
          PlainMask(
              word, [](unsigned char b, unsigned x) { return b == x; }, c),
          BytesEqual(word, static_cast<unsigned char>(c)))
          << std::hex << word << " equal to " << std::dec << c;
    }
  }
}

TEST(FastBytes, WordsAreReadLowestByteFirst) {
  // The last of the eight bytes lands at the top of the word. It is also the only one above 127,
  // so it alone makes AllAscii8 fail.
  const char bytes[] = "\x01\x02\x03\x04\x05\x06\x07\x88";
  EXPECT_EQ(0x8807060504030201ull, LittleEndianWord(bytes));
  const auto* unsigned_bytes = reinterpret_cast<const unsigned char*>(bytes);
  EXPECT_FALSE(AllAscii8(unsigned_bytes));
  EXPECT_TRUE(AllAscii8(unsigned_bytes + 0) ==
              AllAscii(std::string_view(bytes, 8)));
  EXPECT_TRUE(AllAscii("RKSI 022300Z 15007KT CAVOK 00/M02 Q1028 NOSIG"));
  EXPECT_FALSE(AllAscii("RKSI 022300Z \xC2\xB0"));
  EXPECT_TRUE(AllAscii(""));
}

// Long runs are judged 64 bytes a step and the rest byte by byte: a byte
// of each high value at every place, in runs around those steps, is found.
TEST(FastBytes, AnyNonAsciiByteOfALongRunIsFound) {
  // The sizes fall just below, on and just above whole steps; 4099 is 64 steps and 3 bytes over.
  for (const size_t size : {63u, 64u, 65u, 127u, 128u, 200u, 4099u}) {
    std::string run(size, 'A');
    ASSERT_TRUE(AllAscii(run)) << size;
    for (size_t at = 0; at < size; ++at) {
      for (const char high : {'\x80', '\xC2', '\xFF'}) {
        run[at] = high;
        ASSERT_FALSE(AllAscii(run)) << size << " at " << at;
      }
      // 0x7F is the highest ASCII value and must pass. The 'A' is then put back, so that the next
      // place is tested with a single odd byte in the run.
      run[at] = '\x7F';
      ASSERT_TRUE(AllAscii(run)) << size << " at " << at;
      run[at] = 'A';
    }
  }
}

TEST(FastBytes, DigitsAreTheTenAsciiDigitsAlone) {
  for (int c = 0; c < 0x10000; ++c) {
    const auto unit = static_cast<char16_t>(c);
    const bool digit = c >= '0' && c <= '9';
    ASSERT_EQ(digit, IsDigit(unit)) << c;
    // For anything but a digit, DigitValue need only give a number above 9; which one is left
    // open.
    ASSERT_EQ(digit, DigitValue(unit) <= 9) << c;
    if (digit) {
      ASSERT_EQ(static_cast<uint32_t>(c - '0'), DigitValue(unit));
    }
    if (c < 0x100) {
      ASSERT_EQ(digit, DigitValue(static_cast<char>(c)) <= 9) << c;
    }
  }
  const struct {
    std::u16string text;
    bool digits;
  } kCases[] = {
      {u"", true},        {u"0", true},          {u"221130", true},
      {u"28", true},      {u"82", true},         {u"9/", false},
      {u":0", false},     {u"12 3", false},      {u"1\u0661", false},
      {u"\uFF11", false}, {u"0000000000", true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.digits, AllDigits(std::u16string_view(c.text)));
    const std::string bytes(c.text.begin(), c.text.end());
    // Narrowing keeps only the low byte, so U+FF11 would become 0x11, a different text. Such cases
    // are for the 16-bit overload alone.
    if (c.text.find_first_of(u"\u0661\uFF11") == std::u16string::npos) {
      EXPECT_EQ(c.digits, AllDigits(std::string_view(bytes)));
    }
  }
  for (unsigned n = 0; n < 100; ++n) {
    char out[2];
    PutTwoDigits(n, out);
    const std::string expected = (n < 10 ? "0" : "") + std::to_string(n);
    // The length is given because the two-byte buffer has no room for a terminator.
    EXPECT_EQ(expected, std::string(out, 2));
  }
}

TEST(FastBytes, CopiesGiveTheBytesAndTheirEnd) {
  std::string from(80, '\0');
  for (size_t i = 0; i < from.size(); ++i) {
    from[i] = static_cast<char>('a' + i % 26);
  }
  for (size_t size = 0; size <= 40; ++size) {
    SCOPED_TRACE(size);
    std::string to(80, '#');
    EXPECT_EQ(to.data() + 3 + size,
              CopyShort(to.data() + 3, from.data(), size));
    // CopyShort may touch only the bytes asked for, so the filler on both sides must be whole.
    EXPECT_EQ(std::string(3, '#') + from.substr(0, size) +
                  std::string(77 - size, '#'),
              to);

    std::string padded(80, '#');
    EXPECT_EQ(padded.data() + 3 + size,
              CopyOverlong<16>(padded.data() + 3, from.data(), size));
    EXPECT_EQ(from.substr(0, size), padded.substr(3, size));
    EXPECT_EQ(std::string(3, '#'), padded.substr(0, 3));
    // What lies past the move stays as it was.
    const size_t moved = std::max<size_t>(size, 16);
    EXPECT_EQ(std::string(77 - moved, '#'), padded.substr(3 + moved));
  }
}

}  // namespace
}  // namespace tevo
