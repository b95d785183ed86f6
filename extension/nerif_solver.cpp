// NerifSolver state: declarations and visibility of f-terms, registration
// of t-atoms, seed detection, initialization from the program builder,
// undoing values on backjumps and printing them with each answer.
#include "extension/nerif_solver.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <iostream>

#include "logic_program/program_builder.h"
#include "solver/solver.h"
#include "solver/symbol_table.h"

namespace Plenk {

// One flag for the whole process: each NerifSolver constructed overwrites it, so the setting of
// the latest one applies to all.
bool nerifDebug = false;

namespace {

// A linear scan, for which repeated pairs in the list do no harm; the declaration methods append
// without looking for duplicates.
bool containsPair(const std::vector<std::pair<int, int>>& list, int name, int arity) {
  for (const std::pair<int, int>& e : list) {
    if (e.first == name && e.second == arity) return true;
  }
  return false;
}

bool isLeafOf(const CSPConstraint* n, int type) { return n != nullptr && n->type == type; }

// Post-order code of one side. OPERATOR nodes list their operands first;
// every other node is a leaf of the code.
void compileSide(const CSPConstraint* side, NerifSolver::Code& code) {
  code.clear();
  // A missing side gets an empty code, which evaluate reports as a side without a value.
  if (side == nullptr) return;
  struct Pending {
    const CSPConstraint* node;
    bool expanded;
  };
  // An operator passes through the stack twice: first it goes back marked as expanded with its
  // operands on top, then it is emitted after them. The left operand is pushed last and so comes
  // out first: a - b yields a, b, -. The explicit stack keeps deep trees from exhausting the call
  // stack.
  std::vector<Pending> pending{{side, false}};
  while (!pending.empty()) {
    Pending p = pending.back();
    pending.pop_back();
    const CSPConstraint* n = p.node;
    if (n->type != CSPConstraint::OPERATOR || p.expanded) {
      code.push_back(n);
      continue;
    }
    pending.push_back({n, true});
    // ABS has no right operand, whatever the node holds.
    if (n->value != CSPConstraint::ABS && n->right != nullptr) pending.push_back({n->right, false});
    if (n->left != nullptr) pending.push_back({n->left, false});
  }
}

}  // namespace

// ---- t-atom records ---------------------------------------------------------

NerifSolver::TAtom::TAtom(const CSPConstraint& tree) : expression(tree) {
  detectSeedTAtom();
  // An unknown node type is only remembered here, so registration still succeeds; fTermsOf throws
  // when the list is first needed.
  hasBadType = !collectFTerms(expression, fTerms, badType);
  // The codes hold pointers into this record's own copy of the tree, not into the caller's. The
  // record therefore has to stay at one address, and containers hold it through unique_ptr.
  compileSide(expression.left, leftCode);
  compileSide(expression.right, rightCode);
}

// A seed is an equality between one f-term leaf and one constant leaf, in either order, so X#=5
// and 5#=X both qualify. When such a t-atom is true it gives its f-term a value, and its seedValue
// is a candidate in the nogood searches.
void NerifSolver::TAtom::detectSeedTAtom() {
  const CSPConstraint* l = expression.left;
  const CSPConstraint* r = expression.right;
  // Both flags are set before the first early return because addConstraint prints them for t-atoms
  // that are no seeds, too.
  leftNotFTerm = l == nullptr || !l->isFTerm;
  rightNotFTerm = r == nullptr || !r->isFTerm;
  isSeed = false;
  if (expression.type != CSPConstraint::RELATION || expression.value != CSPConstraint::EQ) return;
  // Equal flags mean two f-terms or two non-f-terms, and neither pairing fixes a value.
  if (leftNotFTerm == rightNotFTerm) return;
  const CSPConstraint* f = leftNotFTerm ? r : l;
  const CSPConstraint* c = leftNotFTerm ? l : r;
  // A constant side that is no leaf has no value to give (its value word
  // would be an operator code): such a t-atom is evaluated like any other.
  if (!isLeafOf(f, CSPConstraint::SYMBOL)) return;
  if (!isLeafOf(c, CSPConstraint::SYMBOL) && !isLeafOf(c, CSPConstraint::INTEGER)) return;
  isSeed = true;
  fterm = f->value;
  // The visibility marks are copied because appendAssignment takes them from an f-term's first
  // seed.
  fTermShown = f->shown;
  fTermHidden = f->hidden;
  // A constant with symbol id 4 becomes the value <true,4> and the integer 4 becomes <false,4>, so
  // the two stay distinguishable.
  seedValue.symbolic = c->type == CSPConstraint::SYMBOL;
  seedValue.value = c->value;
}

// Lists f-terms from left to right, once per occurrence. On false, badType is set and out holds
// only the part collected before the unknown node, so the list must not be used.
bool NerifSolver::TAtom::collectFTerms(const CSPConstraint& tree, std::vector<int>& out,
                                       int& badType) {
  out.clear();
  std::vector<const CSPConstraint*> pending{&tree};
  while (!pending.empty()) {
    const CSPConstraint* n = pending.back();
    pending.pop_back();
    switch (n->type) {
      case CSPConstraint::SYMBOL:
        if (n->isFTerm) out.push_back(n->value);
        break;
      case CSPConstraint::INTEGER:
        break;
      case CSPConstraint::OPERATOR:
      case CSPConstraint::RELATION:
        // The right child goes on the stack first so that the left one is visited first.
        if (n->right != nullptr) pending.push_back(n->right);
        if (n->left != nullptr) pending.push_back(n->left);
        break;
      default:
        badType = n->type;
        return false;
    }
  }
  return true;
}

// The single access path to the f-term list, so that a partial list from a tree with an unknown
// node is never worked on. The reference is valid as long as the record is.
const std::vector<int>& NerifSolver::fTermsOf(const TAtom* t) const {
  if (t->hasBadType) {
    throw NerifError("internal error: unknown term type " + std::to_string(t->badType));
  }
  return t->fTerms;
}

// ---- construction and declarations -----------------------------------------

NerifSolver::NerifSolver(bool lazyLearn, bool useCdg, bool weakAnswerSets, int numAnswerSets,
                         bool debug)
    : conflictReason_(new NerifConstraint(this)) {
  (void)lazyLearn;
  (void)useCdg;
  (void)weakAnswerSets;
  (void)numAnswerSets;
  nerifDebug = debug;
}

// Each reason object is in exactly one of the two lists, since acquireReason and backjump move it
// from one to the other, so nothing is deleted twice. The conflict object is in neither and has
// its own owner.
NerifSolver::~NerifSolver() {
  for (const LiveReason& r : liveReasons_) delete r.reason;
  for (NerifConstraint* r : spareReasons_) delete r;
}

void NerifSolver::setFTerm(int name, int arity) {
  fTerms.emplace_back(name, arity);
  if (nerifDebug) std::cerr << "NerifSolver::setFTerm(" << name << "," << arity << ")\n";
}

bool NerifSolver::isFTerm(int name, int arity) const {
  return allFTerms || containsPair(fTerms, name, arity);
}

// Entries are only added, so a pair declared both shown and hidden is in both lists and both
// queries answer true for it.
void NerifSolver::setFTermVisibility(int name, int arity, bool shown) {
  (shown ? shownFTerms : hiddenFTerms).emplace_back(name, arity);
}

bool NerifSolver::isShownFTerm(int name, int arity) const {
  return containsPair(shownFTerms, name, arity);
}

bool NerifSolver::isHiddenFTerm(int name, int arity) const {
  return containsPair(hiddenFTerms, name, arity);
}

// ---- registration -----------------------------------------------------------

bool NerifSolver::isSeedTAtom(const CSPConstraint& tree) const { return TAtom(tree).isSeed; }

// Checks the tree, makes room for its symbol ids and stores a copy under the uid. The records wait
// in tAtoms until initialize binds them to literals.
void NerifSolver::addConstraint(const CSPConstraint& tree, int atomUid) {
  // The test comes before any state changes, so a rejected tree leaves nothing behind.
  if (tree.type != CSPConstraint::RELATION || tree.left == nullptr || tree.right == nullptr) {
    throw std::invalid_argument("NerifSolver::addConstraint: the t-atom is no relation");
  }
  if (nerifDebug) {
    std::cerr << "addConstraint:\n  uid=" << atomUid << "\n  t-atom=" << constraintText(tree)
              << "\n------------------\n";
  }
  // Runs before the record is stored, so a negative id throws without leaving a t-atom whose ids
  // have no array entries.
  registerTerms(tree);
  std::unique_ptr<TAtom> record(new TAtom(tree));
  if (nerifDebug) {
    std::cerr << "  left side: " << (record->leftNotFTerm ? "constant" : "f-term")
              << "; right side: " << (record->rightNotFTerm ? "constant" : "f-term") << "\n";
    if (record->isSeed) {
      std::cerr << "NerifSolver::TAtom::detectSeedTAtom(): seed t-atom detected; fterm="
                << record->fterm << "; val=" << valueToString(record->seedValue) << "\n";
    }
  }
  // Order matters when a uid repeats, because initialize uses the record that was added first.
  tAtoms[atomUid].push_back(std::move(record));
}

void NerifSolver::registerTerms(const CSPConstraint& tree) {
  const std::vector<int> ids = tree.collectSymbols();
  // Starting from the largest id already covered means that a tree with no symbols, or only
  // smaller ids, changes nothing.
  int largest = n_terms - 1;
  for (int id : ids) {
    // Ids come from internSymbol; a negative one would index nothing.
    if (id < 0) throw std::invalid_argument("NerifSolver::addConstraint: negative symbol id");
    largest = std::max(largest, id);
  }
  if (largest < n_terms) return;
  // Registration precedes initialize, so no value is lost here.
  assert(termTrail_.empty());
  // The arrays are indexed directly by id, so they must reach the largest one: with n_terms at 3
  // and ids 1 and 6, n_terms becomes 7. The assignments below reset all entries, old ones
  // included.
  n_terms = largest + 1;
  termValue.assign(static_cast<size_t>(n_terms), TermValue());
  termAssigned.assign(static_cast<size_t>(n_terms), 0);
  termLevel.assign(static_cast<size_t>(n_terms), 0);
  if (nerifDebug) std::cerr << "n_terms now " << n_terms << "\n";
}

// Both containers are counted because initialize moves records from tAtoms to byVariable_. Two
// records under one uid count as 2 before that and as 1 afterwards.
size_t NerifSolver::numTAtoms() const {
  size_t n = byVariable_.size();
  for (const auto& entry : tAtoms) n += entry.second.size();
  return n;
}

// The solver is kept as a plain pointer and not owned. Until this call it is null, which
// initialize refuses.
void NerifSolver::setSolver(Solver& s) {
  solver = &s;
  s.setCSPSolver(this);
}

// ---- initialization ---------------------------------------------------------

Literal NerifSolver::atomLiteral(const ProgramBuilder& builder, int uid) const {
  const PodVector<SymbolEntry>& entries = builder.symbols.entries;
  // A symbol table entry with a name takes precedence over the atom's own literal.
  if (uid >= 0 && static_cast<size_t>(uid) < entries.size() && entries[uid].nameSize != 0) {
    return unmarked(entries[uid].lit);
  }
  // No name: the atom's own literal, through its representative when
  // preprocessing merged it into another atom.
  if (uid < 0 || static_cast<uint32_t>(uid) >= builder.atoms.size()) return falseLiteral;
  uint32_t atom = static_cast<uint32_t>(uid);
  // Follows the chain of merged atoms, for instance 7 to 4 to 2, and then takes the literal of
  // atom 2. It ends at an atom that has no entry, maps to itself or maps out of range, and the
  // step limit ends it even if the mapping contains a cycle.
  for (uint32_t steps = 0; steps < builder.atoms.size(); ++steps) {
    auto next = builder.atomMap.find(atom);
    if (next == builder.atomMap.end() || next->second == atom ||
        next->second >= builder.atoms.size()) {
      break;
    }
    atom = next->second;
  }
  return unmarked(builder.atoms[atom]->lit);
}

void NerifSolver::traceSymbolTable(const ProgramBuilder& builder) const {
  std::cerr << "in NerifSolver::initialize()\natom/variable mapping:\n";
  const PodVector<SymbolEntry>& entries = builder.symbols.entries;
  for (size_t id = 0; id != entries.size(); ++id) {
    const Literal x = unmarked(entries[id].lit);
    std::cerr << "  atom " << id << " (" << builder.symbols.name(entries[id])
              << "): var=" << varOf(x)
              << " trueValue=" << static_cast<int>(trueValue(x))
              << " sign=" << (isNegative(x) ? "-" : "+") << "\n";
  }
}

// Binds the collected t-atoms to solver literals, records the values of seeds that are already
// true, builds the per-variable index and makes the first propagation pass. All t-atoms must be
// registered by then, as tAtoms is emptied here and seedTAtoms is sized to the current n_terms.
bool NerifSolver::initialize(ProgramBuilder& builder) {
  if (solver == nullptr) throw std::logic_error("NerifSolver::initialize before setSolver");
  Solver& s = *solver;
  if (nerifDebug) traceSymbolTable(builder);

  // A negative extraAtom means there is none. Otherwise its literal must be false, and a failing
  // force makes the program inconsistent.
  if (builder.extraAtom >= 0) {
    const Literal extra = atomLiteral(builder, builder.extraAtom);
    if (nerifDebug) {
      std::cerr << "attempting to set the extra literal to false: var=" << varOf(extra) << "\n";
    }
    if (!s.force(complement(extra), Antecedent())) return false;
  }

  // First record of each uid, in uid order; later ones of a uid are dropped.
  std::vector<std::unique_ptr<TAtom>> kept;
  kept.reserve(tAtoms.size());
  seedTAtoms.assign(static_cast<size_t>(n_terms), std::vector<TAtom*>());
  // A clash between seeds is only noted during the loop, so that every record is still bound and
  // indexed before false is returned.
  bool consistent = true;
  for (auto& entry : tAtoms) {
    std::unique_ptr<TAtom>& t = entry.second.front();
    const Literal x = atomLiteral(builder, entry.first);
    // Guards the accesses by variable number that follow, both to the solver's state and to
    // varStart_.
    if (varOf(x) > s.numVars()) {
      throw std::logic_error("NerifSolver::initialize: atom literal without a solver variable");
    }
    t->literal = x;
    t->variable = varOf(x);
    // SAT preprocessing runs after this; an eliminated variable would get
    // its value without the extension seeing it.
    if (t->variable != 0) s.state(t->variable).flags |= VarState::frozenFlag;
    const PodVector<SymbolEntry>& entries = builder.symbols.entries;
    // For a uid outside the symbol table the name stays empty; it is used only in trace output and
    // reason descriptions.
    if (entry.first >= 0 && static_cast<size_t>(entry.first) < entries.size()) {
      t->name = builder.symbols.name(entries[entry.first]);
    }
    if (nerifDebug) {
      std::cerr << "t-atom var=" << t->variable << " uid=" << entry.first << " lit=" << x
                << " tree=" << constraintText(t->expression) << "\n  isTrue=" << s.isTrue(x)
                << "; isFalse=" << s.isFalse(x) << "; name=" << t->name << "\n";
    }
    // Seeds join their f-term's list, and record values, in uid order.
    if (t->isSeed) {
      seedTAtoms[t->fterm].push_back(t.get());
      // If X#=1 and X#=2 are both true at this point, the second one fails to record and the
      // program is inconsistent.
      if (s.isTrue(x) && !recordTermAssignment(t.get())) consistent = false;
    }
    // Only the owning pointer moves, here and in the sort below, so the raw pointers already
    // stored in seedTAtoms stay valid.
    kept.push_back(std::move(t));
  }
  tAtoms.clear();
  // A stable sort keeps t-atoms that share a variable in uid order.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const std::unique_ptr<TAtom>& a, const std::unique_ptr<TAtom>& b) {
                     return a->variable < b->variable;
                   });
  byVariable_ = std::move(kept);
  varStart_.clear();
  // Counting each variable one position to the right and then summing turns the counts into start
  // positions. With three variables and t-atoms on 1, 1 and 3, the counts 0 0 2 0 1 become 0 0 2 2
  // 3: variable 1 owns positions 0 and 1, variable 2 none and variable 3 position 2. The two extra
  // entries cover variable 0 and the end of the last bucket.
  varStart_.resize(s.numVars() + 2, 0);
  for (const std::unique_ptr<TAtom>& t : byVariable_) ++varStart_[t->variable + 1];
  for (uint32_t v = 1; v < varStart_.size(); ++v) varStart_[v] += varStart_[v - 1];
  if (!consistent) return false;
  bool again = false;
  return bruteForcePropagate(again);
}

