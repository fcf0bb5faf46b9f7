// fast_storage.h: storage of the fast engine on 64-byte boundaries.
//   AlignedVector, TableVector          std::vector of doubles, cache-line aligned
//   AlignedArray<T> allocate_aligned<T>(std::size_t n)   n uninitialised elements
//   GrowingBuffer<T>                    scratch that grows and is never shrunk
// Vector loads of lane rows are then aligned, and a lane row of 8 doubles is
// one cache line. Failures throw std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace testcore::fast {

inline constexpr std::align_val_t kCacheLine{64};

// With huge = true, blocks from 256 KB up go on 2 MB pages: the kernel table
// is read at random, and on 4 KB pages its address translations would not
// fit the TLB (a fifth faster at N = 100). A hint only, where the system has
// transparent huge pages.
template <class T, bool huge = false>
struct CacheAligned {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = CacheAligned<U, huge>;
  };
  static constexpr std::size_t kHugeFrom = std::size_t{1} << 18, kHugePage = std::size_t{1} << 21;
  CacheAligned() = default;
  template <class U>
  CacheAligned(const CacheAligned<U, huge>&) {}
  static bool on_huge_pages(std::size_t n) { return huge && n * sizeof(T) >= kHugeFrom; }
  T* allocate(std::size_t n) {
    if (!on_huge_pages(n)) return static_cast<T*>(::operator new(n * sizeof(T), kCacheLine));
    const std::size_t bytes = (n * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, bytes);
    if (p == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) {
    if (on_huge_pages(n)) {
      std::free(p);
    } else {
      ::operator delete(p, kCacheLine);
    }
  }
  friend bool operator==(const CacheAligned&, const CacheAligned&) { return true; }
};
using AlignedVector = std::vector<double, CacheAligned<double>>;
using TableVector = std::vector<double, CacheAligned<double, true>>;

struct AlignedDelete {
  void operator()(void* p) const { ::operator delete(p, kCacheLine); }
};
template <class T>
using AlignedArray = std::unique_ptr<T[], AlignedDelete>;

// n elements of a trivial type T, not initialised.
template <class T>
AlignedArray<T> allocate_aligned(std::size_t n) {
  return AlignedArray<T>(static_cast<T*>(::operator new((n > 0 ? n : 1) * sizeof(T), kCacheLine)));
}

// Working storage kept from call to call: reserve(n) returns room for at
// least n elements. Contents survive only while the buffer does not grow.
template <class T>
class GrowingBuffer {
 public:
  T* reserve(std::size_t n) {
    if (capacity_ < n) {
      data_ = allocate_aligned<T>(n);
      capacity_ = n;
    }
    return data_.get();
  }
  std::size_t capacity() const { return capacity_; }

 private:
  AlignedArray<T> data_;
  std::size_t capacity_ = 0;
};

}  // namespace testcore::fast
