#include "grounder/output/objects.h"

#include "grounder/base/domain.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

namespace {

template <class T>
void deleteAll(std::vector<T*>& objects) {
  for (T* o : objects) delete o;
  objects.clear();
}

}  // namespace

void Atom::addDomain(bool fact) {
  if (negated) return;
  if (fact) {
    domain->addFactAtom(args);
  } else {
    domain->addAtom(args);
  }
}

std::unique_ptr<Aggregate> makeAggregate(bool negated, int type, OwnerList<Object>& literals,
                                         std::vector<int>& weights, int bounds, int lower,
                                         int upper) {
  auto aggregate = std::make_unique<Aggregate>(negated, type);
  aggregate->bounds = bounds;
  aggregate->lower = (bounds & Aggregate::LOWER) != 0 ? lower : 0;
  aggregate->upper = (bounds & Aggregate::UPPER) != 0 ? upper : 0;
  handOver(aggregate->literals, literals);
  aggregate->weights.swap(weights);
  return aggregate;
}

Conjunction::~Conjunction() { deleteAll(literals); }

Disjunction::~Disjunction() { deleteAll(atoms); }

void Disjunction::addDomain(bool) {
  for (Atom* a : atoms) a->addDomain(false);
}

Aggregate::~Aggregate() { deleteAll(literals); }

void Aggregate::addDomain(bool) {
  for (Object* l : literals) l->addDomain(false);
}

Rule::~Rule() {
  delete head;
  delete body;
}

void Rule::addDomain(bool) { head->addDomain(false); }

Fact::~Fact() { delete head; }

void Fact::addDomain(bool fact) { head->addDomain(fact); }

Integrity::~Integrity() { delete body; }

Compute::~Compute() { deleteAll(literals); }

Optimize::~Optimize() { deleteAll(literals); }

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR
