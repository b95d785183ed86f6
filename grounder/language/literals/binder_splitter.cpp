/*
 * Projects the tuples of an atom's domain onto the splitter's variables and indexes the distinct
 * results. The IndexedDomainBS constructor does the work: it groups the variables, unifies each
 * tuple with the arguments and files each new projection under its bound part. The combinations,
 * their ranks and the index entries are added in step, so a combination's number also finds its
 * rank.
 */
#include "grounder/language/literals/binder_splitter.h"

#include <algorithm>
#include <cassert>
#include <ostream>

#include "grounder/engine/binder_search.h"
#include "grounder/base/domain.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/grounding_order_graph.h"
#include "grounder/base/hash_table.h"
#include "grounder/engine/indexed_domain.h"

namespace NS_MALTOR {

namespace {

// Indexes the distinct tuples of the free variables' values under the
// values of the bound variables.
class IndexedDomainBS : public IndexedDomainProjection {
 public:
  IndexedDomainBS(Grounder* grounder, const ValueTupleSet& atoms, const TermVector& args,
                  const VarVector& splitVars, const VarSet& bound);
};

IndexedDomainBS::IndexedDomainBS(Grounder* grounder, const ValueTupleSet& atoms,
                                 const TermVector& args, const VarVector& splitVars,
                                 const VarSet& bound) {
  VarVector others;
  VarSet termVars;
  for (const std::unique_ptr<Term>& term : args) {
    termVars.clear();
    term->getVars(termVars);
    for (int var : termVars) {
      // The binary search depends on splitVars being ascending.
      if (!std::binary_search(splitVars.begin(), splitVars.end(), var)) {
        others.push_back(var);
      } else if (bound.count(var) != 0) {
        boundVars_.push_back(var);
      } else {
        freeVars_.push_back(var);
      }
    }
  }
  // A variable found in several arguments was pushed once for each; it must have a single slot,
  // because the group sizes below serve as offsets and tuple widths.
  sortUnique(freeVars_);
  sortUnique(boundVars_);
  sortUnique(others);
  key_.reserve(boundVars_.size());

  // The substitution holds the free variables, the bound ones, then the
  // others, whose values only have to unify.
  VarVector unifyVars(freeVars_);
  // For arguments X, Y, Z with split variables X and Y and Y bound, the order is X, Y, Z, with
  // numFree 1 and numProjected 2.
  unifyVars.insert(unifyVars.end(), boundVars_.begin(), boundVars_.end());
  unifyVars.insert(unifyVars.end(), others.begin(), others.end());
  const auto numFree = static_cast<std::ptrdiff_t>(freeVars_.size());
  const auto numProjected = numFree + static_cast<std::ptrdiff_t>(boundVars_.size());
  ValueVector subst(unifyVars.size());
  ValueVector probe;
  // The projections met so far are the combinations, numbered as listed.
  combinations_ = TupleTable(static_cast<size_t>(numProjected));
  for (const auto& atom : atoms) {
    const ValueTuple& tuple = atom.key;
    assert(tuple.size() == args.size());
    if (tuple.size() != args.size()) continue;
    // Clears what the previous tuple left, including the partial values of a failed unification.
    std::fill(subst.begin(), subst.end(), Value());
    bool unified = true;
    for (size_t i = 0; i < args.size() && unified; ++i) {
      unified = args[i]->unify(grounder, tuple[i], unifyVars, subst);
    }
    if (!unified) continue;
    // Only the first numProjected values are compared. In the example above, (1,5,8) and (1,5,9)
    // both project to (1,5), so the second is skipped.
    if (!combinations_.insert(subst.data()).second) continue;
    probe.assign(subst.begin() + numFree, subst.begin() + numProjected);
    Index::Entry* entry =
        index_.insertGrowFirst(valueTupleHash(probe), probe, [&probe] { return probe; }).first;
    // Its position in its key's list, counted in tuples.
    const size_t listed = numFree == 0 ? 0 : entry->value.size() / static_cast<size_t>(numFree);
    // Must be taken before the append below: with numFree 2 and four values already listed, the
    // new tuple gets rank 2. With no free variables the key is the whole projection, so each key
    // occurs once and rank 0 is right.
    ranks_.push_back(static_cast<uint32_t>(listed));
    entry->value.insert(entry->value.end(), subst.begin(), subst.begin() + numFree);
  }
}

}  // namespace

void BinderSplitter::print(const GlobalStorage*, std::ostream& out) const { out << "true"; }

// The index is a snapshot of the domain: tuples added afterwards show up only in an index created
// later.
IndexedDomain* BinderSplitter::createIndexedDomain(Grounder* grounder, const VarSet& bound) {
  return new IndexedDomainBS(grounder, domain_->getAtoms(), *args_, vars_, bound);
}

void BinderSplitter::createNode(GroundingOrderGraphBuilder* builder, bool head) {
  builder->addLiteralNode(this, head, VarSet(), VarSet(vars_.begin(), vars_.end()), false);
}

}  // namespace NS_MALTOR
