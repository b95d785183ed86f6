// IdList: the id lists of the program builder's nodes (an atom's body
// occurrences and defining bodies, a body's heads).
//
// Most of these lists hold one or two ids: the defining body of a fact, the
// one head of a body. A PodVector would allocate a buffer for each of them;
// an IdList keeps up to inlineCapacity ids in the 8 bytes that otherwise
// hold its buffer pointer, and moves to a buffer of its own only beyond
// that, growing as PodVector does (max(size + 1, 4, 1.5 x size)). The list
// is 16 bytes; begin() and end() stay valid until the list grows or is
// destroyed, and clear() and shrink() keep the storage, as with PodVector.
#ifndef ZORVANE_LOGIC_PROGRAM_ID_LIST_H
#define ZORVANE_LOGIC_PROGRAM_ID_LIST_H

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

namespace Plenk {

class IdList {
 public:
  using value_type = uint32_t;
  using size_type = uint32_t;
  using iterator = uint32_t*;
  using const_iterator = const uint32_t*;

  static constexpr uint32_t inlineCapacity = 2;

  IdList() noexcept { store_.heap = nullptr; }
  IdList(const IdList& other) : IdList() { assign(other.begin(), other.end()); }
  IdList(IdList&& other) noexcept : size_(other.size_), cap_(other.cap_) {
    store_ = other.store_;
    other.size_ = 0;
    other.cap_ = inlineCapacity;
    other.store_.heap = nullptr;
  }
  IdList& operator=(const IdList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  IdList& operator=(IdList&& other) noexcept {
    if (this != &other) {
      release();
      size_ = other.size_;
      cap_ = other.cap_;
      store_ = other.store_;
      other.size_ = 0;
      other.cap_ = inlineCapacity;
      other.store_.heap = nullptr;
    }
    return *this;
  }
  ~IdList() { release(); }

  size_type size() const { return size_; }
  size_type capacity() const { return cap_; }
  bool empty() const { return size_ == 0; }

  uint32_t* begin() { return isInline() ? store_.ids : store_.heap; }
  const uint32_t* begin() const { return isInline() ? store_.ids : store_.heap; }
  uint32_t* end() { return begin() + size_; }
  const uint32_t* end() const { return begin() + size_; }
  uint32_t* data() { return begin(); }
  const uint32_t* data() const { return begin(); }

  uint32_t& operator[](size_type i) {
    assert(i < size_);
    return begin()[i];
  }
  const uint32_t& operator[](size_type i) const {
    assert(i < size_);
    return begin()[i];
  }
  uint32_t& back() {
    assert(size_ != 0);
    return begin()[size_ - 1];
  }
  const uint32_t& back() const {
    assert(size_ != 0);
    return begin()[size_ - 1];
  }

  void push_back(uint32_t x) {
    if (size_ == cap_) {
      const uint32_t n = size_;
      if (n == UINT32_MAX) throw std::bad_alloc();
      uint32_t c = n + n / 2;
      if (c < n + 1) c = n + 1;
      if (c < 4) c = 4;
      reallocate(c);
    }
    begin()[size_++] = x;
  }
  void pop_back() {
    assert(size_ != 0);
    --size_;
  }
  void clear() { size_ = 0; }
  // Drops the ids from position n on; n must not exceed the size.
  void shrink(size_type n) {
    assert(n <= size_);
    size_ = n;
  }
  void reserve(size_type n) {
    if (n > cap_) reallocate(n);
  }
  void erase(uint32_t* first, uint32_t* last) {
    assert(first >= begin() && last <= end() && first <= last);
    std::memmove(first, last, static_cast<size_t>(end() - last) * sizeof(uint32_t));
    size_ -= static_cast<size_type>(last - first);
  }
  void erase(uint32_t* pos) { erase(pos, pos + 1); }
  // Removes element i in constant time by moving the last id into its
  // place; the order of the rest is not kept.
  void swapRemove(size_type i) {
    assert(i < size_);
    uint32_t* ids = begin();
    ids[i] = ids[size_ - 1];
    --size_;
  }
  // swapRemove of the first id equal to x; false when there is none.
  bool swapRemoveValue(uint32_t x) {
    uint32_t* ids = begin();
    for (size_type i = 0; i != size_; ++i) {
      if (ids[i] == x) {
        swapRemove(i);
        return true;
      }
    }
    return false;
  }
  void assign(const uint32_t* first, const uint32_t* last) {
    const size_type n = static_cast<size_type>(last - first);
    assert(!(first >= begin() && first < end()) || n == 0);
    size_ = 0;
    reserve(n);
    if (n != 0) std::memcpy(begin(), first, n * sizeof(uint32_t));
    size_ = n;
  }

 private:
  bool isInline() const { return cap_ == inlineCapacity; }
  void reallocate(size_type c) {
    assert(c > cap_ && c > inlineCapacity);
    uint32_t* fresh = static_cast<uint32_t*>(::operator new(static_cast<size_t>(c) * sizeof(uint32_t)));
    if (size_ != 0) std::memcpy(fresh, begin(), size_ * sizeof(uint32_t));
    release();
    store_.heap = fresh;
    cap_ = c;
  }
  void release() {
    if (!isInline()) ::operator delete(store_.heap);
  }

  union Store {
    uint32_t* heap;                 // capacity above inlineCapacity
    uint32_t ids[inlineCapacity];   // capacity inlineCapacity
  } store_;
  uint32_t size_ = 0;
  uint32_t cap_ = inlineCapacity;  // inlineCapacity: the ids are inline
};

static_assert(sizeof(IdList) == 16, "an IdList is a pointer and two counts");

}  // namespace Plenk

#endif
