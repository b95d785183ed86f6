// NerifSolver: the function and constraint extension.
//
// F-terms (non-Herbrand function terms such as f(3)) get their values from
// seed t-atoms, "f-term #= constant": a seed that becomes true records its
// constant as the value of its f-term at the current decision level, and a
// backjump below that level takes the value back. After each round of new
// t-atom literals every registered t-atom is examined again (brute-force
// propagation: no watches, no incremental state). A t-atom whose f-terms
// all have values is evaluated and forced to agree with its relation; one
// that cannot be evaluated yet still propagates through three nogoods:
//  - closure: when every satisfying combination of seed values of a true
//    t-atom gives an open f-term the same value, the seeds of that value
//    are forced true;
//  - regular: a false t-atom with one open f-term forces false the seeds of
//    the first value that would satisfy it;
//  - special: a t-atom one of whose f-terms has no seed left that is not
//    false is forced false.
// Every literal the extension forces carries a NerifConstraint that lists
// the true literals explaining it, so conflict analysis can resolve it.
//
// Evaluation errors in values the search really chose throw NerifError;
// while the nogoods try values speculatively, an error only means that the
// try does not satisfy the t-atom.
#ifndef ZORVANE_EXTENSION_NERIF_SOLVER_H
#define ZORVANE_EXTENSION_NERIF_SOLVER_H

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "extension/csp_constraint.h"
#include "extension/csp_solver.h"
#include "solver/constraint.h"
#include "solver/literal.h"
#include "solver/pod_vector.h"

namespace Plenk {

class Solver;
class ProgramBuilder;

// Written by the NerifSolver constructor; trace lines of the extension go
// to standard error only while it is set.
extern bool nerifDebug;

// An evaluation error that ends the run: what() is the complete message,
// without the line end; the entry point writes it to standard error
// followed by a line end and exits with code 1, printing no statistics.
class NerifError : public std::runtime_error {
 public:
  explicit NerifError(const std::string& message) : std::runtime_error(message) {}
};

class NerifSolver : public CSPSolver {
 public:
  // The value of an f-term or of an evaluated expression.
  struct TermValue {
    bool symbolic = false;  // value is the symbol id of a constant
    int32_t value = 0;
    friend bool operator==(const TermValue& a, const TermValue& b) {
      return a.symbolic == b.symbolic && a.value == b.value;
    }
    friend bool operator!=(const TermValue& a, const TermValue& b) { return !(a == b); }
  };

  // One side of a relation in post-order, so that evaluation needs neither
  // recursion nor allocation. A RELATION node or a node of unknown type
  // inside a side is a leaf here (its evaluation fails before its children
  // would be looked at).
  using Code = std::vector<const CSPConstraint*>;

  // One registered t-atom.
  struct TAtom {
    // A record over a deep copy of tree, with the seed detection run.
    explicit TAtom(const CSPConstraint& tree);
    TAtom(const TAtom&) = delete;
    TAtom& operator=(const TAtom&) = delete;

    // Sets isSeed, leftNotFTerm, rightNotFTerm and, for seeds, fterm,
    // fTermShown, fTermHidden and seedValue. A seed is an EQ relation of
    // exactly one f-term side, a SYMBOL leaf, and a SYMBOL or INTEGER leaf.
    void detectSeedTAtom();
    // Symbol ids of the SYMBOL leaves with isFTerm set, in pre-order, left
    // before right, duplicates kept; false when the tree holds a node of
    // unknown type, whose code goes to badType.
    static bool collectFTerms(const CSPConstraint& tree, std::vector<int>& out, int& badType);

    CSPConstraint expression;  // root: a RELATION node
    bool isSeed = false;
    TermValue seedValue;  // seeds: the value given to fterm when true
    int fterm = -1;       // seeds: symbol id of the f-term
    Literal literal = 0;  // solver literal of the atom, from initialize on
    Var variable = 0;
    std::string name;  // the atom's printed name, from initialize on
    bool leftNotFTerm = false;
    bool rightNotFTerm = false;
    bool fTermShown = false;   // seeds: shown flag of the f-term side
    bool fTermHidden = false;  // seeds: hidden flag of the f-term side

    // Derived once from expression.
    std::vector<int> fTerms;  // collectFTerms of the whole tree
    bool hasBadType = false;  // the tree holds a node of unknown type ...
    int badType = 0;          // ... with this type code
    Code leftCode;
    Code rightCode;
  };

