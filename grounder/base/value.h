// Value and FuncSymbol: the ground data of the grounder.
//
// A Value is two 32-bit words, a kind and a payload: the number of an INT,
// the string index of a STRING, the function-symbol index of a FUNCSYMBOL,
// 0 for UNDEF (an unbound variable or substitution slot). Strings and ground
// function terms are interned in the GlobalStorage, so two Values denote the
// same ground term exactly when kind and payload are equal; tuples are
// hashed and compared without touching the symbol tables. Only the order
// relations (compare) and the text forms read the tables.
//
// A FuncSymbol is an interned ground function term: a name index and its
// argument Values, read through a ValueSpan. Nested terms refer to their
// arguments by index, so a FuncSymbol is flat; printing a nested term walks
// the storage with an explicit stack, whatever the nesting depth.
//
// The tuple hash is the ELF symbol hash (System V ABI) over the payloads,
// FUNCSYMBOL payloads complemented; every tuple table of the grounder and of
// the output relies on it, as their walk order follows from it.
#ifndef ZORVANE_GROUNDER_BASE_VALUE_H
#define ZORVANE_GROUNDER_BASE_VALUE_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "grounder/base/object_pool.h"

namespace NS_MALTOR {

class GlobalStorage;

class Value {
 public:
  enum Kind : int32_t { INT = 0, STRING = 1, FUNCSYMBOL = 2, UNDEF = 3 };

  Kind kind = UNDEF;
  int32_t payload = 0;

  Value() = default;
  Value(Kind k, int32_t p) : kind(k), payload(p) {}

  bool equal(const Value& other) const { return kind == other.kind && payload == other.payload; }
  // Sign of this value minus other under the order of "<" and friends:
  // numbers numerically, strings by their texts as unsigned bytes.
  // Throws MaltorException for different kinds and for two function symbols.
  // Two UNDEF values compare equal.
  // Two numbers are compared inline; the rest out of line.
  int compare(const GlobalStorage* storage, const Value& other) const {
    if (kind == INT && other.kind == INT) return (payload > other.payload) - (payload < other.payload);
    return compareSlow(storage, other);
  }
  // INT: the number; UNDEF: 0; throws for STRING and FUNCSYMBOL.
  int toInt() const { return kind == INT ? payload : toIntSlow(); }
  // Rule syntax: numbers, texts as stored, f(a,1), "undef" for UNDEF.
  void print(const GlobalStorage* storage, std::ostream& out) const;
  // Appends the text print writes.
  void appendTo(const GlobalStorage* storage, std::string& out) const;
  // Symbol name for the extension: as print, but a function symbol without
  // arguments is its bare name and UNDEF is "UNDEF".
  std::string toString(const GlobalStorage* storage) const;

 private:
  int compareSlow(const GlobalStorage* storage, const Value& other) const;
  int toIntSlow() const;
};

static_assert(sizeof(Value) == 8, "a Value is two 32-bit words");

using ValueVector = std::vector<Value>;

// One ELF hash step on h with input x.
inline uint32_t elfHashStep(uint32_t h, uint32_t x) {
  h = (h << 4) + x;
  uint32_t g = h & 0xF0000000u;
  if (g != 0) h ^= g >> 24;
  return h & ~g;
}

// ELF hash over the payloads: INT and STRING as they are, FUNCSYMBOL
// complemented; an UNDEF element repeats the previous element's input (0 for
// the first). The empty tuple hashes to 0.
inline uint32_t valueTupleHash(const Value* begin, const Value* end) {
  uint32_t h = 0;
  uint32_t x = 0;
  for (const Value* v = begin; v != end; ++v) {
    switch (v->kind) {
      case Value::INT:
      case Value::STRING: x = static_cast<uint32_t>(v->payload); break;
      case Value::FUNCSYMBOL: x = ~static_cast<uint32_t>(v->payload); break;
      case Value::UNDEF: break;
    }
    h = elfHashStep(h, x);
  }
  return h;
}
inline uint32_t valueTupleHash(const ValueVector& values) {
  return valueTupleHash(values.data(), values.data() + values.size());
}

// A well-mixed hash of a value tuple for the lookup index of the tuple
// tables (hash_table.h); it decides no order. Kind and payload of every
// element enter it, so INT 5 and STRING 5 differ.
inline uint32_t valueTupleLookupHash(const Value* begin, const Value* end) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(end - begin);
  for (const Value* v = begin; v != end; ++v) {
    uint64_t x = (static_cast<uint64_t>(static_cast<uint32_t>(v->kind)) << 32) |
                 static_cast<uint32_t>(v->payload);
    h = (h ^ x) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return static_cast<uint32_t>(h);
}

// A value tuple as the tuple sets keep it (Domain atoms): up to INLINE
// values in place, longer tuples in an array of their own. The tuples of a
// recursive component are millions of pairs, and a ValueVector costs its
// 24 bytes plus a heap block of its own for each; in place, a pair costs
// 24 bytes and no allocation. Read like a ValueVector: size, [], begin/end.
//
// The 32 bits after the size are the holder's word: a table that keeps the
// tuple may note something there (the Domain keeps the output's number of
// the atom). The word is not part of the value: a new tuple, a copy and a
// moved-to tuple start with 0, and swap and assignment leave it in place.
class ValueTuple {
 public:
  static constexpr size_t INLINE = 2;

