/*
 * Evaluates, prints, matches and rewrites function terms, using a stack of reusable argument
 * vectors kept in the Grounder. Both value methods go through internOver, which opens a level,
 * fills it argument by argument and interns the result; toCTerm and toCSPConstraint wrap what
 * getValue returns. Levels must close in the reverse order of opening, which ArgumentValues ties
 * to scope. preprocess changes the argument slots before evaluation, while unify works from a
 * ground symbol's values back to the arguments.
 */
#include "grounder/language/terms/func_symbol_term.h"

#include <deque>
#include <memory>
#include <ostream>

#include "grounder/engine/grounder.h"
#include "grounder/base/owner_list.h"
#include "grounder/language/literals/assignment_literal.h"
#include "grounder/language/terms/csp_leaf.h"
#include "grounder/language/terms/cterm.h"
#include "grounder/language/terms/variable.h"

namespace NS_MALTOR {

namespace {

// One open level of the Grounder's argument values (EvaluationStacks): the
// values of one function term under evaluation.
class ArgumentValues {
 public:
  // Opens the next level with n values.
  ArgumentValues(EvaluationStacks& stacks, size_t n) : stacks_(stacks) {
    std::deque<ValueVector>& levels = stacks.argumentLevels;
    // A level is added only when all existing ones are open. Growing a deque at its end keeps
    // references to its elements valid, so the vectors of outer levels stay usable while an inner
    // term adds one.
    if (stacks.openLevels == levels.size()) levels.emplace_back();
    values_ = &levels[stacks.openLevels];
    values_->resize(n);
    // Counted last: if growing or resizing throws, this object's destructor does not run and
    // openLevels is still right.
    ++stacks.openLevels;
  }
  ArgumentValues(const ArgumentValues&) = delete;
  ArgumentValues& operator=(const ArgumentValues&) = delete;
  // Runs on exceptions too, such as a division by zero inside an argument.
  ~ArgumentValues() { --stacks_.openLevels; }

  ValueVector& values() { return *values_; }

 private:
  EvaluationStacks& stacks_;
  ValueVector* values_;
};

}  // namespace

FuncSymbolTerm::FuncSymbolTerm(Grounder*, int name, TermVector args)
    : name_(name), args_(std::move(args)) {}

FuncSymbolTerm::FuncSymbolTerm(const FuncSymbolTerm& other)
    : Term(other), name_(other.name_), args_(cloneList(other.args_)) {}

void FuncSymbolTerm::print(const GlobalStorage* storage, std::ostream& out) const {
  out << storage->getString(name_) << '(';
  for (size_t i = 0; i < args_.size(); ++i) {
    if (i > 0) out << ',';
    args_[i]->print(storage, out);
  }
  out << ')';
}

void FuncSymbolTerm::getVars(VarSet& vars) const {
  for (const std::unique_ptr<Term>& arg : args_) arg->getVars(vars);
}

template <class Evaluate>
Value FuncSymbolTerm::internOver(Grounder* grounder, Evaluate value) const {
  // The level stays open while the arguments open the levels above it.
  ArgumentValues level(grounder->evaluationStacks(), args_.size());
  ValueVector& values = level.values();
  for (size_t i = 0; i < args_.size(); ++i) values[i] = value(args_[i].get());
  return Value(Value::FUNCSYMBOL, grounder->internFuncSymbol(name_, values));
}

Value FuncSymbolTerm::getValue(Grounder* grounder) const {
  return internOver(grounder, [grounder](const Term* arg) { return arg->getValue(grounder); });
}

Value FuncSymbolTerm::getConstValue(Grounder* grounder) const {
  return internOver(grounder,
                    [grounder](const Term* arg) { return arg->getConstValue(grounder); });
}

CTerm FuncSymbolTerm::toCTerm(Grounder* grounder) const {
  return CTerm(grounder, getValue(grounder));
}

CSPConstraint* FuncSymbolTerm::toCSPConstraint(Grounder* grounder) const {
  return newCSPLeaf(grounder, getValue(grounder));
}

void FuncSymbolTerm::preprocess(Literal* owner, std::unique_ptr<Term>&, Grounder* grounder,
                                Expandable* expandable) {
  // A separate first pass, because an argument may replace itself in its slot: for f((1+2;3)) the
  // slot holds 1+2 afterwards, and only then does isComplex see it. Copies of the owner made for a
  // pool also still hold this term's own arithmetic in place.
  for (std::unique_ptr<Term>& arg : args_) arg->preprocess(owner, arg, grounder, expandable);
  for (std::unique_ptr<Term>& arg : args_) {
    if (!arg->isComplex()) continue;
    // One name serves two Variable objects, since the assignment and this term each own theirs.
    int name = grounder->newVariableName();
    // Both variables exist before the literal takes the argument over, so
    // the slot never holds a term that another owner deletes.
    std::unique_ptr<Variable> assigned(new Variable(grounder, name));
    std::unique_ptr<Variable> replacement(new Variable(grounder, name));
    std::unique_ptr<Literal> assignment(new AssignmentLiteral(assigned.release(), arg.get()));
    arg.release();  // now the assignment's
    arg = std::move(replacement);
    expandable->appendLiteral(assignment.release(), APPEND_UNNEST);
  }
}

bool FuncSymbolTerm::unify(const GlobalStorage* storage, const Value& value, const VarVector& vars,
                           ValueVector& subst) const {
  if (value.kind != Value::FUNCSYMBOL) return false;
  const FuncSymbol* symbol = storage->getFuncSymbol(value.payload);
  if (symbol->getName() != name_) return false;
  ValueSpan values = symbol->getValues();
  if (values.size() != args_.size()) return false;
  // Arguments matched before a failing one have already been given subst, and nothing here undoes
  // their work, so its contents mean nothing after a false return.
  for (size_t i = 0; i < args_.size(); ++i) {
    if (!args_[i]->unify(storage, values[i], vars, subst)) return false;
  }
  return true;
}

void FuncSymbolTerm::addIncParam(Grounder* grounder, std::unique_ptr<Term>&, const Value& param) {
  for (std::unique_ptr<Term>& arg : args_) arg->addIncParam(grounder, arg, param);
}

}  // namespace NS_MALTOR