  // The reason of a literal forced by the extension. Never watched and never
  // added to the solver; it lives as the Antecedent of what it forced.
  class NerifConstraint : public Constraint {
   public:
    explicit NerifConstraint(NerifSolver* o) : owner(o) {}
    // Collects the reason of a literal to be forced for c into the owner's
    // scratch list: c itself when useSelf, then per f-term of c its seeds
    // that explain it (reasonTruthValue: for an f-term with a value the
    // seeds of that value, else its true seeds; otherwise the seeds of
    // other values, else its false seeds), each as its true literal. The
    // object itself is made only when a literal is really forced with it
    // (forceWithScratch).
    static void createStandard(NerifSolver* owner, TAtom* c, bool useSelf, bool reasonTruthValue);

    PropResult propagate(const Literal&, uint32_t&, Solver&) override { return PropResult(); }
    void reason(const Literal& p, LitVec& out) override;
    ConstraintType type() const override { return CT_STATIC; }

    NerifSolver* owner;
    LitVec reasonLiterals;  // each true when the reason was made
    std::string description;  // name of the t-atom it was made for
  };

  // lazyLearn, useCdg, weakAnswerSets and numAnswerSets have no effect;
  // debug sets nerifDebug.
  NerifSolver(bool lazyLearn, bool useCdg, bool weakAnswerSets, int numAnswerSets, bool debug);
  ~NerifSolver() override;

  // ---- CSPSolver ----------------------------------------------------------
  void hook() override {}
  void addConstraint(const CSPConstraint& tAtom, int atomUid) override;
  void setSolver(Solver& s) override;
  // Forces the extra atom false, maps the first record of each atom uid to
  // the atom's solver literal (the symbol table's for a named atom, else the
  // builder's) and freezes its variable, so that SAT preprocessing keeps it,
  // records the values of seeds true at level 0 and propagates once. Runs
  // before the solver's constraints are ended.
  bool initialize(ProgramBuilder& builder) override;
  bool isTAtomLiteral(Literal p) const override {
    const Var v = varOf(p);
    return v + 1 < varStart_.size() && varStart_[v] != varStart_[v + 1];
  }
  bool propagate(const LitVec& newLiterals, bool& again) override;
  void backjump(uint32_t level) override;
  bool acceptModel() override { return true; }
  bool keepAssignment() override { return false; }
  void printAssignment() override;
  void setAllFTerms() override { allFTerms = true; }
  void setFTerm(int name, int arity) override;
  bool isFTerm(int name, int arity) const override;
  void hideAllFTerms() override { hideAll = true; }
  void setFTermVisibility(int name, int arity, bool shown) override;
  bool isShownFTerm(int name, int arity) const override;
  bool isHiddenFTerm(int name, int arity) const override;

  // The solver bridge asks this before addConstraint; changes no state.
  bool isSeedTAtom(const CSPConstraint& tree) const;

  // Appends what printAssignment prints: "name#=value " for each visible
  // f-term with a value, in symbol-id order.
  void appendAssignment(std::string& out) const;
  // The printed form of a tree (operators and relations over indented
  // operand lines), names resolved through the symbol table.
  std::string constraintText(const CSPConstraint& tree) const;
  // Writes constraintText to standard error.
  void printConstraint(const CSPConstraint& tree) const;
  // "<true,5>" / "<false,5>".
  static std::string valueToString(const TermValue& v);

  // a relation b for the relation codes of CSPConstraint. Throws NerifError
  // for an ordering between an integer and a constant and for an unknown
  // code; an ordering between two constants warns and compares their ids.
  static bool compareValues(const TermValue& a, int relation, const TermValue& b);

  // ---- inspection ---------------------------------------------------------
  int numTerms() const { return n_terms; }
  bool hasValue(int id) const { return id >= 0 && id < n_terms && termAssigned[id] != 0; }
  // Meaningful only while hasValue(id).
  TermValue valueOf(int id) const { return termValue[id]; }
  uint32_t levelOf(int id) const { return termLevel[id]; }
  // Registered records: per atom uid before initialize, afterwards the ones
  // kept.
  size_t numTAtoms() const;
  // Reasons alive (forcing literals) and kept for reuse.
  uint32_t numLiveReasons() const { return liveReasons_.size(); }
  uint32_t numSpareReasons() const { return spareReasons_.size(); }

