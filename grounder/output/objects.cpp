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