  ValueTuple() noexcept : inline_{}, size_(0), word_(0) {}
  ValueTuple(const Value* values, size_t size) : inline_{}, size_(checkedSize(size)), word_(0) {
    Value* to = inline_;
    if (size_ > INLINE) to = heap_ = new Value[size_];
    for (size_t i = 0; i < size; ++i) to[i] = values[i];
  }
  explicit ValueTuple(const ValueVector& values) : ValueTuple(values.data(), values.size()) {}
  ValueTuple(const ValueTuple& other) : ValueTuple(other.data(), other.size()) {}
  ValueTuple(ValueTuple&& other) noexcept : inline_{}, size_(other.size_), word_(0) {
    if (size_ > INLINE) {
      heap_ = other.heap_;
      other.size_ = 0;
    } else {
      for (size_t i = 0; i < size_; ++i) inline_[i] = other.inline_[i];
    }
  }
  ValueTuple& operator=(ValueTuple other) noexcept {
    swap(other);
    return *this;
  }
  ~ValueTuple() {
    if (size_ > INLINE) delete[] heap_;
  }

  void swap(ValueTuple& other) noexcept {
    ValueTuple* a = this;
    ValueTuple* b = &other;
    if (a->size_ > INLINE) std::swap(a, b);
    // Now a is in place or both are on the heap.
    if (a->size_ > INLINE) {
      std::swap(a->heap_, b->heap_);
    } else if (b->size_ > INLINE) {
      Value* heap = b->heap_;
      for (size_t i = 0; i < a->size_; ++i) b->inline_[i] = a->inline_[i];
      a->heap_ = heap;
    } else {
      Value kept[INLINE];
      for (size_t i = 0; i < a->size_; ++i) kept[i] = a->inline_[i];
      for (size_t i = 0; i < b->size_; ++i) a->inline_[i] = b->inline_[i];
      for (size_t i = 0; i < a->size_; ++i) b->inline_[i] = kept[i];
    }
    std::swap(a->size_, b->size_);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Value* data() const { return size_ > INLINE ? heap_ : inline_; }
  const Value* begin() const { return data(); }
  const Value* end() const { return data() + size_; }
  const Value& operator[](size_t i) const {
    assert(i < size_);
    return data()[i];
  }

  uint32_t word() const { return word_; }
  void setWord(uint32_t word) { word_ = word; }

 private:
  static uint32_t checkedSize(size_t size) {
    if (size > UINT32_MAX) throw std::length_error("value tuple too long");
    return static_cast<uint32_t>(size);
  }

  union {
    Value inline_[INLINE];  // size_ <= INLINE
    Value* heap_;           // size_ > INLINE; owned
  };
  uint32_t size_;
  uint32_t word_;  // the holder's; fills what would be padding
};

static_assert(sizeof(ValueTuple) == ValueTuple::INLINE * sizeof(Value) + 2 * sizeof(uint32_t),
              "the holder's word takes no room");

inline uint32_t valueTupleHash(const ValueTuple& values) {
  return valueTupleHash(values.begin(), values.end());
}

// Same length and Value::equal element by element, for any two tuples that
// read like vectors (ValueVector, ValueTuple).
template <class A, class B>
bool valueTupleEqualAny(const A& a, const B& b) {
  if (a.size() != b.size()) return false;
  const Value* x = a.data();
  const Value* y = b.data();
  for (size_t i = 0, n = a.size(); i < n; ++i) {
    if (!x[i].equal(y[i])) return false;
  }
  return true;
}

// Same length and Value::equal element by element.
inline bool valueTupleEqual(const ValueVector& a, const ValueVector& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i].equal(b[i])) return false;
  }
  return true;
}

// Traits of every table keyed by value tuples (ValueVector or ValueTuple),
// probed with either; lookups go through the lookup index once the order
// hash, which collides for tuples of small numbers, makes long chains.
struct ValueTupleTraits {
  static constexpr bool lookupIndex = true;
  static uint32_t hash(const ValueVector& v) { return valueTupleHash(v); }
  static uint32_t hash(const ValueTuple& v) { return valueTupleHash(v); }
  static uint32_t lookupHash(const ValueVector& v) {
    return valueTupleLookupHash(v.data(), v.data() + v.size());
  }
  static uint32_t lookupHash(const ValueTuple& v) {
    return valueTupleLookupHash(v.begin(), v.end());
  }
  template <class Stored, class Probe>
  static bool equal(const Stored& stored, const Probe& probe) {
    return valueTupleEqualAny(stored, probe);
  }
};

// Read access to a run of Values: the arguments of a function symbol.
class ValueSpan {
 public:
  ValueSpan() = default;
  ValueSpan(const Value* data, size_t size) : data_(data), size_(size) {}

  const Value* begin() const { return data_; }
  const Value* end() const { return data_ + size_; }
  const Value* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Value& operator[](size_t i) const {
    assert(i < size_);
    return data_[i];
  }

 private:
  const Value* data_ = nullptr;
  size_t size_ = 0;
};

// A symbol made from a vector owns a copy of its arguments and comes from
// the ObjectPool. The GlobalStorage makes the symbols it interns by itself
// in its own blocks, each followed by its arguments (one record, one cache
// line for short terms); those refer to the arguments and own nothing.
class FuncSymbol : public PooledObject {
 public:
  FuncSymbol(int name, const ValueVector& args);
  FuncSymbol(const FuncSymbol&) = delete;
  FuncSymbol& operator=(const FuncSymbol&) = delete;
  virtual ~FuncSymbol() = default;

  int getName() const { return name_; }
  ValueSpan getValues() const { return ValueSpan(args_, size_); }

  // The arguments' tuple hash followed by one ELF step with the name index.
  uint32_t hash() const {
    return elfHashStep(valueTupleHash(args_, args_ + size_), static_cast<uint32_t>(name_));
  }
  bool equal(const FuncSymbol& other) const { return equal(other.name_, other.args_, other.size_); }
  // The same against the symbol name(args[0], ..., args[size - 1]).
  bool equal(int name, const Value* args, size_t size) const {
    if (name_ != name || size_ != size) return false;
    for (size_t i = 0; i < size; ++i) {
      if (!args_[i].equal(args[i])) return false;
    }
    return true;
  }
  // name(arg1,...,argn); the parentheses are written even without arguments.
  void print(const GlobalStorage* storage, std::ostream& out) const;

 private:
  friend class GlobalStorage;
  // Refers to size arguments at args, which outlive the symbol.
  FuncSymbol(int name, const Value* args, size_t size) noexcept
      : name_(name), size_(static_cast<uint32_t>(size)), args_(args) {}

  int32_t name_;  // string index of the function name
  uint32_t size_;
  const Value* args_;
  std::unique_ptr<Value[]> owned_;  // args_ of a symbol made from a vector
};

}  // namespace NS_MALTOR

#endif
