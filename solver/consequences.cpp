/*
 * Turns every model into an update of the mark bits in the symbol table, and then into a conflict
 * that drives the search on. reportModel has to run before backtrackFromModel: it leaves in
 * collected_ the literals from which the latter takes the backtrack level, the new clause and the
 * solver's conflict. At most one exclusion clause is watched at a time; a replaced one that is
 * still a reason waits in kept_ until a later model finds it unlocked.
 */
#include "solver/consequences.h"

#include <cassert>
#include <cstdio>
#include <utility>

#include "solver/clause.h"
#include "solver/solver.h"
#include "solver/symbol_table.h"

namespace Plenk {

CBConsequences::CBConsequences(Solver& s, SymbolTable& table, int kind, bool quiet)
    : table_(&table), kind_(kind), quiet_(quiet), solver_(&s) {
  for (SymbolEntry& e : table_->entries) {
    if (e.nameSize == 0) continue;
    // A program found inconsistent while it was built may leave literals of
    // variables that never reached the solver; they are never assigned.
    const Var v = varOf(e.lit);
    if (v <= s.numVars()) s.state(v).flags |= VarState::frozenFlag;
    // Brave starts empty, cautious with every named atom.
    e.lit = kind_ == CAUTIOUS_CONSEQUENCES ? (e.lit | markBit) : unmarked(e.lit);
  }
}

CBConsequences::~CBConsequences() {
  // The watches must go while the clause still exists; the handle frees it only after this body.
  // Clauses in kept_ lost theirs on replacement.
  if (current_ != nullptr) current_->removeWatches(*solver_);
  for (Clause* c : kept_) c->destroy();
}

void CBConsequences::collect(const Solver& s, Literal p) {
  collected_.push_back(p);
  Literal& first = collected_[0];
  Literal& last = collected_.back();
  // Levels 2, 5, 3 end up as 5, 2, 3. backtrackFromModel relies on position 0 for its undo level
  // and for the first watch.
  if (s.level(varOf(last)) > s.level(varOf(first))) std::swap(first, last);
}

void CBConsequences::reportModel(Solver& s) {
  collected_.clear();
  uint32_t j = 0;
  for (Clause* c : kept_) {
    if (c->locked(s)) {
      kept_[j++] = c;
    } else {
      c->destroy();
    }
  }
  kept_.shrink(j);

  for (SymbolEntry& e : table_->entries) {
    if (e.nameSize == 0) continue;
    const Literal x = unmarked(e.lit);
    if (kind_ == BRAVE_CONSEQUENCES) {
      if (s.isTrue(x)) e.lit |= markBit;
      // An atom just marked is skipped here. One false at level 0 is false in every model, so its
      // complement would add nothing to the nogood.
      if (!isMarked(e.lit) && s.isFalse(x) && s.level(varOf(x)) > 0) collect(s, complement(x));
    } else if (isMarked(e.lit)) {
      if (s.isFalse(x)) {
        // Dropping the mark is final, as later models look at marked entries only.
        e.lit = x;
      } else if (s.isTrue(x) && s.level(varOf(x)) > 0) {
        collect(s, x);
      }
    }
  }
  if (!quiet_) printConsequences();
}

bool CBConsequences::backtrackFromModel(Solver& s) {
  s.undoUntil(collected_.empty() ? 0 : s.level(varOf(collected_[0])));
  if (current_ != nullptr) {
    current_->removeWatches(s);
    // Tested after the undo, which may have released the clause; a remaining reason must outlive
    // its assignment because conflict analysis can still ask it for literals.
    if (current_->locked(s)) {
      kept_.push_back(current_.release());
    } else {
      current_.reset();
    }
  }
  if (s.decisionLevel() == s.rootLevel()) return false;

  const uint32_t n = collected_.size();
  if (n > 1) {
    // Position 0 already has the highest level, so the second watch goes to the highest of the
    // rest: levels 5, 2, 4 give watch 2. A single literal needs no clause, only the conflict.
    uint32_t watch = 1;
    for (uint32_t i = 2; i < n; ++i) {
      if (s.level(varOf(collected_[i])) > s.level(varOf(collected_[watch]))) watch = i;
    }
    // The clause is made over the complements in place; the collected
    // literals are restored for the conflict below.
    for (Literal& x : collected_) x = complement(x);
    current_.reset(Clause::newLearntClause(s, collected_, CT_CONFLICT, watch));
    for (Literal& x : collected_) x = complement(x);
  }
  // All collected literals are true: together they violate the exclusion.
  assert(!s.hasConflict());
  s.conflict().swap(collected_);
  return s.resolveConflict();
}

uint64_t CBConsequences::numModels(const Solver& s) const { return s.stats().models != 0 ? 1 : 0; }

void CBConsequences::endSearch(const Solver& s) {
  if (quiet_ && s.stats().models != 0) printConsequences();
}

void CBConsequences::printConsequences() {
  std::fputs(kind_ == CAUTIOUS_CONSEQUENCES ? "Cautious" : "Brave", stdout);
  std::fputs(" consequences: \n", stdout);
  for (const SymbolEntry& e : table_->entries) {
    if (e.nameSize == 0 || !isMarked(e.lit)) continue;
    const std::string_view name = table_->name(e);
    std::fwrite(name.data(), 1, name.size(), stdout);
    std::fputc(' ', stdout);
  }
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace Plenk
