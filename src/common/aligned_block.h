#ifndef TEVO_COMMON_ALIGNED_BLOCK_H_
#define TEVO_COMMON_ALIGNED_BLOCK_H_

#include <cstddef>
#include <memory>
#include <new>

namespace tevo {

// Memory whose first byte starts a page: where the report file's reads go.
// The kernel copies a read from its page cache into the reader's memory,
// and on the machines measured that copy runs about three times slower into
// memory that starts 16 bytes past a page boundary, where operator new[]
// puts a large block (behind the allocator's own header), than into memory
// that starts on one. A whole-file pass over a large file is mostly that
// copy. The bytes are not cleared: only what is written is touched.
inline constexpr size_t kPageAlignment = 4096;

class AlignedBlock {
 public:
  AlignedBlock() = default;
  explicit AlignedBlock(size_t size)
      : data_(static_cast<char*>(
            ::operator new[](size, std::align_val_t{kPageAlignment}))),
        size_(size) {}

  char* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(char* p) const {
      ::operator delete[](p, std::align_val_t{kPageAlignment});
    }
  };
  std::unique_ptr<char[], Free> data_;
  size_t size_ = 0;
};

}  // namespace tevo

#endif  // TEVO_COMMON_ALIGNED_BLOCK_H_
