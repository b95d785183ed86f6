// The symbol table of a logic program: per atom id the printed name and the
// solver literal that stands for the atom, plus the counts the program
// builder gathers while it turns the program into solver variables.
//
// The names lie one after another in one text, each entry holding where its
// name starts and how long it is: a program has as many names as atoms, and
// a string each would cost an allocation for most of them. Naming an atom
// again appends the new name; the old text stays unused.
//
// The table is plain data so that the solver side (answer printing,
// consequences) and the logic-program layer (which fills it) can share it
// without the solver depending on the program builder.
//
// Bit 0 of an entry's literal is reserved for CBConsequences, which keeps its
// consequence set there; every other reader compares the literal with that
// bit cleared (Solver::isTrue and friends ignore it anyway).
#ifndef ZORVANE_SOLVER_SYMBOL_TABLE_H
#define ZORVANE_SOLVER_SYMBOL_TABLE_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "solver/literal.h"
#include "solver/pod_vector.h"

namespace Plenk {

// The positive literal of the sentinel variable 0, constantly true.
constexpr Literal trueLiteral = 0;
// The negative literal of the sentinel variable 0, constantly false. Entries
// and program nodes hold it until preprocessing gives them a literal.
constexpr Literal falseLiteral = 2;

struct SymbolEntry {
  Literal lit = falseLiteral;
  uint32_t nameSize = 0;   // 0: the atom has no name
  uint64_t nameStart = 0;  // where the name starts in SymbolTable::names
};

struct SymbolTable {
  // Index = atom id; entries exist only up to the highest named atom.
  PodVector<SymbolEntry> entries;
  std::string names;  // the text of every name

  std::string_view name(const SymbolEntry& e) const {
    return std::string_view(names.data() + e.nameStart, e.nameSize);
  }
  std::string_view name(uint32_t id) const { return name(entries[id]); }
  // Names atom id, making its entry when it has none.
  void setName(uint32_t id, std::string_view text) {
    if (id == UINT32_MAX) throw std::length_error("atom id out of range");
    if (text.size() > UINT32_MAX) throw std::length_error("atom name too long");
    if (entries.size() <= id) entries.resize(id + 1);
    SymbolEntry& e = entries[id];
    e.nameStart = names.size();
    e.nameSize = static_cast<uint32_t>(text.size());
    names.append(text.data(), text.size());
  }

  int32_t bodies = 0;    // body nodes at the end of the program
  int32_t sccs = 0;      // non-trivial strongly connected components
  int32_t ufsNodes = 0;  // nodes of the unfounded-set check
  int32_t atomEqs = 0;   // equivalences found by preprocessing
  int32_t bodyEqs = 0;
  int32_t otherEqs = 0;

  void swap(SymbolTable& other) noexcept {
    entries.swap(other.entries);
    names.swap(other.names);
    std::swap(bodies, other.bodies);
    std::swap(sccs, other.sccs);
    std::swap(ufsNodes, other.ufsNodes);
    std::swap(atomEqs, other.atomEqs);
    std::swap(bodyEqs, other.bodyEqs);
    std::swap(otherEqs, other.otherEqs);
  }
};

}  // namespace Plenk

#endif
