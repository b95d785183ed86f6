// Plenk::ProgramBuilder: a ground logic program collected atom by atom and
// rule by rule, kept as a graph of atom nodes and body nodes.
//
// Every rule is simplified as it arrives (BuilderRule::simplify): repeated
// and complementary body literals, heads that defeat themselves and bounds
// that can never or always be reached are settled in one pass over body and
// heads, with one byte of marks per atom that the same operation clears
// again, so no clearing pass over all atoms is ever needed. Rules with equal
// bodies share one body node: bodies are keyed by an order-independent sum
// of per-literal hashes, and a candidate is confirmed by testing its
// literals against the marks the rule just set, without sorting.
//
// Builder literals use the Literal encoding with atom ids in place of
// variables: atom << 2, bit 1 set for "not atom", bit 0 clear.
//
// The nodes are rewritten later by program preprocessing and read by the
// translation into solver constraints and by the unfounded-set check, which
// is why their fields are public. The tables hold pointers, so node
// addresses stay valid while the tables grow. Nodes are carved in creation
// order from blocks the builder owns (fixed-size blocks of atom nodes, a
// bump area for the variable-size body nodes) and freed with the blocks,
// which saves an allocation per node and keeps nodes of neighbouring ids
// together; in a large program the blocks lie on huge pages (BlockStore).
#ifndef ZORVANE_LOGIC_PROGRAM_PROGRAM_BUILDER_H
#define ZORVANE_LOGIC_PROGRAM_PROGRAM_BUILDER_H

#include <cassert>
#include <cstdint>
#include <forward_list>
#include <map>
#include <memory>
#include <utility>

#include "logic_program/block_store.h"
#include "logic_program/body_index.h"
#include "logic_program/id_list.h"
#include "logic_program/unfounded_check.h"
#include "solver/constraint.h"
#include "solver/literal.h"
#include "solver/pod_vector.h"
#include "solver/symbol_table.h"
#include "solver/variable_size.h"

