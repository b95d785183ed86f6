/*
 * Carries a single literal through the statement phases: dependency graph, checks, preprocessing
 * and grounding. Nearly every phase is passed on to the literal; at GROUND the literal is matched
 * first and its converted form then goes to the evaluator.
 */
#include "grounder/language/statements/literal_statement.h"

#include <iostream>
#include <memory>

#include "grounder/engine/dependency_graph.h"
#include "grounder/engine/evaluator.h"
#include "grounder/engine/grounder.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/engine/safety_graph.h"
#include "grounder/output/objects.h"

namespace NS_MALTOR {

LiteralStatement::LiteralStatement(Literal* literal, int flag) : literal_(literal), flag_(flag) {}

LiteralStatement::~LiteralStatement() = default;

void LiteralStatement::print(const GlobalStorage* storage, std::ostream& out) const {
  literal_->print(storage, out);
  out << '.' << std::endl;
}

void LiteralStatement::buildDepGraph(ProgramDependencyGraph* graph) {
  DependencyNode* node = graph->addStatementNode(this, flag_ != 0);
  literal_->createNode(graph, node, DEP_STATEMENT_LITERAL);
}

bool LiteralStatement::checkConditions(LiteralRefs& nonDomain) {
  nonDomain.clear();
  return literal_->checkConditions(nonDomain);
}

// The literal alone fills the safety graph. On failure, unsafe receives the variables the graph
// could not bind; on success it stays empty.
bool LiteralStatement::check(Grounder*, VarVector& unsafe) {
  unsafe.clear();
  SafetyGraph graph(nullptr);
  literal_->createNode(&graph, false, false);
  if (graph.check()) return true;
  graph.getUnboundVars(unsafe);
  return false;
}

// Passes null where a rule passes an object that collects appended literals: this statement has no
// body to take them.
void LiteralStatement::preprocess(Grounder* grounder) { literal_->preprocess(grounder, nullptr); }

void LiteralStatement::ground(Grounder* grounder, int step) {
  if (step != GROUND) {
    literal_->ground(grounder, step);
    return;
  }
  // The result of match is not consulted, so the conversion is handed over either way; a rule
  // without a search, in contrast, stops at the first body literal that fails to match.
  literal_->match(grounder);
  grounded(grounder);
}

// A literal statement has no body; a #domain literal has no place in it
// and is dropped.
void LiteralStatement::addBody(Literal* literal) { std::unique_ptr<Literal> dropped(literal); }

void LiteralStatement::setIncPart(Grounder* grounder, int, const Value&) {
  std::cerr << "The following statement cant be used with the incremental interface: " << '\n'
            << '\t';
  print(grounder, std::cerr);
  std::cerr << std::endl;
  // Thrown for every section kind, since the part argument is ignored.
  throw MaltorException("Error: unsupported statement.");
}

void LiteralStatement::grounded(Grounder* grounder) {
  // convert returns an owning pointer; release gives that ownership up as the object is passed to
  // the evaluator.
  grounder->getEvaluator()->add(literal_->convert().release());
}

}  // namespace NS_MALTOR
