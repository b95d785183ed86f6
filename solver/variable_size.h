// Variable-size objects in one allocation.
//
// Clauses, loop formulas, cardinality and weight constraints, SatElite
// clauses and the program builder's bodies keep their elements right behind
// the object header, so that a scan touches one block. VariableSize<T, E>
// sizes such a block from sizeof(T) and sizeof(E) (never from a hand count
// of words), builds the header in it, reaches the trailing elements and
// frees the block. A class keeps its constructor and destructor private and
// befriends its VariableSize, so that no object of it lives anywhere else.
#ifndef ZORVANE_SOLVER_VARIABLE_SIZE_H
#define ZORVANE_SOLVER_VARIABLE_SIZE_H

#include <cstddef>
#include <new>
#include <utility>

namespace Plenk {

template <class T, class E>
struct VariableSize {
  // The elements start at the end of the header without padding.
  static_assert(alignof(E) <= alignof(T) && sizeof(T) % alignof(E) == 0,
                "trailing elements must follow the header unpadded");

  // Bytes of a block with n trailing elements.
  static constexpr size_t bytes(size_t n) { return sizeof(T) + n * sizeof(E); }

  // A T built with args in a block with room for n trailing elements; the
  // block is freed again when the constructor throws.
  template <class... Args>
  static T* create(size_t n, Args&&... args) {
    void* mem = ::operator new(bytes(n));
    try {
      return new (mem) T(std::forward<Args>(args)...);
    } catch (...) {
      ::operator delete(mem);
      throw;
    }
  }

  // A T built with args in mem, a block of bytes(n) that the caller owns
  // and frees (after destruct) itself.
  template <class... Args>
  static T* construct(void* mem, Args&&... args) {
    return new (mem) T(std::forward<Args>(args)...);
  }
  // Runs the destructor of a T made by construct; its block stays.
  static void destruct(T* p) noexcept { p->~T(); }
  // Runs the destructor and frees the block.
  static void destroy(T* p) noexcept {
    p->~T();
    ::operator delete(static_cast<void*>(p));
  }

  static E* elements(T* p) { return reinterpret_cast<E*>(p + 1); }
  static const E* elements(const T* p) { return reinterpret_cast<const E*>(p + 1); }
};

}  // namespace Plenk

#endif