 private:
  enum EvalResult { evalValue, evalOpen, evalError };

  struct LiveReason {
    NerifConstraint* reason;
    uint32_t level;  // decision level of the literals forced with it
  };

  // ---- registration (nerif_solver.cpp) ----------------------------------
  void registerTerms(const CSPConstraint& tree);
  bool recordTermAssignment(TAtom* seed);
  Literal atomLiteral(const ProgramBuilder& builder, int uid) const;
  void traceSymbolTable(const ProgramBuilder& builder) const;

  // ---- evaluation (nerif_evaluate.cpp) -----------------------------------
  // Evaluates one side; on evalError the message is in evalMessage_.
  EvalResult evaluate(const Code& code, TermValue& out);
  // Throws NerifError where evaluate fails; false: an f-term has no value.
  bool getValueOfConstraint(const Code& code, TermValue& out);
  // Both sides under the present values, speculative ones included: an
  // open f-term or an evaluation error means "not satisfied".
  bool isTAtomSatisfied(TAtom* t);
  // 1 true, 0 false, -1 an error, whose message goes to error.
  static int compare(const TermValue& a, int relation, const TermValue& b, std::string* error);
  void fail(const std::string& message);  // traces and throws NerifError
  const std::vector<int>& fTermsOf(const TAtom* t) const;

  // ---- propagation (nerif_propagate.cpp) ---------------------------------
  bool bruteForcePropagate(bool& again);
  bool closureNogoodLeftToRight(TAtom* c, bool& again);
  void exploreRecursivelyClosure(TAtom* c, uint32_t depth);
  bool regularNogoodLeftToRight(TAtom* c, bool& again);
  bool specialNogoodTriggered(TAtom* t);
  // Forces p with the literals of reasonScratch_ (computed for c). The
  // reason object is made once per step, on the first literal really
  // assigned, and shared by later ones in `made`; a literal that already
  // holds needs none, a conflict uses conflictReason_.
  bool forceWithScratch(Literal p, TAtom* c, NerifConstraint*& made);
  NerifConstraint* acquireReason();
  void setTemporaryValue(int id, const TermValue& v) {
    termValue[id] = v;
    termAssigned[id] = 1;
  }

  // ---- state ----------------------------------------------------------------
  bool allFTerms = false;
  bool hideAll = false;
  std::vector<std::pair<int, int>> shownFTerms;   // (name, arity)
  std::vector<std::pair<int, int>> hiddenFTerms;  // (name, arity)
  std::vector<std::pair<int, int>> fTerms;        // declared (name, arity)
  // Indexed by symbol id, n_terms entries each.
  std::vector<TermValue> termValue;
  std::vector<uint8_t> termAssigned;
  std::vector<uint32_t> termLevel;
  int n_terms = 0;
  // Per f-term symbol id, its seeds in the order of initialization.
  std::vector<std::vector<TAtom*>> seedTAtoms;
  // Until initialize: every registration, keyed by atom uid. Afterwards
  // empty; the kept records lie in byVariable_.
  std::map<int, std::vector<std::unique_ptr<TAtom>>> tAtoms;
  Solver* solver = nullptr;

  // From initialize on: the records in ascending order of variable (uid
  // order within one variable); the records of variable v are
  // byVariable_[varStart_[v] .. varStart_[v + 1]).
  std::vector<std::unique_ptr<TAtom>> byVariable_;
  PodVector<uint32_t> varStart_;
  // Symbol ids with a recorded value, in the order recorded (so by
  // non-decreasing level); a backjump pops from the end.
  PodVector<int> termTrail_;

  // Reasons of assigned literals, by non-decreasing level; a backjump moves
  // those above its level to the spares, which later steps reuse. Owned.
  PodVector<LiveReason> liveReasons_;
  PodVector<NerifConstraint*> spareReasons_;
  std::unique_ptr<NerifConstraint> conflictReason_;
  LitVec reasonScratch_;

  // Evaluation and closure scratch.
  PodVector<TermValue> evalStack_;
  std::string evalMessage_;
  std::vector<int> open_;  // the open f-terms U of the closure nogood
  PodVector<TermValue> commonValues_;
  PodVector<uint8_t> inCommon_;
  PodVector<uint8_t> seen_;
  int nInCommon_ = 0;
  std::string printScratch_;
};

}  // namespace Plenk

#endif