// ---- values -------------------------------------------------------------------

bool NerifSolver::recordTermAssignment(TAtom* seed) {
  const int f = seed->fterm;
  assert(f >= 0 && f < n_terms);
  if (!termAssigned[f]) {
    // The trail stays in non-decreasing level order, so that a backjump
    // pops exactly the values recorded above its level.
    assert(termTrail_.empty() || termLevel[termTrail_.back()] <= solver->decisionLevel());
    termValue[f] = seed->seedValue;
    termAssigned[f] = 1;
    termLevel[f] = solver->decisionLevel();
    termTrail_.push_back(f);
    if (nerifDebug) {
      std::cerr << "recording assignment: term " << symbolName(f) << " set to value "
                << valueToString(seed->seedValue) << "\n";
    }
    return true;
  }
  // A second seed with the same value adds no trail entry, so the value keeps the level at which
  // it was first recorded and survives until that level is undone.
  if (termValue[f] == seed->seedValue) {
    if (nerifDebug) {
      std::cerr << "assignment already recorded: term " << symbolName(f) << ", value "
                << valueToString(termValue[f]) << "\n";
    }
    return true;
  }
  if (nerifDebug) {
    std::cerr << "nerifsolver:recordTermAssignment() detected inconsistency on the FACTS: "
              << valueToString(termValue[f]) << " vs " << valueToString(seed->seedValue) << "\n";
  }
  // Nothing has been changed; reporting the conflict is left to the caller.
  return false;
}

