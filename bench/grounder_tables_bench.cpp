// The grounder's hot tables: interning, Domain insertion and the output's
// atom registration.
//
//   grounder_tables_bench [tuples]
//
// Inserts `tuples` distinct two-argument tuples (an INT and a STRING) into
// a Domain and into an output atom table, then inserts them all again, and
// interns as many texts twice; prints nanoseconds per call for the first
// (new key) and the second (stored key) round of each.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "grounder/base/domain.h"
#include "grounder/base/global_storage.h"
#include "grounder/output/objects.h"
#include "grounder/output/output.h"

namespace {

using NS_MALTOR::Value;
using NS_MALTOR::ValueVector;
using Clock = std::chrono::steady_clock;

class NumberingOutput : public NS_MALTOR::NS_OUTPUT::Output {
 public:
  NumberingOutput() : Output(nullptr) {}
  void print(NS_MALTOR::NS_OUTPUT::Object*) override {}
  void finalize(bool) override {}
};

template <class F>
double nanosPerCall(size_t n, F&& f) {
  auto start = Clock::now();
  for (size_t i = 0; i < n; ++i) f(i);
  std::chrono::duration<double, std::nano> took = Clock::now() - start;
  return took.count() / static_cast<double>(n);
}

}  // namespace

int main(int argc, char** argv) {
  size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  NS_MALTOR::GlobalStorage storage;
  std::vector<std::string> texts;
  texts.reserve(n);
  for (size_t i = 0; i < n; ++i) texts.push_back("name_" + std::to_string(i));
  std::vector<ValueVector> tuples;
  tuples.reserve(n);
  int sym = storage.internString(std::string("s"));
  for (size_t i = 0; i < n; ++i) {
    tuples.push_back({Value(Value::INT, static_cast<int>(i)),
                      Value(Value::STRING, sym + static_cast<int>(i % 7))});
  }

  double internNew = nanosPerCall(n, [&](size_t i) { storage.internString(texts[i]); });
  double internHit = nanosPerCall(n, [&](size_t i) { storage.internString(texts[i]); });

  int p = storage.internPredicate(sym, 2);
  NS_MALTOR::Domain* d = storage.getDomain(p);
  double domainNew = nanosPerCall(n, [&](size_t i) { d->addAtom(tuples[i]); });
  double domainHit = nanosPerCall(n, [&](size_t i) { d->addAtom(tuples[i]); });

  NumberingOutput out;
  out.initialize(&storage, storage.getPredicates());
  std::vector<std::unique_ptr<NS_MALTOR::NS_OUTPUT::Atom>> atoms;
  atoms.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    atoms.push_back(std::make_unique<NS_MALTOR::NS_OUTPUT::Atom>(false, d, p, tuples[i]));
  }
  double outputNew = nanosPerCall(n, [&](size_t i) { out.addAtom(atoms[i].get()); });
  double outputHit = nanosPerCall(n, [&](size_t i) { out.addAtom(atoms[i].get()); });

  std::printf("%zu keys, ns per call (new key / stored key)\n", n);
  std::printf("internString     %8.1f %8.1f\n", internNew, internHit);
  std::printf("Domain::addAtom  %8.1f %8.1f\n", domainNew, domainHit);
  std::printf("Output::addAtom  %8.1f %8.1f\n", outputNew, outputHit);
  std::printf("atoms %u, domain size %zu\n", out.atoms, d->getAtoms().size());
  return 0;
}
