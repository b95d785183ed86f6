// The constraint interfaces of the solver.
//
// A Constraint registers watches on literals (Solver::addWatch) and is
// called back by unit propagation when one of them becomes true; it forces
// implied literals with itself as reason and explains them on demand.
// Constraints added to the solver belong to it and are freed through
// destroy(), never by a plain delete: variable-size constraints live in raw
// storage of their own.
#ifndef ZORVANE_SOLVER_CONSTRAINT_H
#define ZORVANE_SOLVER_CONSTRAINT_H

#include <cstdint>
#include <memory>

#include "solver/literal.h"

namespace Plenk {

class Solver;

enum ConstraintType : uint32_t { CT_STATIC = 0, CT_CONFLICT = 1, CT_LOOP = 2 };

struct PropResult {
  bool ok;         // false: a force failed, the solver holds the conflict
  bool keepWatch;  // false: drop the watch through which the call came
  PropResult(bool isOk = true, bool keep = true) : ok(isOk), keepWatch(keep) {}
};

class Constraint {
 public:
  // p, under which the constraint registered a watch, became true. `data`
  // is the watch's data word, which the constraint may rewrite.
  virtual PropResult propagate(const Literal& p, uint32_t& data, Solver& s) = 0;
  // A decision level in whose undo list the constraint registered is undone.
  virtual void undoLevel(Solver& s);
  // Appends the true literals that made the constraint force p.
  virtual void reason(const Literal& p, LitVec& out) = 0;
  // Called at decision level 0 after new facts; true: satisfied or obsolete,
  // the caller destroys the constraint.
  virtual bool simplify(Solver& s, bool reinit);
  // Frees the constraint.
  virtual void destroy();
  virtual ConstraintType type() const = 0;
  virtual ~Constraint();
};

// Frees c through its destroy(); nothing for a null pointer.
inline void destroyConstraint(Constraint* c) {
  if (c != nullptr) c->destroy();
}

// An owning handle of a constraint kept outside the solver's lists.
struct ConstraintDestroy {
  void operator()(Constraint* c) const { c->destroy(); }
};
template <class C>
using ConstraintPtr = std::unique_ptr<C, ConstraintDestroy>;

class LearntConstraint : public Constraint {
 public:
  // True while the nogood is the reason of an assigned variable.
  virtual bool locked(const Solver& s) const = 0;
  virtual void removeWatches(Solver& s) = 0;
  virtual uint32_t activity() const;
  virtual void decreaseActivity();
  // True when some literal satisfies the nogood; otherwise appends its free
  // literals to freeLits.
  virtual bool isSatisfied(const Solver& s, LitVec& freeLits) = 0;
  virtual uint32_t size() const = 0;
};

inline void Antecedent::reason(Literal p, LitVec& out) const {
  uint64_t t = tag();
  if (t == CONSTRAINT) {
    if (data_ != 0) constraint()->reason(p, out);
    return;
  }
  out.push_back(firstLiteral());
  if (t == TERNARY) out.push_back(secondLiteral());
}

}  // namespace Plenk

#endif
