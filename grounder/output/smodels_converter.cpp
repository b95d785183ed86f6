/*
 * Turns one ground statement at a time into smodels rules. print empties the statement lists, the
 * body fills pos_ and neg_, and the head comes last because its rule needs the finished body.
 * Registering an atom yields a signed uid, and the sign picks the list it joins. Aggregates are
 * gathered in lists of their own, since they are converted while a body is still being collected,
 * and their auxiliary rules go out before the rule that uses them. The derived writer receives the
 * results through the virtual rule operations, and initialize must run first so that the false
 * atom exists.
 */
#include "grounder/output/smodels_converter.h"

#include <cassert>
#include <cstdint>
#include <iostream>
#include <string>
#include <typeinfo>

#include "grounder/base/maltor_exception.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

namespace {

// A signed uid s goes to pos (s > 0) or, as -s, to neg.
void appendSigned(int s, std::vector<int>& pos, std::vector<int>& neg) {
  // Zero would land in neg as atom 0, so callers drop the 0 of a non-atom before coming here. 5
  // goes to pos as 5, and -5 goes to neg as 5.
  if (s > 0) {
    pos.push_back(s);
  } else {
    neg.push_back(-s);
  }
}

// The conversions index weights by literal position, so a shorter list would be read past its end.
// The check runs before the first of these literals is registered.
void requireWeights(const std::vector<int>& weights, size_t literals, const char* what) {
  if (weights.size() != literals) {
    throw MaltorException(std::string("Error: ") + what + " without one weight per literal.");
  }
}

// Whether a rule of the given 64-bit bound is to be made: a bound within
// the 32-bit range is; one above it belongs to a rule that can never fire
// when the weights cannot reach it, and cannot be written otherwise.
bool boundFits(int64_t bound, int64_t total) {
  if (bound <= INT32_MAX) return true;
  // total is the largest sum the body can reach, so a rule with a bound beyond it can be left out.
  // An upper bound of 2147483647 on three counted literals asks for 2147483648 against a total of
  // 3, which gives false; only a reachable bound of that size throws.
  if (bound > total) return false;
  throw MaltorException("Error: aggregate bound " + std::to_string(bound) +
                        " is out of the 32-bit range.");
}

int32_t clampToInt32(int64_t x) {
  if (x > INT32_MAX) return INT32_MAX;
  if (x < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(x);
}

}  // namespace

SmodelsConverter::SmodelsConverter(std::ostream* out) : Output(out) {}

void SmodelsConverter::initialize(GlobalStorage* storage, const SignatureVector* predicates) {
  Output::initialize(storage, predicates);
  // newUid is virtual and comes from the derived writer, so this cannot be done in the
  // constructor.
  falseAtom_ = newUid();
}

int SmodelsConverter::registerAtom(Atom* atom) {
  addAtom(atom);
  // The result of addAtom is not needed: new or already known, the atom must carry a positive uid
  // from here on, because 0 means "no atom" to the callers and the sign is reserved for negation.
  assert(atom->uid > 0);
  return atom->getSignedUid();
}

int SmodelsConverter::registerLiteral(Object* literal) {
  Atom* atom = asAtom(literal);
  return atom != nullptr ? registerAtom(atom) : 0;
}

void SmodelsConverter::print(Object* statement) {
  heads_.clear();
  pos_.clear();
  neg_.clear();
  posWeights_.clear();
  negWeights_.clear();
  // typeid on a dereferenced null pointer throws std::bad_typeid, so null has to leave before it.
  if (statement == nullptr) return;
  // The usual classes by their exact type, before the casts in the order
  // below (none of them derives from another).
  const std::type_info& type = typeid(*statement);
  if (type == typeid(Integrity)) {
    convertBody(static_cast<Integrity*>(statement)->body.get());
    // With the false atom as head, a true body would derive an atom that must be false, which
    // rules out that answer set.
    printBasicRule(falseAtom_, pos_, neg_);
    return;
  }
  if (type == typeid(Rule)) {
    Rule* rule = static_cast<Rule*>(statement);
    convertBody(rule->body.get());
    convertHead(rule->head.get());
    return;
  }
  if (type == typeid(Fact)) {
    // A fact has no body, so pos_ and neg_ are still empty and the head's rule is unconditional.
    convertHead(static_cast<Fact*>(statement)->head.get());
    return;
  }
  if (Fact* fact = dynamic_cast<Fact*>(statement)) {
    convertHead(fact->head.get());
  } else if (Integrity* integrity = dynamic_cast<Integrity*>(statement)) {
    convertBody(integrity->body.get());
    printBasicRule(falseAtom_, pos_, neg_);
  } else if (Rule* rule = dynamic_cast<Rule*>(statement)) {
    convertBody(rule->body.get());
    convertHead(rule->head.get());
  } else if (Optimize* optimize = dynamic_cast<Optimize*>(statement)) {
    convertOptimize(optimize);
  } else if (Compute* compute = dynamic_cast<Compute*>(statement)) {
    convertCompute(compute);
  }
}

void SmodelsConverter::convertBody(Conjunction* body) {
  if (body == nullptr) return;
  for (const std::unique_ptr<Object>& owned : body->literals) {
    Object* literal = owned.get();
    if (literal == nullptr) continue;
    if (Atom* atom = asAtom(literal)) {
      appendSigned(registerAtom(atom), pos_, neg_);
    } else if (Aggregate* aggregate = dynamic_cast<Aggregate*>(literal)) {
      // This may print rules at once, while pos_ and neg_ hold only the literals seen so far. The
      // aggregate's own literals stay out of both lists; just its auxiliary atoms are added.
      convertBodyAggregate(aggregate);
    } else if (dynamic_cast<DeltaObject*>(literal) != nullptr) {
      pos_.push_back(getIncUid());
    }
  }
}

void SmodelsConverter::convertHead(Object* head) {
  if (head == nullptr) return;
  if (Atom* atom = asAtom(head)) {
    printBasicRule(registerAtom(atom), pos_, neg_);
  } else if (Disjunction* disjunction = dynamic_cast<Disjunction*>(head)) {
    for (const std::unique_ptr<Atom>& atom : disjunction->atoms) {
      if (atom != nullptr) heads_.push_back(registerLiteral(atom.get()));
    }
    // A condition may leave one instance, or none: that is a basic rule or
    // an integrity constraint, which every writer takes.
    if (heads_.size() == 1) {
      printBasicRule(heads_[0], pos_, neg_);
    } else if (heads_.empty()) {
      printBasicRule(falseAtom_, pos_, neg_);
    } else {
      printDisjunctiveRule(heads_, pos_, neg_);
    }
  } else if (Aggregate* aggregate = dynamic_cast<Aggregate*>(head)) {
    convertHeadAggregate(aggregate);
  }
}

SmodelsConverter::BoundAtoms SmodelsConverter::convertAggregate(Aggregate* a, bool inBody) {
  aggPos_.clear();
  aggNeg_.clear();
  aggPosWeights_.clear();
  aggNegWeights_.clear();
  BoundAtoms atoms;
  // The type is checked before the bounds, so a times aggregate is refused even when it has no
  // bound to convert.
  switch (a->type) {
    case Aggregate::COUNT:
    case Aggregate::SUM:
    case Aggregate::MAX:
    case Aggregate::MIN:
      break;
    case Aggregate::TIMES:
      throw MaltorException("Error: times aggregates cannot be converted into smodels rules.");
    default:
      throw MaltorException("Error: aggregates of type " + std::to_string(a->type) +
                            " cannot be converted into smodels rules.");
  }
  // Two zeros mean that there is no condition to test. No literal has been registered at this
  // point, which is why convertHeadAggregate does it itself in this case.
  if ((a->bounds & (Aggregate::LOWER | Aggregate::UPPER)) == 0) return atoms;
  if (a->type == Aggregate::COUNT) {
    convertCount(a, atoms);
    return atoms;
  }
  requireWeights(a->weights, a->literals.size(), "aggregate");
  if (a->type == Aggregate::SUM) {
    convertSum(a, inBody, atoms);
  } else {
    convertMaxMin(a, atoms);
  }
  return atoms;
}

// Counts literals with cardinality rules, without looking at weights. For the literals a (uid 5)
// and not b (uid 6) with both bounds 1, aggPos_ is {5} and aggNeg_ is {6}; holds needs at least 1
// of them and breaks at least 2.
void SmodelsConverter::convertCount(Aggregate* a, BoundAtoms& atoms) {
  for (const std::unique_ptr<Object>& literal : a->literals) {
    int s = registerLiteral(literal.get());
    if (s != 0) appendSigned(s, aggPos_, aggNeg_);
  }
  if (a->bounds & Aggregate::LOWER) {
    atoms.holds = newUid();
    printConstraintRule(atoms.holds, a->lower, aggPos_, aggNeg_);
  }
  if (a->bounds & Aggregate::UPPER) {
    atoms.breaks = newUid();
    // Widened before adding, since an upper bound of INT32_MAX would overflow an int.
    const int64_t bound = int64_t{a->upper} + 1;
    const int64_t total = static_cast<int64_t>(aggPos_.size() + aggNeg_.size());
    if (boundFits(bound, total)) {
      printConstraintRule(atoms.breaks, static_cast<int>(bound), aggPos_, aggNeg_);
    }
  }
}

// Makes all weights non-negative, then tests both bounds with weight rules. For a = 3, b = -2 with
// bounds 1 and 2, b turns into not b = 2, the bounds become 3 and 4, and total is 5. holds then
// needs a sum of 3 and breaks a sum of 5. With a and b both true the sum is 3, so the aggregate
// holds, as the original sum of 1 does.
void SmodelsConverter::convertSum(Aggregate* a, bool inBody, BoundAtoms& atoms) {
  const bool hasLower = (a->bounds & Aggregate::LOWER) != 0;
  const bool hasUpper = (a->bounds & Aggregate::UPPER) != 0;
  int64_t lower = a->lower;
  int64_t upper = a->upper;
  int64_t total = 0;  // of the weights written, all non-negative
  for (size_t i = 0; i < a->literals.size(); ++i) {
    const int s = registerLiteral(a->literals[i].get());
    // Weights are read by the literal's own index, so skipping one does not shift those of the
    // others.
    if (s == 0) continue;
    const int w = a->weights[i];
    if (w >= 0) {
      if (s > 0) {
        aggPos_.push_back(s);
        aggPosWeights_.push_back(w);
      } else {
        aggNeg_.push_back(-s);
        aggNegWeights_.push_back(w);
      }
      total += w;
      continue;
    }
    // Printed once per converter, and only for sums in a body; the rewriting below is the same for
    // heads.
    if (inBody && !warned_) {
      std::cerr << "Warning: sum with negative bounds in the body of a rule" << std::endl;
      warned_ = true;
    }
    // The complement, weighted -w; both bounds rise by -w.
    const int64_t c = -int64_t{w};
    if (c > INT32_MAX) {
      throw MaltorException("Error: sum weight " + std::to_string(w) +
                            " is out of the 32-bit range.");
    }
    if (s < 0) {
      aggPos_.push_back(-s);
      aggPosWeights_.push_back(static_cast<int>(c));
    } else {
      aggNeg_.push_back(s);
      aggNegWeights_.push_back(static_cast<int>(c));
    }
    total += c;
    if (hasLower) lower += c;
    if (hasUpper) upper += c;
  }
  // The aggregate itself receives the shifted bounds, clamped to its 32-bit fields. The rules
  // below use the unclamped lower and upper, so that boundFits sees the real values.
  if (hasLower) a->lower = clampToInt32(lower);
  if (hasUpper) a->upper = clampToInt32(upper);
  if (hasLower) {
    atoms.holds = newUid();
    if (boundFits(lower, total)) {
      printWeightRule(atoms.holds, static_cast<int>(lower), aggPos_, aggNeg_, aggPosWeights_,
                      aggNegWeights_);
    }
  }
  if (hasUpper) {
    atoms.breaks = newUid();
    if (boundFits(upper + 1, total)) {
      printWeightRule(atoms.breaks, static_cast<int>(upper + 1), aggPos_, aggNeg_, aggPosWeights_,
                      aggNegWeights_);
    }
  }
}

// One true literal is enough to decide a bound here, so basic rules replace weight rules. With no
// literal true neither atom is derived: a lower bound on MAX or an upper bound on MIN then fails,
// while the opposite bound is kept.
void SmodelsConverter::convertMaxMin(Aggregate* a, BoundAtoms& atoms) {
  for (size_t i = 0; i < a->literals.size(); ++i) {
    const int s = registerLiteral(a->literals[i].get());
    if (s > 0) {
      aggPos_.push_back(s);
      aggPosWeights_.push_back(a->weights[i]);
    } else if (s < 0) {
      aggNeg_.push_back(-s);
      aggNegWeights_.push_back(a->weights[i]);
    }
  }
  const bool hasLower = (a->bounds & Aggregate::LOWER) != 0;
  const bool hasUpper = (a->bounds & Aggregate::UPPER) != 0;
  const bool isMax = a->type == Aggregate::MAX;
  if (isMax) {
    if (hasLower) atoms.holds = newUid();
    if (hasUpper) atoms.breaks = newUid();
  } else {
    if (hasUpper) atoms.holds = newUid();
    if (hasLower) atoms.breaks = newUid();
  }
  // One rule per literal and bound it decides; the upper bound first.
  auto rulesOf = [&](int uid, int w, bool positive) {
    // For weights 3 and 5, MAX with bounds 3 and 4 lets both literals derive holds and the 5 also
    // derive breaks. MIN with bounds 4 and 5 lets both derive holds and the 3 also derive breaks.
    if (isMax) {
      if (hasUpper && w > a->upper) printUnitRule(atoms.breaks, uid, positive);
      if (hasLower && w >= a->lower) printUnitRule(atoms.holds, uid, positive);
    } else {
      if (hasUpper && w <= a->upper) printUnitRule(atoms.holds, uid, positive);
      if (hasLower && w < a->lower) printUnitRule(atoms.breaks, uid, positive);
    }
  };
  for (size_t i = 0; i < aggNeg_.size(); ++i) rulesOf(aggNeg_[i], aggNegWeights_[i], false);
  for (size_t i = 0; i < aggPos_.size(); ++i) rulesOf(aggPos_[i], aggPosWeights_[i], true);
}

void SmodelsConverter::printUnitRule(int head, int uid, bool positive) {
  // unit_ is overwritten on each call, so a caller must not keep anything in it across this one.
  unit_.clear();
  unit_.push_back(uid);
  if (positive) {
    printBasicRule(head, unit_, empty_);
  } else {
    printBasicRule(head, empty_, unit_);
  }
}

void SmodelsConverter::convertBodyAggregate(Aggregate* a) {
  const BoundAtoms atoms = convertAggregate(a, true);
  if (!a->negated) {
    if (atoms.holds != 0) pos_.push_back(atoms.holds);
    if (atoms.breaks != 0) neg_.push_back(atoms.breaks);
    return;
  }
  // The fresh atom stands for the whole aggregate, since negating two conditions at once does not
  // fit into one body. With holds 7 and breaks 8 it is 9 :- 7, not 8, and the body gets not 9.
  // Without bounds the atom becomes a fact, so the negated aggregate is false.
  const int x = newUid();
  unit_.clear();
  unitOther_.clear();
  if (atoms.holds != 0) unit_.push_back(atoms.holds);
  if (atoms.breaks != 0) unitOther_.push_back(atoms.breaks);
  printBasicRule(x, unit_, unitOther_);
  neg_.push_back(x);
}

void SmodelsConverter::convertHeadAggregate(Aggregate* a) {
  const BoundAtoms atoms = convertAggregate(a, false);
  // Each bound atom joins the body for one integrity rule and is taken off again, so the next rule
  // sees the plain body. The two rules forbid a true body with holds false, and a true body with
  // breaks true.
  if (atoms.holds != 0) {
    neg_.push_back(atoms.holds);
    printBasicRule(falseAtom_, pos_, neg_);
    neg_.pop_back();
  }
  if (atoms.breaks != 0) {
    pos_.push_back(atoms.breaks);
    printBasicRule(falseAtom_, pos_, neg_);
    pos_.pop_back();
  }
  // An aggregate with a bound had every literal registered by its
  // conversion just now, so the uids are at hand; without one they are
  // registered here.
  const bool registered = (a->bounds & (Aggregate::LOWER | Aggregate::UPPER)) != 0;
  for (const std::unique_ptr<Object>& literal : a->literals) {
    int s = 0;
    if (!registered) {
      s = registerLiteral(literal.get());
    } else if (const Atom* atom = asAtom(literal.get())) {
      s = atom->getSignedUid();
    }
    // Negated literals count towards the bounds but cannot be chosen, so they are kept out of the
    // choice heads.
    if (s > 0) heads_.push_back(s);
  }
  if (!heads_.empty()) printChoiceRule(heads_, pos_, neg_);
}

void SmodelsConverter::convertOptimize(Optimize* optimize) {
  requireWeights(optimize->weights, optimize->literals.size(), "optimize statement");
  const int sign = optimize->type == Optimize::MAXIMIZE ? -1 : 1;
  for (size_t i = 0; i < optimize->literals.size(); ++i) {
    // Flipping the sign swaps a literal for its complement and leaves a non-atom at 0. Maximizing
    // a = 3 with uid 5 gives -5, so neg_ gets 5 with weight 3: the cost of 3 is paid when a is
    // false.
    const int s = sign * registerLiteral(optimize->literals[i].get());
    const int w = optimize->weights[i];
    // Its magnitude is not a 32-bit weight: no writer could move it onto
    // the complement.
    if (w == INT32_MIN) {
      throw MaltorException("Error: optimize weight " + std::to_string(w) +
                            " is out of the 32-bit range.");
    }
    if (s > 0) {
      pos_.push_back(s);
      posWeights_.push_back(w);
    } else if (s < 0) {
      neg_.push_back(-s);
      negWeights_.push_back(w);
    }
  }
  printMinimizeRule(pos_, neg_, posWeights_, negWeights_);
}

void SmodelsConverter::convertCompute(Compute* compute) {
  for (const std::unique_ptr<Object>& literal : compute->literals) {
    const int s = registerLiteral(literal.get());
    // The literals are requirements rather than a body: positive ones must be true in the answer
    // set, negated ones false.
    if (s != 0) appendSigned(s, pos_, neg_);
  }
  printComputeRule(compute->models, pos_, neg_);
}

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR
