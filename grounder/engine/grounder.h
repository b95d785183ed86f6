// Grounder: the driver of grounding and the context of every rule class.
//
// The parser hands it statements, #const definitions, #domain declarations
// and incremental section markers. prepare() turns them into ordered,
// checked Programs:
//   1. sections are assigned to their statements (setIncPart);
//   2. every statement is preprocessed, including the ones preprocessing
//      adds (pool copies, classical-negation constraints), which join the
//      section of the statement they came from (the constraints: #base);
//   3. #domain declarations add their literals to the rules using them;
//   4. the dependency graph cuts the statements into Programs;
//   5. every Program is checked in order (safety, conditions);
//   6. the binding tables are sized.
// ground() then runs one pass, or one pass per incremental step, each pass
// counting every head definition again and grounding the Programs in order
// through their Evaluators into the output.
//
// While grounding, the Grounder holds the current binding: one Value and
// one binder position per variable uid. Uids are dense (1, 2, ... in order
// of first registration); the tables are sized at prepare and grow when a
// later uid is bound, so getValue and setValue never index past them.
//
// The engine does not know the language's concrete classes. The few it
// must build itself (the #domain literals and the classical-negation
// constraints) come from a LanguageFactory that the language layer sets.
//
// Ownership: the Grounder owns its statements, #const terms, Programs and
// the factory; the output and the extension are not its own. It also owns
// the stacks that term evaluation reuses (EvaluationStacks).
//
// The objects of its trees (statements, literals, terms, Evaluators,
// function symbols) are allocated from the process's ObjectPool
// (ObjectPool::shared(), object_pool.h), not from a pool of the Grounder:
// class-specific operator new sees no Grounder, and such objects exist
// without one (the ground-text reader's function symbols, the objects the
// tests make) or after it (a print run's Grounder is never freed, see the
// grounding phase in app/ground.cpp).
#ifndef ZORVANE_GROUNDER_ENGINE_GROUNDER_H
#define ZORVANE_GROUNDER_ENGINE_GROUNDER_H

#include <cassert>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grounder/base/global_storage.h"
#include "grounder/engine/grounder_options.h"
#include "grounder/engine/interfaces.h"
#include "grounder/base/owner_list.h"

namespace NS_MALTOR {

// Builds the language objects the driver needs. Every operation takes over
// the objects in the vector it is given, also when it throws, and leaves the
// vector empty.
class LanguageFactory {
 public:
  virtual ~LanguageFactory() = default;
  // A variable of the name (a string index); registers the name.
  virtual std::unique_ptr<Term> createVariable(Grounder* grounder, int name) = 0;
  // The positive atom name(args...).
  virtual std::unique_ptr<Literal> createPredicateLiteral(Grounder* grounder, int name,
                                                          TermVector args) = 0;
  // The rule without head whose body is the literals, in order.
  virtual std::unique_ptr<Statement> createConstraint(Grounder* grounder,
                                                      LiteralVector body) = 0;
};

// What term evaluation reuses from one binding to the next, so that it
// allocates nothing once the deepest nesting has been met.
struct EvaluationStacks {
  // The argument values of the function symbols under evaluation, one
  // vector per level of nesting; the first openLevels are in use. A deque:
  // opening a level leaves the vectors of the levels below in place.
  std::deque<ValueVector> argumentLevels;
  size_t openLevels = 0;
  // The links of the long arithmetic chains under evaluation (all of them
  // FunctionTerms), each chain's from the top down: a right operand that is
  // a long chain itself stacks its links above those of its own chain.
  std::vector<const Term*> chainLinks;
};

class Grounder : public GlobalStorage {
 public:
  // One incremental section, in input order.
  struct IncSection {
    int32_t type;   // IncPart
    Value param;    // UNDEF for #base, else the STRING of the parameter name
    int32_t count;  // statements that belong to it
  };
  // One combination of a #domain declaration's alternatives.
  struct DomainDeclaration {
    int32_t name;                // predicate name, string index
    std::vector<int32_t> variables;  // variable names, one per argument
  };

  explicit Grounder(const GrounderOptions& options);
  ~Grounder() override;

  void setLanguageFactory(std::unique_ptr<LanguageFactory> factory) { factory_ = std::move(factory); }

  // Called by the parser.
  void setOutput(NS_OUTPUT::Output* output) { output_ = output; }
  NS_OUTPUT::Output* getOutput() const { return output_; }
  // Takes the statement over.
  void addStatement(Statement* statement);
  void beginIncSection(int type, const Value& param);
  // The first definition of a name wins; takes the term over.
  void defineConst(int name, Term* term);
  Value evalConst(int name);
  // One list per argument position of the alternative variable names.
  void addDomainDeclaration(int name, const std::vector<std::vector<int32_t>>& alternatives);

