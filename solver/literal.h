// Variables, literals, truth values and reasons of assignments.
//
// A literal is a 32-bit word: bits 2-31 the variable, bit 1 the sign
// (1 = negative), bit 0 a mark bit owned by whoever stores the literal.
// The two literals of a variable share the watch-list pair 2v, 2v + 1
// (index literal >> 1). Literals are compared with the mark bit cleared.
//
// A reason (Antecedent) is one 64-bit word whose two low bits are a tag:
// 0 a constraint pointer (or nothing), 1 a binary implication (implying
// literal in the high word), 3 a ternary implication (two implying literals
// packed as (q << 32) + (r << 1) + 3). Constraint objects are at least
// 4-byte aligned, so the pointer keeps its two low bits free for the tag.
#ifndef ZORVANE_SOLVER_LITERAL_H
#define ZORVANE_SOLVER_LITERAL_H

#include <cstdint>

#include "solver/pod_vector.h"

namespace Plenk {

using Var = uint32_t;
using Literal = uint32_t;

using LitVec = PodVector<Literal>;
using VarVec = PodVector<Var>;

// Kinds of variables handed to Solver::addVar.
enum VarType : uint32_t { ATOM_VAR = 1, BODY_VAR = 2 };

// Truth values.
constexpr uint8_t value_free = 0;
constexpr uint8_t value_true = 1;
constexpr uint8_t value_false = 2;

constexpr Literal markBit = 1u;
// Ends literal arrays: variable 0, positive, mark bit set.
constexpr Literal sentinelLiteral = 1u;

inline Literal posLit(Var v) { return v << 2; }
inline Literal negLit(Var v) { return (v << 2) | 2u; }
inline Var varOf(Literal x) { return x >> 2; }
inline bool isNegative(Literal x) { return (x & 2u) != 0; }
inline Literal unmarked(Literal x) { return x & ~markBit; }
inline bool isMarked(Literal x) { return (x & markBit) != 0; }
// Complement with the mark bit cleared, as written into reasons and nogoods.
inline Literal complement(Literal x) { return (x & ~markBit) ^ 2u; }
inline uint32_t watchIndex(Literal x) { return x >> 1; }
// The value that makes x true.
inline uint8_t trueValue(Literal x) { return static_cast<uint8_t>(((x >> 1) & 1u) + 1u); }
inline uint8_t falseValue(Literal x) { return static_cast<uint8_t>(2u - ((x >> 1) & 1u)); }

struct WeightLiteral {
  Literal lit;
  int32_t weight;
};
using WeightLitVec = PodVector<WeightLiteral>;

class Constraint;

class Antecedent {
 public:
  enum Tag : uint64_t { CONSTRAINT = 0, BINARY = 1, TERNARY = 3 };

  Antecedent() = default;
  explicit Antecedent(Constraint* c)
      : data_(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(c))) {}
  explicit Antecedent(Literal q) : data_((static_cast<uint64_t>(unmarked(q)) << 32) | BINARY) {}
  Antecedent(Literal q, Literal r)
      : data_((static_cast<uint64_t>(unmarked(q)) << 32) +
              (static_cast<uint64_t>(unmarked(r)) << 1) + TERNARY) {}

  bool isNull() const { return data_ == 0; }
  uint64_t tag() const { return data_ & 3u; }
  uint64_t asUint() const { return data_; }
  bool isConstraint() const { return tag() == CONSTRAINT && data_ != 0; }
  Constraint* constraint() const {
    return tag() == CONSTRAINT ? reinterpret_cast<Constraint*>(static_cast<uintptr_t>(data_))
                               : nullptr;
  }
  Literal firstLiteral() const { return static_cast<Literal>(data_ >> 32) & ~markBit; }
  Literal secondLiteral() const { return static_cast<Literal>(data_ >> 1) & ~markBit; }

  // Kind bits as used by the strengthening mask: 1 constraint, 2 binary,
  // 4 ternary; 0 for no reason.
  uint32_t kindMask() const {
    if (data_ == 0) return 0;
    uint64_t t = tag();
    return t == CONSTRAINT ? 1u : (t == TERNARY ? 4u : 2u);
  }

  // Appends the true literals that implied p.
  inline void reason(Literal p, LitVec& out) const;

  friend bool operator==(const Antecedent& a, const Antecedent& b) { return a.data_ == b.data_; }
  friend bool operator!=(const Antecedent& a, const Antecedent& b) { return a.data_ != b.data_; }

 private:
  uint64_t data_ = 0;
};

// Per-variable record of the solver.
struct VarState {
  Antecedent reason;
  uint32_t level;
  uint8_t value;
  uint8_t seen;
  uint8_t flags;
  uint8_t mark;

  // Bits of `flags`.
  static constexpr uint8_t savedMask = 3;
  static constexpr uint8_t bodyFlag = 4;
  static constexpr uint8_t atomBodyFlag = 8;
  static constexpr uint8_t frozenFlag = 16;
  static constexpr uint8_t eliminatedFlag = 32;

  uint8_t savedValue() const { return flags & savedMask; }
  bool isBody() const { return (flags & bodyFlag) != 0; }
  bool isFrozen() const { return (flags & frozenFlag) != 0; }
  bool isEliminated() const { return (flags & eliminatedFlag) != 0; }
};

// The decision signs shared by the heuristics and the solver.
// The default sign: positive for a body, negative otherwise.
inline Literal preferredLiteral(const VarState& st, Var v) {
  return st.isBody() ? posLit(v) : negLit(v);
}

// The sign an occurrence balance prefers: negative below 0, positive above,
// the default sign at 0.
inline Literal literalByBalance(int64_t balance, const VarState& st, Var v) {
  if (balance != 0) return balance < 0 ? negLit(v) : posLit(v);
  return preferredLiteral(st, v);
}

// A decision on p's variable with progress saving: the variable's saved
// value decides the sign when it has one.
inline Literal savedSignLiteral(const VarState& st, Literal p) {
  const uint8_t saved = st.savedValue();
  if (saved == 0) return p;
  return saved == value_false ? negLit(varOf(p)) : posLit(varOf(p));
}

}  // namespace Plenk

#endif
