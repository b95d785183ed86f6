// GlobalStorage: the grounder's symbol tables.
//
// Every text, ground function term and predicate (name, arity) is interned
// once and known from then on by a dense index, handed out in order of first
// use from 0; nothing is removed before destruction, so an index stays valid
// for the life of the storage. The three index spaces are separate: a STRING
// Value's payload is a string index, a FUNCSYMBOL's a function-symbol index,
// and a predicate's name is a string index.
//
// Texts and function symbols are looked up through an InternIndex (open
// addressing, slots of hash and index); neither table is ever walked, so
// only the indexes are observable. A text or function symbol that is
// already stored costs one hash and one run of slots, and allocates nothing.
// The text table hashes with tableStringHash, which spreads texts that
// differ in a numeric suffix (n1, n2, ...) far better than stringHash; the
// function-symbol table with FuncSymbol::hash. The texts live in a deque,
// which hands out stable addresses in blocks and frees them in bulk.
//
// A function symbol interned by name and arguments is made in place in the
// storage's record blocks: the FuncSymbol followed by its arguments, one
// record, no allocation of its own. One handed over as an object is kept as
// it is.
//
// The predicate table is a ChainedHashTable: grown for one more entry
// first, then one chain walked.
//
// Ownership: the storage owns every interned string, FuncSymbol, record
// block and Domain.
// The extension pointer belongs to the application.
//
// GlobalStorage is the base of the Grounder and of the plain ground-text
// reader; the output reads names, function symbols and the signature table
// through it.
#ifndef ZORVANE_GROUNDER_BASE_GLOBAL_STORAGE_H
#define ZORVANE_GROUNDER_BASE_GLOBAL_STORAGE_H

#include <cassert>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grounder/base/hash_table.h"
#include "grounder/base/intern_index.h"
#include "grounder/base/value.h"

namespace Plenk {
class CSPSolver;
}

namespace NS_MALTOR {

class Domain;

// (name string index, arity) of a predicate.
using Signature = std::pair<int32_t, int32_t>;
// By predicate index.
using SignatureVector = std::vector<Signature>;

// h = 5h + c over the characters before the first zero character, c taken
// as a signed byte.
inline uint32_t stringHash(std::string_view text) {
  uint32_t h = 0;
  for (char ch : text) {
    if (ch == '\0') break;
    h = 5 * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(ch)));
  }
  return h;
}

// FNV-1a over all bytes with a final avalanche; the string table's hash.
inline uint32_t tableStringHash(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char ch : text) {
    h ^= static_cast<uint32_t>(static_cast<unsigned char>(ch));
    h *= 16777619u;
  }
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

class GlobalStorage {
 public:
  GlobalStorage();
  GlobalStorage(const GlobalStorage&) = delete;
  GlobalStorage& operator=(const GlobalStorage&) = delete;
  virtual ~GlobalStorage();

  // Takes ownership of text: keeps it under the next index when new, else
  // deletes it and gives the stored index.
  int internString(std::string* text);
  // Copies text only when it is new.
  int internString(const std::string& text);
  const std::string& getString(int index) const {
    assert(index >= 0 && static_cast<size_t>(index) < strings_.size());
    return strings_[static_cast<size_t>(index)];
  }
  int numStrings() const { return static_cast<int>(strings_.size()); }

  // Takes ownership of symbol, as internString(std::string*).
  int internFuncSymbol(FuncSymbol* symbol);
  // The same for the symbol name(args...), which is copied only when it is
  // new: interning a stored symbol allocates nothing.
  int internFuncSymbol(int name, const ValueVector& args);
  const FuncSymbol* getFuncSymbol(int index) const {
    assert(index >= 0 && static_cast<size_t>(index) < funcSymbols_.size());
    return funcSymbols_[static_cast<size_t>(index)];
  }
  int numFuncSymbols() const { return static_cast<int>(funcSymbols_.size()); }

  // A new predicate is appended to the signature table and gets a new
  // Domain under the same index.
  int internPredicate(int name, int arity);
  Domain* getDomain(int predicate) const {
    assert(predicate >= 0 && static_cast<size_t>(predicate) < domains_.size());
    return domains_[static_cast<size_t>(predicate)];
  }
  const std::vector<Domain*>& getDomains() const { return domains_; }
  // The signature table, by predicate index; the output keeps this pointer.
  const SignatureVector* getPredicates() const { return &predicates_; }

  void setCSPSolver(Plenk::CSPSolver* solver) { cspSolver_ = solver; }
  Plenk::CSPSolver* getCSPSolver() const { return cspSolver_; }

 protected:
  // Appends (name, arity) to the signature table without a Domain and
  // without entering the predicate table: for a reader that keeps its own
  // predicate table and never asks for Domains.
  void appendSignature(int name, int arity) { predicates_.emplace_back(name, arity); }

 private:
  struct SignatureTraits {
    static uint32_t hash(const Signature& s) {
      return static_cast<uint32_t>(s.first) + static_cast<uint32_t>(s.second);
    }
    static bool equal(const Signature& stored, const Signature& s) { return stored == s; }
  };

  // Appends text under the next index; its hash was just searched in vain.
  int storeString(uint32_t hash, std::string&& text);
  // Index of the stored text with that hash; -1 if none.
  int32_t findString(uint32_t hash, std::string_view text) const {
    return stringIndex_.find(hash, [&](int32_t i) { return strings_[static_cast<size_t>(i)] == text; });
  }
  // Index of the stored symbol name(args[0], ..., args[size - 1]) with that
  // hash; -1 if none.
  int32_t findFuncSymbol(uint32_t hash, int name, const Value* args, size_t size) const {
    return funcSymbolIndex_.find(hash, [&](int32_t i) {
      return funcSymbols_[static_cast<size_t>(i)]->equal(name, args, size);
    });
  }
  // bytes of fresh record space, aligned for a FuncSymbol; throws
  // std::bad_alloc with nothing changed.
  void* allocateRecord(size_t bytes);

  InternIndex stringIndex_;      // over strings_
  InternIndex funcSymbolIndex_;  // over funcSymbols_
  // Entry values are the indexes.
  ChainedHashTable<Signature, int32_t, SignatureTraits> predicateTable_;
  SignatureVector predicates_;
  std::vector<Domain*> domains_;                // owned
  std::vector<const FuncSymbol*> funcSymbols_;  // by index; in records or adopted
  std::vector<FuncSymbol*> adopted_;            // owned; symbols handed over as objects
  std::vector<void*> recordBlocks_;             // owned; oldest first
  char* recordFresh_ = nullptr;                 // next free byte of the newest shared block
  size_t recordLeft_ = 0;                       // bytes left there
  std::deque<std::string> strings_;             // by index; addresses stable
  Plenk::CSPSolver* cspSolver_ = nullptr;       // not owned
};

}  // namespace NS_MALTOR

#endif
