// Plenk::ProgramPreprocessor: decides which solver literal stands for each
// atom node and body node of a ProgramBuilder and fills its varTypes.
//
// Simple mode gives a fresh variable to every body reachable from the bodies
// that need no positive atom and to every head of such a body, following
// the bodies' thresholds; nothing is merged.
//
// Equivalence mode runs passes over the positive dependency graph in
// support order. A body is classified once the weight of its supported
// positive atoms reaches its threshold; its heads are classified next, and
// each atom hands its support on to the bodies it occurs in. Along the way
// nodes are simplified under the values and merges found so far, equal
// bodies are merged through the body index, an atom with a single defining
// body takes the body's literal, a body of one literal takes the atom's,
// and atoms that end up with the same literal are merged (atom=atom,
// body=body and atom/body "other" equivalences). Bodies never reached
// cannot be supported and are removed. Every pass starts the variables
// afresh, so only those of the last pass survive; a pass that still changed
// the graph asks for another one, up to the given number or, with -1, until
// nothing changes.
//
// One NodeInfo entry serves the body and the atom of the same index.
#ifndef ZORVANE_LOGIC_PROGRAM_PREPROCESSOR_H
#define ZORVANE_LOGIC_PROGRAM_PREPROCESSOR_H

#include <cstdint>

#include "logic_program/program_builder.h"
#include "solver/pod_vector.h"

namespace Plenk {

class ProgramPreprocessor {
 public:
  // Root of a body never classified; also "no atom" in the atom part of a
  // litToAtom entry.
  static constexpr uint32_t noNode = 0x40000000;

  // depthFirst: the solver has no SAT preprocessor, and supported bodies
  // are then followed as a stack rather than a queue.
  ProgramPreprocessor(ProgramBuilder& b, bool depthFirst);
  ProgramPreprocessor(const ProgramPreprocessor&) = delete;
  ProgramPreprocessor& operator=(const ProgramPreprocessor&) = delete;

  // Always true.
  bool preprocessSimple();
  // false when the program is inconsistent; the nodes are then left as they
  // stand.
  bool preprocessEq(int32_t iterations);

  // ---- node flags, for the node operations ------------------------------
  // One fresh entry per index up to max(atoms, bodies); equivalence mode
  // starts with it.
  void resetNodeInfo();
  // Indexes beyond the table read as a fresh entry, and setting a flag there
  // does nothing.
  uint32_t root(uint32_t body) const { return body < nodeInfo.size() ? nodeInfo[body].root() : noNode; }
  // The end of body's chain of merges.
  uint32_t rootOf(uint32_t body) const;
  void setHeadsDirty(uint32_t body) {
    if (body < nodeInfo.size()) nodeInfo[body].word1 |= NodeInfo::headsDirtyBit;
  }
  void setDirty(uint32_t atom) {
    if (atom < nodeInfo.size()) nodeInfo[atom].word1 |= NodeInfo::dirtyBit;
  }
  bool headsDirty(uint32_t body) const { return test(body, NodeInfo::headsDirtyBit); }
  bool dirty(uint32_t atom) const { return test(atom, NodeInfo::dirtyBit); }
  // The atom registered for solver literal x in the current pass, or noNode.
  uint32_t atomOfLiteral(Literal x) const {
    const uint32_t i = x >> 1;
    return i < litToAtom.size() ? (litToAtom[i] >> 1) : noNode;
  }

 private:
  // Two words, fresh = {0x40000000, 0}.
  struct NodeInfo {
    // word 0
    static constexpr uint32_t rootMask = 0x7fffffffu;  // body: root
    static constexpr uint32_t visitedBit = 0x80000000u;  // body: classified this pass
    // word 1
    static constexpr uint32_t counterMask = 0x0fffffffu;  // body: classified literal atoms
    static constexpr uint32_t pendingBit = 1u << 28;     // body: simplify and re-enter
    static constexpr uint32_t headsDirtyBit = 1u << 29;  // body: heads to simplify again
    static constexpr uint32_t classifiedBit = 1u << 30;  // atom: classified this pass
    static constexpr uint32_t dirtyBit = 1u << 31;       // atom: bodies to simplify again

    uint32_t root() const { return word0 & rootMask; }
    uint32_t counter() const { return word1 & counterMask; }

    uint32_t word0 = noNode;
    uint32_t word1 = 0;
  };

  bool test(uint32_t i, uint32_t bit) const {
    return i < nodeInfo.size() && (nodeInfo[i].word1 & bit) != 0;
  }
  bool visited(uint32_t body) const {
    return body < nodeInfo.size() && (nodeInfo[body].word0 & NodeInfo::visitedBit) != 0;
  }
  void setVisited(uint32_t body, bool on);
  void setRoot(uint32_t body, uint32_t r);
  void setFlag(uint32_t i, uint32_t bit, bool on);

  void carryOverPriorAtoms(uint32_t firstAtom);
  void sortInitialBodies();
  bool runPass(uint32_t firstAtom, uint32_t& resetBound);
  uint32_t classifyBody(uint32_t t);
  bool mergeBodies(uint32_t body, uint32_t q);
  uint32_t classifyAtom(uint32_t h, uint32_t t);
  // Whether a head of body t may take the body's literal, merging into the
  // atom registered for it, if any.
  bool mayShareWithAtom(uint32_t t) const;
  bool mergeAtoms(uint32_t h, uint32_t v);
  bool finishPass(uint32_t firstAtom, uint32_t& resetBound);
  bool replaceTrueBody(uint32_t i);
  void dropBody(uint32_t i);
  bool reduceDefiningBodies(uint32_t a, uint32_t count);
  void recomputeThreshold(uint32_t i, bool alwaysQueue);
  void dropHeads(BuilderBody& body);
  // Sets bit 0 of litToAtom for x: a body with literal x handed on its heads.
  void markHeadsHandedOn(Literal x);
  void registerAtom(Literal x, uint32_t atom);
  void eraseIndexEntry(uint32_t hash, uint32_t body);
  void setSymbolLiteral(uint32_t atom, Literal x);
  uint32_t atomCount() const { return builder.atoms.size(); }

  ProgramBuilder& builder;
  IdVec follow;  // supported bodies whose literals are all classified
  PodVector<NodeInfo> nodeInfo;
  // Index literal >> 1: atom << 1, bit 0 set once a classified body with the
  // literal handed on its heads; 0x80000000 names no atom.
  IdVec litToAtom;
  uint32_t pass = 0;     // current equivalence pass, the first being 1
  uint32_t maxPass = 0;  // -1 wraps to the largest value and is never reached
  bool conflict = false;
  bool depthFirst;
};

}  // namespace Plenk

#endif