// Undoes values and reasons in step with the solver. Entries recorded at the given level itself
// stay: with trail levels 0, 2 and 3, a backjump to 1 removes the last two.
void NerifSolver::backjump(uint32_t level) {
  if (nerifDebug) {
    std::cerr << "Backjump to level(+1?) " << level << " from level solver: "
              << (solver != nullptr ? solver->decisionLevel() : 0) << "\n";
  }
  while (!termTrail_.empty() && termLevel[termTrail_.back()] > level) {
    const int f = termTrail_.back();
    termTrail_.pop_back();
    // Only the flag is cleared. termValue and termLevel keep their old contents, so they mean
    // something only while termAssigned is set.
    termAssigned[f] = 0;
    if (nerifDebug) {
      std::cerr << "undoing assignment to term #" << f << "; val=" << valueToString(termValue[f])
                << "; old_level=" << termLevel[f] << "\n";
    }
  }
  // The literals forced above the level are unassigned by this backjump,
  // so nothing refers to their reasons any more.
  while (!liveReasons_.empty() && liveReasons_.back().level > level) {
    // The object goes back for reuse with its old literals still inside; forceWithScratch
    // overwrites them when it hands the object out again.
    spareReasons_.push_back(liveReasons_.back().reason);
    liveReasons_.pop_back();
  }
}

