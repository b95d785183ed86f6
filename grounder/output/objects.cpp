/*
 * Enters the head atoms of ground statements into their Domains and builds aggregates from
 * literals that already have owners. addDomain runs down the head, and only Fact passes its flag
 * on, so just a fact's single atom can become a fact.
 */
#include "grounder/output/objects.h"

#include "grounder/base/domain.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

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
  aggregate->literals = std::move(literals);
  // The swap leaves the caller's vector empty.
  aggregate->weights.swap(weights);
  return aggregate;
}

void Disjunction::addDomain(bool) {
  // A disjunction proves none of its atoms by itself, so each is entered as merely possible.
  for (const std::unique_ptr<Atom>& a : atoms) a->addDomain(false);
}

void Aggregate::addDomain(bool) {
  for (const std::unique_ptr<Object>& l : literals) l->addDomain(false);
}

void Rule::addDomain(bool) { head->addDomain(false); }

void Fact::addDomain(bool fact) { head->addDomain(fact); }

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR
