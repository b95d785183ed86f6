// Symbol tables written out as lists of (name, literal) pairs, one per atom
// id from 0; an empty name leaves the atom unnamed.
#ifndef ZORVANE_TESTS_SUPPORT_SYMBOL_TABLES_H
#define ZORVANE_TESTS_SUPPORT_SYMBOL_TABLES_H

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "solver/symbol_table.h"

namespace zorvane_test {

using SymbolRow = std::pair<std::string_view, Plenk::Literal>;

inline void appendSymbol(Plenk::SymbolTable& table, std::string_view name, Plenk::Literal lit) {
  const uint32_t id = static_cast<uint32_t>(table.entries.size());
  table.setName(id, name);
  table.entries[id].lit = lit;
}

inline Plenk::SymbolTable symbolTable(const std::vector<SymbolRow>& rows) {
  Plenk::SymbolTable table;
  for (const SymbolRow& row : rows) appendSymbol(table, row.first, row.second);
  return table;
}

}  // namespace zorvane_test

#endif
