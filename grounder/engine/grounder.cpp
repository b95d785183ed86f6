/*
 * Takes a program from its collected statements to ground output. Statements, sections, constants
 * and domain declarations are gathered first; prepare then spreads the sections over the
 * statements, preprocesses them, groups them into Programs and checks these; ground runs one or
 * more passes over the Programs, in list order. Statements made during preparation come back
 * through addStatement and take their section from currentPart_. In a pass each Program's
 * evaluator is set as the current one, and incStep_ carries the step number from pass to pass.
 */
#include "grounder/engine/grounder.h"

#include <algorithm>
#include <iostream>

#include "grounder/engine/dependency_graph.h"
#include "grounder/base/domain.h"
#include "grounder/engine/evaluator.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/engine/program.h"
#include "grounder/output/output.h"

namespace NS_MALTOR {

Grounder::Grounder(const GrounderOptions& options) : options_(options) {}

// Statements own their literals and terms; Programs only refer to the
// statements, so they go first.
Grounder::~Grounder() {
  programs_.clear();
  // Newest first: the statements' parts were allocated in reading order, so
  // freeing them backwards hands the allocator neighbours it can merge at once.
  while (!statements_.empty()) statements_.pop_back();
  constants_.clear();
}

void Grounder::addStatement(Statement* statement) {
  std::unique_ptr<Statement> owned(statement);
  if (sectionsAssigned_) {
    // Added while preparing: joins the section of the statement it came from.
    if (currentPart_.set) statement->setIncPart(this, currentPart_.type, currentPart_.param);
    // Keeps statementParts_ parallel to statements_, so that the preprocessing loop finds this
    // statement's part under the same index.
    if (preprocessing_) statementParts_.push_back(currentPart_);
  } else if (!incSections_.empty()) {
    // A section stores only how many statements it has; assignSections later matches them by
    // position, so reading order must be kept.
    ++incSections_.back().count;
  }
  statements_.push_back(std::move(owned));
}

void Grounder::beginIncSection(int type, const Value& param) {
  if (incSections_.empty() && !statements_.empty()) {
    // Statements read before the first section become a leading #base section. Three statements
    // followed by #cumulative give the counts 3 and 0, and the 0 grows as more arrive.
    incSections_.push_back({INC_BASE, Value(), static_cast<int32_t>(statements_.size())});
    std::cerr << "Warning: There are statements not within a #base, #cumulative or #volatile section.\n"
              << "         These Statements are put into the #base section.\n";
  }
  incSections_.push_back({type, param, 0});
}

void Grounder::defineConst(int name, Term* term) {
  std::unique_ptr<Term> owned(term);
  auto found = constants_.find(name);
  if (found != constants_.end()) {
    // The first definition stays in force; owned frees the rejected term on return.
    std::cerr << "Warning: multiple definitions of #const " << getString(name) << '\n';
    return;
  }
  constants_[name].term = std::move(owned);
}

Value Grounder::evalConst(int name) {
  auto found = constants_.find(name);
  // A name without a definition stands for itself, as a string value.
  if (found == constants_.end()) return Value(Value::STRING, name);
  Constant& constant = found->second;
  // The flag is still set only if evaluating this constant's term led back here, as with a defined
  // by b and b by a; without the test that would recurse without end.
  if (constant.visiting) throw MaltorException("Error: cyclic constant definition.");
  // Cleared on every way out, so a failed evaluation leaves no mark.
  struct Visit {
    bool& flag;
    explicit Visit(bool& f) : flag(f) { flag = true; }
    ~Visit() { flag = false; }
  } visit(constant.visiting);
  return constant.term->getConstValue(this);
}

void Grounder::addDomainDeclaration(int name,
                                    const std::vector<std::vector<int32_t>>& alternatives) {
  for (const std::vector<int32_t>& position : alternatives) {
    // A position with no alternatives leaves no combination to declare, and the loop below would
    // index an empty vector.
    if (position.empty()) return;
  }
  // Odometer over the positions, the last one varying fastest.
  std::vector<size_t> choice(alternatives.size(), 0);
  // For the alternatives {A, B} and {C, D} this declares (A, C), (A, D), (B, C), (B, D). A
  // position that runs out is reset to 0 and carries to the one on its left; a carry out of
  // position 0 ends the loop.
  for (;;) {
    DomainDeclaration declaration{name, {}};
    declaration.variables.reserve(alternatives.size());
    for (size_t i = 0; i < alternatives.size(); ++i) {
      declaration.variables.push_back(alternatives[i][choice[i]]);
    }
    domainDeclarations_.push_back(std::move(declaration));
    size_t i = alternatives.size();
    while (i > 0) {
      --i;
      if (++choice[i] < alternatives[i].size()) break;
      choice[i] = 0;
      if (i == 0) return;
    }
    // With no positions the inner loop does not run, so this ends the outer one after a single
    // declaration without variables.
    if (alternatives.empty()) return;
  }
}

int Grounder::registerVar(int name) {
  // Numbers start at 1 and follow first appearance; emplace leaves a known name alone, so it keeps
  // its number.
  auto inserted = varIds_.emplace(name, static_cast<int32_t>(varIds_.size()) + 1);
  return inserted.first->second;
}

int Grounder::newVariableName() {
  for (;;) {
    // The counter advances even when the name is taken, so two calls cannot give the same name
    // although neither registers it.
    int32_t n = freshNameCounter_++;
    int name = internString("I_" + std::to_string(n));
    if (varIds_.find(name) == varIds_.end()) return name;
  }
}

std::string Grounder::getVarName(int uid) const {
  for (const auto& entry : varIds_) {
    if (entry.second == uid) return getString(entry.first);
  }
  return std::string();
}

void Grounder::growBindings(size_t size) {
  // Both arrays grow together and do not shrink here, so bindings already made stay valid.
  if (values_.size() < size) {
    values_.resize(size, Value());
    binders_.resize(size, -1);
  }
}

LanguageFactory& Grounder::factory() {
  if (!factory_) throw MaltorException("error: the grounder has no language factory");
  return *factory_;
}

std::unique_ptr<Literal> Grounder::createAtom(int name, const std::vector<int32_t>& variables) {
  LanguageFactory& make = factory();
  TermVector args;
  args.reserve(variables.size());
  for (int32_t variable : variables) args.push_back(make.createVariable(this, variable));
  return make.createPredicateLiteral(this, name, std::move(args));
}

void Grounder::addClassicalNegation(int name, int arity) {
  // Only names of classically negated predicates ("-p") have a complement.
  const std::string& negated = getString(name);
  assert(!negated.empty() && negated[0] == '-');
  if (negated.empty() || negated[0] != '-') return;
  // One constraint per signature: a repeated request stops here.
  if (!negatedPredicates_.insert({name, arity}).second) return;
  std::vector<int32_t> names;
  names.reserve(static_cast<size_t>(std::max(arity, 0)));
  // Both literals get the same fresh variables, so -p/2 yields a constraint over p(X, Y) and -p(X,
  // Y) that compares equal argument tuples.
  for (int i = 0; i < arity; ++i) names.push_back(newVariableName());
  int positiveName = internString(negated.substr(1));
  LiteralVector body;
  body.reserve(2);
  body.push_back(createAtom(positiveName, names));
  body.push_back(createAtom(name, names));
  std::unique_ptr<Statement> constraint = factory().createConstraint(this, std::move(body));
  // A consistency constraint belongs to #base whatever section asked for it.
  Part asked = currentPart_;
  if (currentPart_.set) currentPart_ = Part{true, INC_BASE, Value()};
  struct Restore {
    Part& part;
    Part saved;
    ~Restore() { part = saved; }
  } restore{currentPart_, asked};
  addStatement(constraint.release());
}

void Grounder::addProgram(Program* program) {
  programs_.emplace_back(program);
}

void Grounder::warnNeverDefined(Domain* domain) {
  const std::vector<Domain*>& domains = getDomains();
  auto found = std::find(domains.begin(), domains.end(), domain);
  assert(found != domains.end());
  if (found == domains.end()) {
    domain->setSolved(true);
    return;
  }
  // A Domain's position in the list is also its predicate index.
  warnNeverDefined(static_cast<int>(found - domains.begin()));
}

void Grounder::warnNeverDefined(int predicate) {
  // Set before the name is looked at, so a predicate with an empty name is solved too, just
  // without a warning.
  getDomain(predicate)->setSolved(true);
  const Signature& signature = (*getPredicates())[static_cast<size_t>(predicate)];
  const std::string& name = getString(signature.first);
  if (name.empty()) return;
  std::cerr << "Warning: " << name << '/' << signature.second << " is never defined.\n";
}

void Grounder::prepare(bool incremental) {
  incremental_ = incremental;
  if (incremental && incSections_.empty()) {
    incSections_.push_back({INC_BASE, Value(), static_cast<int32_t>(statements_.size())});
    std::cerr << "Warning: There are no #base, #cumulative or #volatile sections.\n";
  }
  // The order matters: preprocessing reads the parts assigned here, domain atoms must also reach
  // the statements it adds, and the dependency graph needs the finished bodies. The bindings are
  // sized last, when these steps have registered their variables.
  assignSections();
  preprocessStatements();
  expandDomains();
  buildPrograms();
  checkGroundable();
  growBindings(static_cast<size_t>(numVars()) + 2);
}

void Grounder::assignSections() {
  // Statements beyond the sections' counts keep an unset part. Otherwise next runs on across
  // sections: counts 2 and 3 cover statements 0 to 1 and 2 to 4.
  statementParts_.assign(statements_.size(), Part());
  size_t next = 0;
  for (const IncSection& section : incSections_) {
    for (int32_t k = 0; k < section.count && next < statements_.size(); ++k, ++next) {
      statements_[next]->setIncPart(this, section.type, section.param);
      statementParts_[next] = Part{true, section.type, section.param};
    }
  }
  sectionsAssigned_ = true;
  preprocessing_ = true;
}

// By index, re-reading the count: statements added meanwhile are
// preprocessed too. Each added statement recorded its part in addStatement
// (the part of the statement being preprocessed, #base for a consistency
// constraint) and passes it on to what it adds in turn.
void Grounder::preprocessStatements() {
  for (size_t i = 0; i < statements_.size(); ++i) {
    // A copy, because preprocess may append to statementParts_ and so move its elements.
    currentPart_ = statementParts_[i];
    statements_[i]->preprocess(this);
  }
  currentPart_ = Part();
  // Only this loop reads the parts: the table goes, not to hold a record
  // per statement to the end.
  preprocessing_ = false;
  // Assigning a new vector gives the memory back, which clear would not.
  statementParts_ = std::vector<Part>();
}

void Grounder::expandDomains() {
  if (domainDeclarations_.empty()) return;
  VarSet vars;
  for (const std::unique_ptr<Statement>& statement : statements_) {
    vars.clear();
    // Read once before any atom is added, so variables brought in by one declaration do not make
    // another apply.
    statement->getVars(vars);
    for (const DomainDeclaration& declaration : domainDeclarations_) {
      bool applies = false;
      for (int32_t name : declaration.variables) {
        auto found = varIds_.find(name);
        if (found != varIds_.end() && vars.count(found->second) != 0) {
          applies = true;
          break;
        }
      }
      // One shared variable is enough, and the whole atom is added: a declaration over X and Y
      // puts both into a statement that had only X.
      if (applies) statement->addBody(createAtom(declaration.name, declaration.variables).release());
    }
  }
}

void Grounder::buildPrograms() {
  // Every Program has a statement: the list never outgrows this, and never
  // doubles while the graph is alive.
  programs_.reserve(programs_.size() + statements_.size());
  ProgramDependencyGraph graph;
  for (const std::unique_ptr<Statement>& statement : statements_) statement->buildDepGraph(&graph);
  for (const std::unique_ptr<Statement>& statement : statements_) statement->addDefinition();
  graph.computePrograms(this);
}

void Grounder::checkGroundable() {
  for (const std::unique_ptr<Program>& program : programs_) {
    if (!program->check(this)) throw MaltorException("Error: the program is not groundable.");
  }
}

void Grounder::addDefinitions() {
  for (const std::unique_ptr<Statement>& statement : statements_) statement->addDefinition();
}

void Grounder::groundPrograms() {
  // The current evaluator is set only while its Program is ground.
  struct ClearEvaluator {
    Evaluator*& evaluator;
    ~ClearEvaluator() { evaluator = nullptr; }
  } clear{evaluator_};
  for (const std::unique_ptr<Program>& program : programs_) {
    if (options_.debug) {
      switch (program->getType()) {
        case Program::FACT: std::cerr << "grounding fact program...\n"; break;
        case Program::BASIC: std::cerr << "grounding basic program...\n"; break;
        default: std::cerr << "grounding normal program...\n"; break;
      }
    }
    evaluator_ = program->getEvaluator();
    evaluator_->initialize(this);
    // Later incremental steps prepare again instead of afresh. The fixed-step loop of ground runs
    // with incremental_ false, so it uses PREPARE in every pass.
    int prepareStep = incStep_ != 0 && incremental_ ? REPREPARE : PREPARE;
    for (Statement* statement : program->getStatements()) {
      statement->ground(this, prepareStep);
      if (options_.debug) {
        std::cerr << "  ";
        statement->print(this, std::cerr);
        std::cerr << '\n';
      }
      statement->ground(this, GROUND);
      statement->ground(this, RELEASE);
      statement->removeDefinition();
    }
    // Waits until the whole Program is ground, since its statements may depend on one another.
    // evaluate follows because a BASIC evaluator derives and prints its model only there.
    for (Statement* statement : program->getStatements()) statement->updateSolved();
    evaluator_->evaluate();
    evaluator_ = nullptr;
  }
}

void Grounder::runPass() {
  addDefinitions();
  groundPrograms();
}

void Grounder::ground() {
  if (output_ == nullptr) throw MaltorException("error: the grounder has no output");
  if (incremental_) {
    if (incStep_ == 0) {
      output_->initialize(this, getPredicates());
    } else {
      output_->reinitialize();
    }
    // With firstVolatileStep 3 the first call runs steps 0, 1 and 2 here and step 3 below, leaving
    // incStep_ at 4; the next call runs step 4 alone.
    while (incStep_ < options_.firstVolatileStep) {
      runPass();
      ++incStep_;
    }
    runPass();
    ++incStep_;
    output_->finalize(false);
    return;
  }
  output_->initialize(this, getPredicates());
  if (incSections_.empty() || options_.ibase) {
    runPass();
  } else {
    if (options_.ifixed < 0) {
      throw MaltorException("Error: A fixed number of incremental steps is needed to ground the program.");
    }
    // The bound is inclusive: from step 0, ifixed 2 gives three passes.
    while (incStep_ <= options_.ifixed) {
      runPass();
      ++incStep_;
    }
  }
  output_->finalize(true);
}

}  // namespace NS_MALTOR