// ---- printing -----------------------------------------------------------------

void NerifSolver::appendAssignment(std::string& out) const {
  for (int i = 0; i < n_terms; ++i) {
    if (!termAssigned[i]) continue;
    bool shown = false;
    bool hidden = false;
    // Visibility comes from the first seed in uid order. The size test covers calls made before
    // initialize has filled seedTAtoms; without a seed, neither mark is set.
    if (static_cast<size_t>(i) < seedTAtoms.size() && !seedTAtoms[i].empty()) {
      shown = seedTAtoms[i].front()->fTermShown;
      hidden = seedTAtoms[i].front()->fTermHidden;
    }
    // An explicit show wins over both other settings. Without it, an f-term is left out if it is
    // hidden itself or if all are hidden by default.
    if (!shown && (hideAll || hidden)) continue;
    out += symbolName(i);
    out += "#=";
    const TermValue& v = termValue[i];
    // A symbolic value is printed by its constant's name and an integer as digits, so X with value
    // 5 appears as X#=5 followed by a space.
    out += v.symbolic ? symbolName(v.value) : std::to_string(v.value);
    out += ' ';
  }
}

// The whole line is built in a reused buffer and written in one call. No newline is added.
void NerifSolver::printAssignment() {
  printScratch_.clear();
  appendAssignment(printScratch_);
  std::fwrite(printScratch_.data(), 1, printScratch_.size(), stdout);
}

// Trace form of a value: the constant with symbol id 4 reads <true,4> and the integer -3 reads
// <false,-3>.
std::string NerifSolver::valueToString(const TermValue& v) {
  return std::string("<") + (v.symbolic ? "true" : "false") + "," + std::to_string(v.value) + ">";
}

}  // namespace Plenk
