/*
 * Gives each distinct string, function symbol and predicate signature an index, which is its
 * position in a vector, and keeps a hash table beside that vector to find the index from the
 * content. A lookup that misses appends to the vector first, then enters the index in the table,
 * and takes the append back if that throws. Predicates and their Domains sit in two vectors that
 * grow together, so one index serves both.
 */
#include "grounder/engine/global_storage.h"

#include <memory>

#include "grounder/engine/domain.h"

namespace NS_MALTOR {

GlobalStorage::GlobalStorage() = default;

// Newest first, the order in which the allocator can merge freed neighbours
// at once.
GlobalStorage::~GlobalStorage() {
  for (auto d = domains_.rbegin(); d != domains_.rend(); ++d) delete *d;
  for (auto f = funcSymbols_.rbegin(); f != funcSymbols_.rend(); ++f) delete *f;
  while (!strings_.empty()) strings_.pop_back();
}

// Each interning operation: grow for one more entry, hash once, walk one
// chain; only a miss allocates, and a failed allocation leaves the table and
// the vector as they were.

int GlobalStorage::internString(std::string* text) {
  // Held from the start, so the caller's string is freed on a hit and also when a later step
  // throws.
  std::unique_ptr<std::string> owned(text);
  uint32_t h = StringTraits::hash(*owned);
  stringTable_.reserve(stringTable_.size() + 1);
  if (auto* e = stringTable_.find(h, std::string_view(*owned))) return e->value;
  return storeString(h, std::move(*owned));
}

int GlobalStorage::internString(const std::string& text) {
  uint32_t h = StringTraits::hash(text);
  stringTable_.reserve(stringTable_.size() + 1);
  if (auto* e = stringTable_.find(h, std::string_view(text))) return e->value;
  return storeString(h, std::string(text));
}

int GlobalStorage::storeString(uint32_t hash, std::string&& text) {
  int32_t index = static_cast<int32_t>(strings_.size());
  strings_.push_back(std::move(text));
  try {
    // The table is given the address of the element in strings_, so the text must be moved there
    // first.
    stringTable_.insertAbsent(hash, &strings_.back())->value = index;
  } catch (...) {
    strings_.pop_back();
    throw;
  }
  return index;
}

int GlobalStorage::internFuncSymbol(FuncSymbol* symbol) {
  std::unique_ptr<FuncSymbol> owned(symbol);
  uint32_t h = owned->hash();
  funcSymbolTable_.reserve(funcSymbolTable_.size() + 1);
  if (auto* e = funcSymbolTable_.find(h, *owned)) return e->value;
  return storeFuncSymbol(h, std::move(owned));
}

int GlobalStorage::storeFuncSymbol(uint32_t h, std::unique_ptr<FuncSymbol> owned) {
  int32_t index = static_cast<int32_t>(funcSymbols_.size());
  // owned keeps the symbol until the release below, so a throw pops the pointer and then frees the
  // symbol exactly once.
  funcSymbols_.push_back(owned.get());
  try {
    funcSymbolTable_.insertAbsent(h, owned.get())->value = index;
  } catch (...) {
    funcSymbols_.pop_back();
    throw;
  }
  owned.release();
  return index;
}

int GlobalStorage::internFuncSymbol(int name, const ValueVector& args) {
  FuncSymbolParts parts{name, &args};
  uint32_t h = FuncSymbolTraits::hash(parts);
  funcSymbolTable_.reserve(funcSymbolTable_.size() + 1);
  if (auto* e = funcSymbolTable_.find(h, parts)) return e->value;
  // The symbol is built only on a miss. The hash of the parts must equal FuncSymbol::hash, or the
  // two overloads would number one symbol twice.
  return storeFuncSymbol(h, std::make_unique<FuncSymbol>(name, args));
}

int GlobalStorage::internPredicate(int name, int arity) {
  Signature key(name, arity);
  uint32_t h = SignatureTraits::hash(key);
  predicateTable_.reserve(predicateTable_.size() + 1);
  if (auto* e = predicateTable_.find(h, key)) return e->value;
  int32_t index = static_cast<int32_t>(predicates_.size());
  auto domain = std::make_unique<Domain>();
  predicates_.push_back(key);
  try {
    domains_.push_back(domain.get());
    try {
      predicateTable_.insertAbsent(h, key)->value = index;
    } catch (...) {
      domains_.pop_back();
      throw;
    }
  } catch (...) {
    predicates_.pop_back();
    throw;
  }
  domain.release();
  return index;
}

}  // namespace NS_MALTOR
