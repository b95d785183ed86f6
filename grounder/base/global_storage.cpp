#include "grounder/base/global_storage.h"

#include <cstddef>
#include <memory>
#include <new>

#include "grounder/base/domain.h"

namespace NS_MALTOR {

namespace {

// Record blocks; a record larger than a quarter of it gets a block of its
// own, and with AddressSanitizer every record does, so that the sanitizer
// sees each one.
constexpr size_t RECORD_BLOCK = 64 * 1024;
constexpr size_t OWN_BLOCK_FROM = ZORVANE_ADDRESS_SANITIZER ? 0 : RECORD_BLOCK / 4;

}  // namespace

GlobalStorage::GlobalStorage() = default;

// Newest first, the order in which the allocator can merge freed neighbours
// at once. The symbols in records own nothing beyond their block, so the
// blocks go without a destructor call per symbol.
GlobalStorage::~GlobalStorage() {
  for (auto d = domains_.rbegin(); d != domains_.rend(); ++d) delete *d;
  for (auto f = adopted_.rbegin(); f != adopted_.rend(); ++f) delete *f;
  for (auto b = recordBlocks_.rbegin(); b != recordBlocks_.rend(); ++b) ::operator delete(*b);
  while (!strings_.empty()) strings_.pop_back();
}

// Each interning operation hashes once and probes one run of slots; only a
// miss allocates, and a failed allocation leaves the tables and the vectors
// as they were (an index may have grown, and a record block may hold unused
// space).

int GlobalStorage::internString(std::string* text) {
  std::unique_ptr<std::string> owned(text);
  uint32_t h = tableStringHash(*owned);
  int32_t found = findString(h, *owned);
  if (found >= 0) return found;
  return storeString(h, std::move(*owned));
}

int GlobalStorage::internString(const std::string& text) {
  uint32_t h = tableStringHash(text);
  int32_t found = findString(h, text);
  if (found >= 0) return found;
  return storeString(h, std::string(text));
}

int GlobalStorage::storeString(uint32_t hash, std::string&& text) {
  stringIndex_.reserveOne();
  int32_t index = static_cast<int32_t>(strings_.size());
  strings_.push_back(std::move(text));
  stringIndex_.insertAbsent(hash, index);
  return index;
}

int GlobalStorage::internFuncSymbol(FuncSymbol* symbol) {
  std::unique_ptr<FuncSymbol> owned(symbol);
  uint32_t h = owned->hash();
  ValueSpan args = owned->getValues();
  int32_t found = findFuncSymbol(h, owned->getName(), args.data(), args.size());
  if (found >= 0) return found;
  funcSymbolIndex_.reserveOne();
  int32_t index = static_cast<int32_t>(funcSymbols_.size());
  adopted_.push_back(owned.get());
  try {
    funcSymbols_.push_back(owned.get());
  } catch (...) {
    adopted_.pop_back();
    throw;
  }
  funcSymbolIndex_.insertAbsent(h, index);
  owned.release();
  return index;
}

int GlobalStorage::internFuncSymbol(int name, const ValueVector& args) {
  const Value* values = args.data();
  size_t size = args.size();
  uint32_t h = elfHashStep(valueTupleHash(values, values + size), static_cast<uint32_t>(name));
  int32_t found = findFuncSymbol(h, name, values, size);
  if (found >= 0) return found;
  funcSymbolIndex_.reserveOne();
  if (funcSymbols_.size() == funcSymbols_.capacity()) {
    funcSymbols_.reserve(funcSymbols_.empty() ? 64 : 2 * funcSymbols_.size());
  }
  char* record = static_cast<char*>(allocateRecord(sizeof(FuncSymbol) + size * sizeof(Value)));
  Value* stored = reinterpret_cast<Value*>(record + sizeof(FuncSymbol));
  std::uninitialized_copy(values, values + size, stored);
  const FuncSymbol* symbol = ::new (record) FuncSymbol(name, stored, size);
  int32_t index = static_cast<int32_t>(funcSymbols_.size());
  funcSymbols_.push_back(symbol);  // capacity reserved above
  funcSymbolIndex_.insertAbsent(h, index);
  return index;
}

void* GlobalStorage::allocateRecord(size_t bytes) {
  static_assert(alignof(FuncSymbol) % alignof(Value) == 0 &&
                    sizeof(Value) % alignof(FuncSymbol) == 0,
                "records of a symbol and its arguments stay aligned one after the other");
  if (bytes <= recordLeft_) {
    void* p = recordFresh_;
    recordFresh_ += bytes;
    recordLeft_ -= bytes;
    return p;
  }
  bool own = bytes >= OWN_BLOCK_FROM;
  size_t blockSize = own ? bytes : RECORD_BLOCK;
  void* block = ::operator new(blockSize);
  try {
    recordBlocks_.push_back(block);
  } catch (...) {
    ::operator delete(block);
    throw;
  }
  if (!own) {
    recordFresh_ = static_cast<char*>(block) + bytes;
    recordLeft_ = blockSize - bytes;
  }
  return block;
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