  // Variables.
  int registerVar(int name);
  // The string index of a fresh name "I_n" no variable is registered under.
  int newVariableName();
  // The name's text; walks the variable table. Empty for an unknown uid.
  std::string getVarName(int uid) const;
  int numVars() const { return static_cast<int>(varIds_.size()); }

  // The current binding; UNDEF for an unbound (or never bound) uid.
  Value getValue(int uid) const {
    assert(uid >= 0);
    return static_cast<size_t>(uid) < values_.size() ? values_[static_cast<size_t>(uid)] : Value();
  }
  // Binder position of the uid's value; -1 while unbound.
  int getBinder(int uid) const {
    assert(uid >= 0);
    return static_cast<size_t>(uid) < binders_.size() ? binders_[static_cast<size_t>(uid)] : -1;
  }
  // Binding UNDEF with binder -1 unbinds.
  void setValue(int uid, const Value& value, int binder) {
    assert(uid >= 0);
    size_t slot = static_cast<size_t>(uid);
    if (slot >= values_.size()) growBindings(slot + 1);
    values_[slot] = value;
    binders_[slot] = binder;
  }
  size_t bindingTableSize() const { return values_.size(); }
  // Makes room for the uids below size; the tables never shrink.
  void reserveBindings(size_t size) {
    if (values_.size() < size) growBindings(size);
  }
  // setValue for a uid below bindingTableSize(): no growth check, so a
  // matcher's loop over its variables stays free of calls.
  void setBoundValue(int uid, const Value& value, int binder) {
    assert(uid >= 0 && static_cast<size_t>(uid) < values_.size());
    values_[static_cast<size_t>(uid)] = value;
    binders_[static_cast<size_t>(uid)] = binder;
  }

  // Called by the predicate literal's preprocessing for a predicate -p/n.
  void addClassicalNegation(int name, int arity);

  const GrounderOptions& getOptions() const { return options_; }
  int getIncStep() const { return incStep_; }
  bool isIncremental() const { return incremental_; }
  Evaluator* getEvaluator() const { return evaluator_; }
  EvaluationStacks& evaluationStacks() { return evaluationStacks_; }

  // Called by the dependency analysis; takes the Program over.
  void addProgram(Program* program);
  // Marks the Domain solved and warns, unless its name is empty.
  void warnNeverDefined(Domain* domain);
  void warnNeverDefined(int predicate);

  // Called by the application.
  void prepare(bool incremental);
  void ground();

  // Read access for tests and traces.
  const std::vector<IncSection>& getIncSections() const { return incSections_; }
  const std::vector<DomainDeclaration>& getDomainDeclarations() const { return domainDeclarations_; }
  size_t numStatements() const { return statements_.size(); }
  Statement* getStatement(size_t i) const { return statements_[i].get(); }
  size_t numPrograms() const { return programs_.size(); }
  Program* getProgram(size_t i) const { return programs_[i].get(); }

 private:
  struct Constant {
    bool visiting = false;
    std::unique_ptr<Term> term;
  };
  // The section a statement added while preprocessing joins.
  struct Part {
    bool set = false;
    int32_t type = 0;
    Value param;
  };

  void growBindings(size_t size);
  LanguageFactory& factory();
  // A new positive atom name(V1, ..., Vn) over new variables of the names.
  std::unique_ptr<Literal> createAtom(int name, const std::vector<int32_t>& variables);

  void assignSections();
  void preprocessStatements();
  void expandDomains();
  void buildPrograms();
  void checkGroundable();
  void addDefinitions();
  void groundPrograms();
  void runPass();

  GrounderOptions options_;
  std::vector<IncSection> incSections_;
  bool incremental_ = false;
  int32_t incStep_ = 0;
  int32_t freshNameCounter_ = 0;
  std::vector<std::unique_ptr<Program>> programs_;  // grounding order
  std::map<int32_t, int32_t> varIds_;  // name string index -> uid
  std::vector<DomainDeclaration> domainDeclarations_;
  std::vector<std::unique_ptr<Statement>> statements_;  // order added
  NS_OUTPUT::Output* output_ = nullptr;  // not owned
  Evaluator* evaluator_ = nullptr;       // the current Program's, while it is ground
  EvaluationStacks evaluationStacks_;
  std::map<int32_t, Constant> constants_;  // name string index -> definition
  std::vector<Value> values_;              // by uid
  std::vector<int32_t> binders_;           // by uid
  std::set<std::pair<int32_t, int32_t>> negatedPredicates_;  // (name, arity) with a constraint
  std::unique_ptr<LanguageFactory> factory_;
  // Set once prepare has handed out the sections: later statements join
  // currentPart_.
  bool sectionsAssigned_ = false;
  // By statement, from the assignment of sections to the end of
  // preprocessing (preprocessing_ set).
  std::vector<Part> statementParts_;
  bool preprocessing_ = false;
  Part currentPart_;
};

}  // namespace NS_MALTOR

#endif
