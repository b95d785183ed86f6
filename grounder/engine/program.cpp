/*
 * Holds the statements of one component, checks that they can be grounded and supplies the
 * evaluator for them. The check first looks for conditions that are not solved, then settles the
 * statements one by one, swapping them into a workable order, and stops with a report on standard
 * error at the first failure. Two unions save space: size_ tells which member holds the
 * statements, type_ and evaluatorMade_ which evaluator exists.
 */
#include "grounder/engine/program.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <new>
#include <utility>

#include "grounder/engine/evaluator.h"
#include "grounder/engine/grounder.h"

namespace NS_MALTOR {

static_assert(sizeof(void*) != 8 || sizeof(Program) <= 48, "a one-statement Program fits one 48-byte object");

Program::Program(int type, std::vector<Statement*>& statements)
    : type_(static_cast<int16_t>(type)) {
  std::vector<Statement*> taken;
  taken.swap(statements);
  assign(taken.data(), taken.size());
}

Program::Program(int type, Statement* const* statements, size_t count)
    : type_(static_cast<int16_t>(type)) {
  assign(statements, count);
}

void Program::assign(Statement* const* statements, size_t count) {
  assert(count <= UINT32_MAX);
  if (count == 1) {
    one_ = statements[0];
  } else {
    // A count of 0 still constructs many_, holding null, because the destructor destroys many_ for
    // every size but 1.
    std::unique_ptr<Statement*[]> array(count > 1 ? new Statement*[count] : nullptr);
    std::copy(statements, statements + count, array.get());
    ::new (static_cast<void*>(&many_)) std::unique_ptr<Statement*[]>(std::move(array));
  }
  size_ = static_cast<uint32_t>(count);
}

Program::~Program() {
  if (size_ != 1) many_.~unique_ptr();
  if (evaluatorMade_) {
    if (type_ == BASIC) {
      basic_.~unique_ptr();
    } else {
      plain_.~Evaluator();
    }
  }
}

Evaluator* Program::getEvaluator() {
  if (!evaluatorMade_) {
    if (type_ == BASIC) {
      auto made = std::make_unique<BasicProgramEvaluator>();
      ::new (static_cast<void*>(&basic_)) std::unique_ptr<BasicProgramEvaluator>(std::move(made));
    } else {
      ::new (static_cast<void*>(&plain_)) Evaluator();
    }
    // Set only after construction has succeeded: if making the evaluator throws, the destructor
    // must find no evaluator to destroy.
    evaluatorMade_ = true;
  }
  if (type_ == BASIC) return basic_.get();
  return &plain_;
}

bool Program::check(Grounder* grounder) {
  if (!checkConditions(grounder)) return false;
  if (!checkSafety(grounder)) return false;
  // Runs only when the whole component has passed, so a failed check leaves the solved state
  // untouched here.
  for (Statement* statement : getStatements()) statement->updateSolved();
  return true;
}

bool Program::checkConditions(Grounder* grounder) {
  LiteralRefs nonDomain;
  for (Statement* statement : getStatements()) {
    nonDomain.clear();
    if (statement->checkConditions(nonDomain)) continue;
    // The listed literals belong to the statement; they are only printed.
    std::ostream& err = std::cerr;
    err << "the following rule cannot be grounded, non domain predicates : { ";
    for (size_t i = 0; i < nonDomain.size(); ++i) {
      if (i > 0) err << ", ";
      nonDomain[i]->print(grounder, err);
    }
    err << " }\n\t";
    statement->print(grounder, err);
    err << '\n';
    return false;
  }
  return true;
}

// A statement that fails is retried after each later statement that
// passes, since a passing statement completes its head predicates. Each
// position is settled by at most one sweep over the rest: quadratic in the
// component at worst.
bool Program::checkSafety(Grounder* grounder) {
  // Positions before i are settled. With statements A, B, C where A fails and B passes, the swap
  // gives B, A, C; B is settled and A is tried again at position 1, now with B's definition
  // removed.
  VarVector unsafe;
  StatementSpan statements = getStatements();
  size_t n = statements.size();
  size_t i = 0;
  while (i < n) {
    unsafe.clear();
    if (!statements[i]->check(grounder, unsafe)) {
      size_t j = i + 1;
      for (; j < n; ++j) {
        unsafe.clear();
        if (statements[j]->check(grounder, unsafe)) break;
      }
      // unsafe is cleared before each check, so it now describes the last statement tried, which
      // is statements[n - 1] even when i was already the last position. The report therefore
      // prints that statement, not statements[i].
      if (j == n) {
        std::ostream& err = std::cerr;
        err << "the following rule cannot be grounded, weakly restricted variables: { ";
        for (size_t k = 0; k < unsafe.size(); ++k) {
          if (k > 0) err << ", ";
          err << grounder->getVarName(unsafe[k]);
        }
        err << " }\n\t";
        statements[n - 1]->print(grounder, err);
        err << '\n';
        return false;
      }
      std::swap(statements[i], statements[j]);
    }
    // Reached once per position, and only after its statement passed, so each definition is taken
    // back a single time however often the check was retried.
    statements[i]->removeDefinition();
    ++i;
  }
  return true;
}

void Program::print(const GlobalStorage* storage, std::ostream& out) const {
  if (size_ == 0) return;
  switch (type_) {
    case FACT: out << "% fact program:\n"; break;
    case BASIC: out << "% basic program:\n"; break;
    default: out << "% normal program:\n"; break;
  }
  for (Statement* const* statement = data(); statement != data() + size_; ++statement) {
    (*statement)->print(storage, out);
    out << '\n';
  }
}

}  // namespace NS_MALTOR
