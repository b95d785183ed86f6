// PodVector: the solver's growable array for plain data.
//
// Three pointers (begin, end, end of capacity). For trivially copyable
// element types, elements are never constructed or destroyed one by one and
// contents move by memcpy, which keeps the hot vectors of the solver (trail,
// literal lists, watch lists) free of per-element work. Element types that
// own storage themselves (a watch list holds three PodVectors) are relocated
// by move construction instead, so that ownership of their buffers moves
// exactly once and is well-defined.
//
// Growth: push_back on a full vector allocates max(size + 1, 4, 1.5 x size);
// grow(n) allocates max(n, 4, 1.5 x capacity). Requests beyond the element
// count a 32-bit size can address raise std::bad_alloc.
//
// Large buffers (Linux). A buffer of trivially copyable elements whose
// capacity takes largeBytes or more is a mapping of its own, and one that
// grows from such a size is remapped: growing copies nothing and touches no
// fresh page for what the vector already holds (the program builder's node
// lists grow to millions of entries). Smaller buffers come from operator
// new. Which of the two a buffer came from follows from its capacity.
#ifndef ZORVANE_SOLVER_POD_VECTOR_H
#define ZORVANE_SOLVER_POD_VECTOR_H

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "solver/address_sanitizer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Plenk {

namespace pod_vector_detail {

// AddressSanitizer checks the bounds of heap buffers, not of mappings, so
// its builds keep every buffer on the heap.
#if !ZORVANE_ADDRESS_SANITIZER && defined(__linux__) && defined(MREMAP_MAYMOVE)
constexpr bool mapsLargeBuffers = true;
constexpr size_t pageBytes = 4096;

inline size_t mappedBytes(size_t bytes) {
  if (bytes > SIZE_MAX - pageBytes) throw std::bad_alloc();
  return (bytes + pageBytes - 1) / pageBytes * pageBytes;
}
inline void* map(size_t bytes) {
  void* p = mmap(nullptr, mappedBytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}
inline void* remap(void* p, size_t oldBytes, size_t newBytes) {
  void* q = mremap(p, mappedBytes(oldBytes), mappedBytes(newBytes), MREMAP_MAYMOVE);
  if (q == MAP_FAILED) throw std::bad_alloc();
  return q;
}
inline void unmap(void* p, size_t bytes) noexcept { munmap(p, mappedBytes(bytes)); }
#else
constexpr bool mapsLargeBuffers = false;
inline void* map(size_t) { throw std::bad_alloc(); }
inline void* remap(void*, size_t, size_t) { throw std::bad_alloc(); }
inline void unmap(void*, size_t) noexcept {}
#endif

}  // namespace pod_vector_detail

template <class T>
class PodVector {
  static constexpr bool kTrivial = std::is_trivially_copyable<T>::value;

 public:
  using value_type = T;
  using size_type = uint32_t;
  using iterator = T*;
  using const_iterator = const T*;

  PodVector() noexcept = default;
  explicit PodVector(size_type n, const T& fill = T()) { resize(n, fill); }
  PodVector(const T* first, const T* last) { assign(first, last); }

  // A copy holds exactly the source's elements.
  PodVector(const PodVector& other) {
    size_type n = other.size();
    if (n != 0) {
      begin_ = allocate(n);
      copyConstruct(begin_, other.begin_, n);
      end_ = begin_ + n;
      cap_ = end_;
    }
  }
  PodVector(PodVector&& other) noexcept
      : begin_(other.begin_), end_(other.end_), cap_(other.cap_) {
    other.begin_ = other.end_ = other.cap_ = nullptr;
  }
  PodVector& operator=(const PodVector& other) {
    if (this != &other) assign(other.begin_, other.end_);
    return *this;
  }
  PodVector& operator=(PodVector&& other) noexcept {
    if (this != &other) {
      release();
      begin_ = other.begin_;
      end_ = other.end_;
      cap_ = other.cap_;
      other.begin_ = other.end_ = other.cap_ = nullptr;
    }
    return *this;
  }
  ~PodVector() { release(); }

  size_type size() const { return static_cast<size_type>(end_ - begin_); }
  size_type capacity() const { return static_cast<size_type>(cap_ - begin_); }
  bool empty() const { return begin_ == end_; }

  T* begin() { return begin_; }
  T* end() { return end_; }
  const T* begin() const { return begin_; }
  const T* end() const { return end_; }
  T* data() { return begin_; }
  const T* data() const { return begin_; }

  T& operator[](size_type i) {
    assert(i < size());
    return begin_[i];
  }
  const T& operator[](size_type i) const {
    assert(i < size());
    return begin_[i];
  }
  T& back() {
    assert(!empty());
    return end_[-1];
  }
  const T& back() const {
    assert(!empty());
    return end_[-1];
  }

  void push_back(const T& x) {
    if (end_ == cap_) {
      // x may live inside this vector: copy it before the buffer moves.
      T copy(x);
      size_type n = size();
      reallocate(maxOf(addChecked(n, 1), 4, n + n / 2));
      new (end_) T(std::move(copy));
    } else {
      new (end_) T(x);
    }
    ++end_;
  }

  void push_back(T&& x) {
    T moved(std::move(x));
    if (end_ == cap_) {
      size_type n = size();
      reallocate(maxOf(addChecked(n, 1), 4, n + n / 2));
    }
    new (end_) T(std::move(moved));
    ++end_;
  }

  void pop_back() {
    assert(!empty());
    --end_;
    destroyRange(end_, end_ + 1);
  }

  void clear() {
    destroyRange(begin_, end_);
    end_ = begin_;
  }

  // Drops the elements from position n on; n must not exceed the size.
  void shrink(size_type n) {
    assert(n <= size());
    destroyRange(begin_ + n, end_);
    end_ = begin_ + n;
  }

  void reserve(size_type n) {
    if (n > capacity()) reallocate(n);
  }

  void grow(size_type n) {
    if (n < capacity()) return;
    size_type c = capacity();
    reallocate(maxOf(n, 4, c + c / 2));
  }

  void resize(size_type n, const T& fill = T()) {
    size_type old = size();
    if (n <= old) {
      shrink(n);
      return;
    }
    if (n > capacity()) {
      T copy(fill);
      grow(n);
      constructFill(end_, n - old, copy);
    } else {
      constructFill(end_, n - old, fill);
    }
    end_ = begin_ + n;
  }

  void assign(const T* first, const T* last) {
    size_type n = static_cast<size_type>(last - first);
    if (first >= begin_ && first < end_) {
      // Self-referencing ranges go through a temporary.
      PodVector tmp(first, last);
      *this = std::move(tmp);
      return;
    }
    clear();
    if (n > capacity()) {
      release();
      begin_ = end_ = allocate(n);
      cap_ = begin_ + n;
    }
    copyConstruct(begin_, first, n);
    end_ = begin_ + n;
  }

  // Inserts [first, last), which must not lie inside this vector.
  void insert(T* pos, const T* first, const T* last) {
    assert(pos >= begin_ && pos <= end_);
    assert(!(first >= begin_ && first < end_));
    size_type at = static_cast<size_type>(pos - begin_);
    size_type count = static_cast<size_type>(last - first);
    if (count == 0) return;
    size_type n = size();
    size_type newSize = addChecked(n, count);
    if (newSize > capacity()) {
      T* fresh = allocate(newSize);
      relocate(fresh, begin_, at);
      copyConstruct(fresh + at, first, count);
      relocate(fresh + at + count, begin_ + at, n - at);
      deallocate(begin_, capacity());
      begin_ = fresh;
      end_ = fresh + newSize;
      cap_ = end_;
      return;
    }
    static_assert(kTrivial || std::is_nothrow_move_constructible<T>::value,
                  "PodVector needs trivially copyable or nothrow-movable elements");
    if constexpr (kTrivial) {
      std::memmove(begin_ + at + count, begin_ + at, (n - at) * sizeof(T));
      std::memcpy(begin_ + at, first, count * sizeof(T));
    } else {
      for (size_type i = n; i-- > at;) {
        new (begin_ + i + count) T(std::move(begin_[i]));
        begin_[i].~T();
      }
      copyConstruct(begin_ + at, first, count);
    }
    end_ = begin_ + newSize;
  }

  void insert(T* pos, const T& x) { insert(pos, &x, &x + 1); }

  void erase(T* first, T* last) {
    assert(first >= begin_ && last <= end_ && first <= last);
    size_type count = static_cast<size_type>(last - first);
    if (count == 0) return;
    if constexpr (kTrivial) {
      std::memmove(first, last, static_cast<size_t>(end_ - last) * sizeof(T));
    } else {
      T* out = first;
      for (T* in = last; in != end_; ++in, ++out) *out = std::move(*in);
      destroyRange(out, end_);
    }
    end_ -= count;
  }

  void erase(T* pos) { erase(pos, pos + 1); }

  // Removes element i in constant time by moving the last element into its
  // place; the order of the rest is not kept.
  void swapRemove(size_type i) {
    assert(i < size());
    if (begin_ + i != end_ - 1) begin_[i] = std::move(end_[-1]);
    pop_back();
  }
  // swapRemove of the first element that satisfies pred; false when there
  // is none.
  template <class Pred>
  bool swapRemoveFirst(Pred pred) {
    for (size_type i = 0, n = size(); i != n; ++i) {
      if (pred(begin_[i])) {
        swapRemove(i);
        return true;
      }
    }
    return false;
  }
  // swapRemove of the first element equal to x; false when there is none.
  bool swapRemoveValue(const T& x) {
    return swapRemoveFirst([&x](const T& y) { return y == x; });
  }

  void swap(PodVector& other) noexcept {
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(cap_, other.cap_);
  }

 private:
  static size_type maxOf(size_type a, size_type b, size_type c) {
    size_type m = a > b ? a : b;
    return m > c ? m : c;
  }
  static size_type addChecked(size_type a, size_type b) {
    if (a > UINT32_MAX - b) throw std::bad_alloc();
    return a + b;
  }
  static constexpr size_t largeBytes = size_t{1} << 20;
  static bool isLarge(size_type capacity) {
    return pod_vector_detail::mapsLargeBuffers && kTrivial &&
           static_cast<uint64_t>(capacity) * sizeof(T) >= largeBytes;
  }
  static size_t bytesOf(size_type n) {
    if (static_cast<uint64_t>(n) > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<size_t>(n) * sizeof(T);
  }
  static T* allocate(size_type n) {
    const size_t bytes = bytesOf(n);
    if (isLarge(n)) return static_cast<T*>(pod_vector_detail::map(bytes));
    return static_cast<T*>(::operator new(bytes));
  }
  // Gives back a buffer of the given capacity that allocate made.
  static void deallocate(T* p, size_type capacity) noexcept {
    if (isLarge(capacity)) {
      pod_vector_detail::unmap(p, static_cast<size_t>(capacity) * sizeof(T));
    } else {
      ::operator delete(p);
    }
  }
  static void copyConstruct(T* out, const T* in, size_type n) {
    if constexpr (kTrivial) {
      if (n != 0) std::memcpy(out, in, n * sizeof(T));
    } else {
      for (size_type i = 0; i != n; ++i) new (out + i) T(in[i]);
    }
  }
  static void constructFill(T* out, size_type n, const T& fill) {
    for (size_type i = 0; i != n; ++i) new (out + i) T(fill);
  }
  static void relocate(T* out, T* in, size_type n) {
    if constexpr (kTrivial) {
      if (n != 0) std::memcpy(out, in, n * sizeof(T));
    } else {
      for (size_type i = 0; i != n; ++i) {
        new (out + i) T(std::move(in[i]));
        in[i].~T();
      }
    }
  }
  static void destroyRange(T* first, T* last) {
    if constexpr (!kTrivial) {
      for (; first != last; ++first) first->~T();
    } else {
      (void)first;
      (void)last;
    }
  }
  void reallocate(size_type newCap) {
    size_type n = size();
    assert(newCap >= n);
    T* fresh;
    if (isLarge(capacity()) && isLarge(newCap)) {
      fresh = static_cast<T*>(
          pod_vector_detail::remap(begin_, bytesOf(capacity()), bytesOf(newCap)));
    } else {
      fresh = allocate(newCap);
      relocate(fresh, begin_, n);
      deallocate(begin_, capacity());
    }
    begin_ = fresh;
    end_ = fresh + n;
    cap_ = fresh + newCap;
  }
  void release() {
    destroyRange(begin_, end_);
    deallocate(begin_, capacity());
    begin_ = end_ = cap_ = nullptr;
  }

  T* begin_ = nullptr;
  T* end_ = nullptr;
  T* cap_ = nullptr;
};

}  // namespace Plenk

#endif