namespace Plenk {

class MinimizeConstraint;
class ProgramBuilder;
class ProgramPreprocessor;
class Solver;

using IdVec = PodVector<uint32_t>;

// Rule kinds, numbered as in the Lparse format; 4 and codes above 6 are
// unused.
enum RuleType : int32_t {
  noRule = 0,  // dropped by simplification
  basicRule = 1,
  constraintRule = 2,
  choiceRule = 3,
  weightRule = 5,
  minimizeRule = 6
};

// Atom ids fit in the 30 bits a builder literal has for them.
constexpr uint32_t maxAtomId = (1u << 30) - 1;
// `scc` of a node in no non-trivial component; `dfsIndex` of a finished one.
constexpr uint32_t noScc = 0x3fffffff;

inline Literal atomLiteral(uint32_t atom, bool positive) {
  assert(atom <= maxAtomId);
  return positive ? posLit(atom) : negLit(atom);
}

// A node literal of 2 or 3 (the constant false) means "no variable".
inline bool hasVariable(Literal nodeLit) { return (nodeLit >> 1) != 1; }

// Bits of ProgramBuilder::atomMarks: the atom occurs positively or
// negatively in the body, or is a head. The two sign bits also serve as the
// scratch marks of solver variables in `varTypes` during preprocessing.
constexpr uint8_t positiveMark = 1;
constexpr uint8_t negativeMark = 2;
constexpr uint8_t headMark = 4;
inline uint8_t signMark(Literal x) { return isNegative(x) ? negativeMark : positiveMark; }

// x clamped to the int32 range: sums of weights are taken in 64 bits and
// saturate where they are stored.
inline int32_t saturateToInt32(int64_t x) {
  if (x > INT32_MAX) return INT32_MAX;
  if (x < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(x);
}

// Hash of one builder literal. Body hashes are sums of these modulo 2^32,
// so they do not depend on the order of the literals.
inline uint32_t literalHash(Literal x) {
  const uint32_t a = varOf(x);
  uint32_t h = isNegative(x) ? ~(a * 0x7fffu) : a * 0x7fffu - 1u;
  h ^= h >> 11;
  h *= 9u;
  h ^= h >> 5;
  h *= 1025u;
  h ^= h >> 16;
  return h;
}

// Result of BuilderRule::simplify.
struct RuleSummary {
  uint32_t hash;  // sum of literalHash over the distinct body literals
  // Sum of the weights (weight rules, minimize statements) or number of
  // body entries (others), taken before repeats are removed.
  int32_t total;
  uint32_t positives : 30;  // distinct positive body literals
  uint32_t value : 2;       // 0 none, 1 the body is true, 2 it must be false
};

// The rule handed to the builder. There is no constructor: a value-
// initialized record is the empty rule. Callers write `type` before adding
// body literals, and write `bound` (and, for weight rules and minimize
// statements, the entries' weights) directly.
struct BuilderRule {
  IdVec heads;        // head atom ids in the order added
  WeightLitVec body;  // builder literals with weights, in the order added
  int32_t bound = 0;  // lower bound of constraint and weight rules
  RuleType type = noRule;

  BuilderRule& clear();
  BuilderRule& addHead(uint32_t atom);
  // The weight is kept for weight rules and minimize statements; every other
  // type gets 1.
  BuilderRule& addToBody(uint32_t atom, bool positive, int32_t weight);
  // 1 unless a weight rule or minimize statement; otherwise the weight of
  // the first body entry with this literal.
  int32_t getWeight(uint32_t atom, bool positive) const;
  // Rewrites the rule in place: literals of weight 0 leave weight rules,
  // repeated body literals leave (merged into one weight where weights
  // count), bounds that are always or never reached make the rule basic or
  // drop it (type noRule), and so do complementary literals and heads that
  // could only be derived when already true (with suppModels such heads
  // support themselves and are kept). Kept literals and heads keep their
  // order. Leaves the marks of the kept body atoms (1 positive, 2 negative)
  // and of the kept heads (4) set in atomMarks, which grows as needed; the
  // caller clears them.
  RuleSummary simplify(PodVector<uint8_t>& atomMarks, bool suppModels = false);
  // Rewrites a simplified choice, constraint or weight rule into basic rules
  // handed to b.addRule; returns their number. Defined with the
  // transformation of extended rules.
  int transform(ProgramBuilder& b, int mode);
  // The encodings behind transform, each returning its number of rules.
  // transformWeight's mode: 1 subsets, 2 auxiliary atoms, 0 chooses by
  // size. The two weight encodings expect the body sorted by weight, highest
  // first, and its suffix sums (entry i the sum of the weights from i on,
  // one entry more than the body).
  int transformChoice(ProgramBuilder& b);
  int transformWeight(ProgramBuilder& b, int mode);
  int transformWeightBySubsets(ProgramBuilder& b, const PodVector<int64_t>& suffixSums);
  int transformWeightWithAuxAtoms(ProgramBuilder& b, const PodVector<int64_t>& suffixSums);
};

// Sums and weights of a constraint or weight body.
struct AggregateInfo {
  int32_t sumWeights = 0;  // sum of all weights
  int32_t bound = 0;       // the rule's bound
  // Aligned with the body's literals; weight bodies only (the weights of a
  // constraint body are all 1).
  std::unique_ptr<int32_t[]> weights;
};

// Node values: value_free (open), value_true, value_false (solver/literal.h).
// No node ever stores 3; readers treat every non-zero value other than 1 as
// false.

struct BuilderAtom {
  BuilderAtom() : scc(noScc), value(value_free), dfsIndex(0), mark(0), fact(0) {}

  // Solver literal; falseLiteral until preprocessing assigns one.
  Literal lit = falseLiteral;
  uint32_t scc : 30;
  uint32_t value : 2;
  uint32_t dfsIndex : 30;  // scratch of the SCC computation
  uint32_t mark : 1;       // scratch mark, always cleared again
  // No support check and no part in the SCC computation (head of a fact,
  // and nodes settled by preprocessing).
  uint32_t fact : 1;
  IdList posOccurrences;  // bodies in which the atom occurs positively
  IdList negOccurrences;  // ... negatively; kept only with eqIterations != 0
  IdList definingBodies;  // bodies that have the atom as a head

  // Reduces definingBodies to live, distinct root bodies (with strong, only
  // those that still list the atom as a head); the count is the number of
  // kept bodies, or with strong the number of distinct body literals among
  // them, each choice body counted on its own. An atom left without bodies
  // gets `fact` and becomes false; false when it was true. Defined with the
  // node maintenance of preprocessing.
  std::pair<bool, uint32_t> simplifyBodies(uint32_t id, ProgramBuilder& b,
                                           ProgramPreprocessor& pre, bool strong);
};

// Hash of a body's literal list when BuilderBody::simplifyBody started (its
// key in bodyIndex) and of the list it left.
struct BodyHashes {
  uint32_t before = 0;
  uint32_t after = 0;
};

// One distinct body, a variable-size object: the node followed by its
// literals, positive ones first, each group in the order of the first rule
// that created the body. Preprocessing only ever shortens the literal list.
class BuilderBody {
  using Block = VariableSize<BuilderBody, uint32_t>;

 public:
  // The node of the simplified rule r (not a minimize statement), in a
  // block of b's body storage: resolves the body atoms and clears their
  // marks. The atoms' occurrence lists are left to the caller, which knows
  // the body id.
  static BuilderBody* create(const BuilderRule& r, const RuleSummary& s, ProgramBuilder& b);
  // Destroys the node; its block stays with the builder's body storage.
  void destroy();
  BuilderBody(const BuilderBody&) = delete;
  BuilderBody& operator=(const BuilderBody&) = delete;

  uint32_t* lits() { return Block::elements(this); }
  const uint32_t* lits() const { return Block::elements(this); }

  RuleType kind() const {
    if (aggregate) return aggregate->weights ? weightRule : constraintRule;
    return choice ? choiceRule : basicRule;
  }
  // max(bound, 0) for constraint and weight bodies, the size otherwise.
  int32_t bound() const {
    if (aggregate) return aggregate->bound > 0 ? aggregate->bound : 0;
    return static_cast<int32_t>(size);
  }
  // Weight of the i-th positive or the i-th negative literal.
  int32_t weight(uint32_t i, bool positive) const {
    if (!aggregate || !aggregate->weights) return 1;
    assert(positive ? i < positives : positives + i < size);
    return aggregate->weights[positive ? i : positives + i];
  }

  // ---- node maintenance during preprocessing --------------------------------
  // Takes the weight of the first positive literal of atom off the
  // threshold; true when the threshold has been reached.
  bool onAtomSupported(uint32_t atom);
  // Sorts `heads` ascending and removes repeated ids.
  void sortHeads();
  // Same kind, bound and literal set; never true for a weight body.
  bool equals(const BuilderBody& other) const;
  // Rewrites the literals under atomMap and the atom values (with strong an
  // atom without a variable counts as false), merging repeats and detecting
  // complements. A body found false is removed with its heads flagged
  // dirty; false only when a false body became true.
  bool simplifyBody(ProgramBuilder& b, uint32_t id, BodyHashes& hashes, ProgramPreprocessor& pre,
                    bool strong);
  // Re-checks `heads` against the literals and sorts them; a head that
  // occurs negatively makes the body false. false when a true body must be
  // false.
  bool simplifyHeads(ProgramBuilder& b, ProgramPreprocessor& pre, bool strong);
  // Weight of the first literal whose solver literal is x.
  int32_t weightOf(Literal x, const PodVector<BuilderAtom*>& atomTable) const;

  Literal lit = falseLiteral;  // solver literal, as for atoms
  uint32_t scc : 30;
  uint32_t value : 2;
  uint32_t dfsIndex : 30;
  uint32_t mark : 1;
  // Creates no constraints and takes no part in the SCC computation.
  uint32_t removed : 1;
  IdList heads;  // head atoms of all rules sharing the body
  uint32_t size;  // number of literals
  uint32_t positives : 31;  // the first `positives` literals are positive
  uint32_t choice : 1;
  // Weight the positive literals must reach when all negative ones hold.
  int32_t threshold = 0;
  std::unique_ptr<AggregateInfo> aggregate;  // constraint and weight bodies

 private:
  friend Block;
  BuilderBody(uint32_t numLits, uint32_t numPositives, bool isChoice);
  ~BuilderBody() = default;
};

class ProgramBuilder {
 public:
  using MinimizeStatement = WeightLitVec;

  // Frozen and released atoms and the sizes at the last incremental step.
  struct IncrementalState {
    uint32_t atomCount = 0;
    uint32_t varCount = 1;
    IdVec frozen;
    IdVec released;  // unfrozen at the next endProgram
  };

  ProgramBuilder();
  ~ProgramBuilder();
  ProgramBuilder(const ProgramBuilder&) = delete;
  ProgramBuilder& operator=(const ProgramBuilder&) = delete;

  // ---- life cycle ---------------------------------------------------------
  // Starts an empty program with atom 0 (never a program atom; it records
  // a contradictory compute statement) and takes ownership of the
  // unfounded-set check, which may be null. Must precede every other
  // operation. The extra-atom fields keep their values.
  ProgramBuilder& startProgram(std::unique_ptr<DefaultUnfoundedCheck> unfoundedCheck,
                               int32_t eqIterations);
  // Deletes all bodies and minimize statements; a full reset also the atoms,
  // the owned check, the incremental state and the compute statement.
  void reset(bool full);
  // Starts a further step that keeps atoms, frozen atoms and variables.
  ProgramBuilder& updateProgram();
  // Ends the program into s: preprocessing, solver variables and
  // constraints, and the unfounded-set check for non-tight programs; false
  // when the program is inconsistent. Defined with the translation into
  // solver constraints.
  bool endProgram(Solver& s, bool initialLookahead, bool finishSolver);
  // The minimize constraint of all minimize statements, or null without
  // any. Defined with endProgram.
  ConstraintPtr<MinimizeConstraint> createMinimize(Solver& s);

  // ---- atoms ----------------------------------------------------------------
  uint32_t newAtom();
  // Appends a solver variable of type t to varTypes and returns it.
  Var newVar(VarType t) {
    varTypes.push_back(static_cast<uint8_t>(t << 5));
    return varTypes.size() - 1;
  }
  // Creates the atoms up to id; every operation taking an atom id does this.
  BuilderAtom* resolveAtom(uint32_t id);
  // resolveAtom for the highest atom of r. Every atom of the input must
  // exist before newAtom makes an auxiliary one, or the two would share an
  // id: addRule and addTransformedRule call this also for rules that
  // simplification drops, and a reader holding rules back calls it itself.
  void resolveRuleAtoms(const BuilderRule& r);
  uint32_t numAtoms() const { return atoms.size(); }
  ProgramBuilder& setAtomName(uint32_t id, const char* name);
  // The same for the size characters at name.
  ProgramBuilder& setAtomName(uint32_t id, const char* name, size_t size);
  // Compute statement: value true for "B+", false for "B-".
  ProgramBuilder& setCompute(uint32_t id, bool value);
  // A frozen atom stays open to the search whatever rules it has.
  ProgramBuilder& freeze(uint32_t id);
  ProgramBuilder& unfreeze(uint32_t id);

  // ---- rules ----------------------------------------------------------------
  // Simplifies r and stores it unless it can never fire. Every atom of r
  // exists afterwards, also when the rule was dropped.
  ProgramBuilder& addRule(BuilderRule& r);
  // As addRule for rules that simplify to basic rules or minimize
  // statements (result 1); other rules are rewritten into basic rules by
  // BuilderRule::transform, whose count is returned (0 for a dropped rule).
  // Defined with the transformation of extended rules.
  int addTransformedRule(BuilderRule& r, int mode);
  bool hasMinimize() const { return !minimize.empty(); }

  // ---- the unfounded-set check ------------------------------------------
  DefaultUnfoundedCheck* unfoundedCheck() const { return unfoundedCheck_; }
  bool ownsUnfoundedCheck() const { return ownedCheck_ != nullptr; }
  // Replaces the check and owns the new one; an owned previous one is
  // deleted.
  void setUnfoundedCheck(std::unique_ptr<DefaultUnfoundedCheck> check);
  // Hands the owned check (null when the builder owns none) to the caller;
  // the builder still refers to it.
  std::unique_ptr<DefaultUnfoundedCheck> releaseUnfoundedCheck() { return std::move(ownedCheck_); }

  // ---- the program --------------------------------------------------------
  // Written directly by the grounder's solver bridge: it names the extra
  // atom "dorvyExtraAtom" and freezes atoms only after creating it.
  int32_t extraAtom = -1;
  bool hasExtraAtom = false;
  bool extraRuleAdded = false;  // the choice rule {extraAtom}. was added
  SymbolTable symbols;
  BuilderRule rule;  // scratch rule of the frozen-atom step
  // Per atom id: positiveMark, negativeMark, headMark. All zero between
  // operations.
  PodVector<uint8_t> atomMarks;
  // Body hash -> body id, one entry per body; equal keys in insertion order.
  BodyIndex bodyIndex;
  PodVector<BuilderBody*> bodies;  // owned; index = body id
  PodVector<BuilderAtom*> atoms;   // owned (in atomBlocks_); index = atom id
  std::map<uint32_t, uint32_t> atomMap;  // atom -> representative atom
  IdVec initialBodies;  // bodies with threshold below 1, in creation order
  IdVec computeFalse;   // atoms set false by the compute statement, repeats kept
  // One byte per solver variable to create: VarType in bits 5-7, bit 4 the
  // variable stands for an atom and a body at once, bits 0-1 scratch marks.
  // Entry 0 is the sentinel variable.
  PodVector<uint8_t> varTypes;
  std::forward_list<MinimizeStatement> minimize;  // newest first
  std::unique_ptr<IncrementalState> incremental;
  int32_t eqIterations = 0;  // 0: simple preprocessing
  // Supported-model semantics (no unfounded-set check): rules keep the heads
  // that occur positively in their own bodies, every body left gets a
  // variable (also one reached only through a positive loop),
  // and endProgram preprocesses in simple mode whatever eqIterations says,
  // since the equivalence passes follow support. Set by the caller before
  // the first rule; startProgram keeps it.
  bool suppModels = false;
  bool ended = false;        // endProgram ran for the current step

 private:
  friend class BuilderBody;  // takes its blocks from allocateBody
  // Appends a fresh atom node.
  BuilderAtom* appendAtom();
  // Room for a body node of the given size in the body storage.
  void* allocateBody(size_t bytes);
  // Destroys every body node and frees the body storage.
  void freeBodies();
  // Destroys every atom node and frees the blocks.
  void freeAtoms();
  // How many of a rule's body atoms findOrAddBody fetches ahead.
  static constexpr uint32_t prefetchedAtoms = 8;
  // The node of atom id, which exists, found in its block: entry i of
  // `atoms` is the i-th node made. Saves the hot paths of adding rules a
  // read of the pointer table.
  BuilderAtom* atomNode(uint32_t id) {
    BuilderAtom* a = atomBlocks_[id / atomBlockSize] + id % atomBlockSize;
    assert(id < atoms.size() && atoms[id] == a);
    return a;
  }
  // Applies the solver's values to the atoms of earlier steps, releases the
  // unfrozen atoms and adds the choice rules that keep frozen atoms open.
  void updateFrozenAtoms(Solver& s);
  // Stores a simplified rule that is not noRule.
  void storeRule(BuilderRule& r, const RuleSummary& s);
  // The body node of r, shared with an equal body when one exists; clears
  // the marks of r's body atoms.
  std::pair<BuilderBody*, uint32_t> findOrAddBody(BuilderRule& r, const RuleSummary& s);
  // Clears the marks simplify left for a rule that is not stored.
  void clearRuleMarks(const BuilderRule& r);
  IncrementalState& incrementalState();

  // Storage of the atom nodes: blocks of atomBlockSize nodes, all full but
  // the last, which holds atomsInLastBlock_ of them; nodes in creation order.
  // The blocks are carved from the store's blocks, front to back:
  // atomChunkFree_ bytes from atomChunkNext_ on are left in the last one.
  static constexpr uint32_t atomBlockSize = 512;
  PodVector<BuilderAtom*> atomBlocks_;
  uint32_t atomsInLastBlock_ = atomBlockSize;
  BlockStore atomStore_;
  char* atomChunkNext_ = nullptr;
  size_t atomChunkFree_ = 0;
  // Storage of the body nodes: the store's blocks, at least bodyBlockBytes
  // each, filled front to back; bodyFree_ bytes are left at the end of the
  // last one.
  static constexpr size_t bodyBlockBytes = 64 * 1024;
  BlockStore bodyStore_;
  char* bodyEnd_ = nullptr;  // end of the last block
  size_t bodyFree_ = 0;
  // The check of the program: held by ownedCheck_ until endProgram hands it
  // to the solver, referred to afterwards (a later step reads its loop mode).
  DefaultUnfoundedCheck* unfoundedCheck_ = nullptr;
  std::unique_ptr<DefaultUnfoundedCheck> ownedCheck_;  // null or unfoundedCheck_
};

}  // namespace Plenk

#endif
