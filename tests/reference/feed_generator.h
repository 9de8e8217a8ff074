#ifndef TEVO_TESTS_REFERENCE_FEED_GENERATOR_H_
#define TEVO_TESTS_REFERENCE_FEED_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <random>

#include "reference/reference_scan.h"

namespace tevo::reference {

// The choices that shape a generated feed: drawn from a seeded engine in a
// test, from the bytes of an input in a fuzzer.
class Choices {
 public:
  virtual ~Choices() = default;
  // A number from 0 to `bound` - 1; `bound` is at least 1.
  virtual uint32_t Below(uint32_t bound) = 0;
};

class SeededChoices : public Choices {
 public:
  explicit SeededChoices(uint32_t seed) : engine_(seed) {}
  uint32_t Below(uint32_t bound) override {
    return static_cast<uint32_t>(engine_() % bound);
  }

 private:
  std::mt19937 engine_;
};

// Choices read from bytes, each from the next two; 0 once they run out.
class ByteChoices : public Choices {
 public:
  ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Below(uint32_t bound) override {
    uint32_t value = 0;
    for (int i = 0; i < 2 && position_ < size_; ++i) {
      value = value << 8 | data_[position_++];
    }
    return value % bound;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// A scan of a report file in the shapes that real feeds have, oldest first:
// routine reports on the slots, special reports between them, late
// corrections, gaps of hours to weeks, repeated reports, stations off the
// slots, reports without a temperature group or with one in the remarks,
// the type words and end mark of archives, now and then a line that
// cannot be read; with a slot cursor near the newest report or far from
// it, a LastMeasureTime within the file or before it, and any switches,
// template and slot length.
ScanInput GenerateScanInput(Choices& choices);

}  // namespace tevo::reference

#endif  // TEVO_TESTS_REFERENCE_FEED_GENERATOR_H_
