/*
 * Turns the text of a CNF formula into solver variables, static clauses and a few forced literals.
 * A CnfParser living for one call loops over the input: comment lines are skipped, the problem
 * line creates the variables and opens the adding of constraints, and other input is taken as a
 * clause, which must therefore follow the problem line. The marks that kept clauses leave on their
 * variables then tell assignUnused which ones to fix.
 */
#include "logic_program/dimacs_reader.h"

#include <cassert>
#include <memory>
#include <utility>

#include "logic_program/read_error.h"
#include "logic_program/stream_source.h"
#include "solver/clause.h"
#include "solver/solver.h"

namespace Plenk {

namespace {

// Bits of VarState::mark while reading.
constexpr uint8_t inClausePos = 1;
constexpr uint8_t inClauseNeg = 2;
constexpr uint8_t inClause = inClausePos | inClauseNeg;
constexpr uint8_t occursPos = 4;
constexpr uint8_t occursNeg = 8;
constexpr uint8_t occurs = occursPos | occursNeg;
constexpr uint8_t readerMarks = inClause | occurs;

// One call of DimacsReader::read. The destructor restores the solver's
// strategies and clears the scratch bits, also when reading raises.
class CnfParser {
 public:
  CnfParser(std::istream& in, Solver& s, LitVec& clause)
      : solver_(s), source_(in), creator_(s), clause_(clause) {}
  // Without the first step, an exception would delete the solver's preprocessor together with
  // setAside_.
  ~CnfParser() {
    restorePreprocessor();
    if (!finished_) clearMarks();
  }
  CnfParser(const CnfParser&) = delete;
  CnfParser& operator=(const CnfParser&) = delete;

  bool parse(bool assignPure);

 private:
  [[noreturn]] void fail(const char* message) { throw ReadError(source_.line(), message); }
  void readProblemLine();
  // false: the clause made the formula contradictory.
  bool readClause();
  bool assignUnused(bool assignPure);
  void restorePreprocessor();
  void clearMarks();

  Solver& solver_;
  StreamSource source_;
  ClauseCreator creator_;
  LitVec& clause_;
  int32_t numVars_ = -1;  // -1 until the problem line is read
  int32_t numClauses_ = 0;
  std::unique_ptr<SatPreprocessor> setAside_;  // while set aside
  bool finished_ = false;                 // parse() returned, marks clear
};

bool CnfParser::parse(bool assignPure) {
  bool ok = true;
  for (;;) {
    source_.skipAllWhite();
    if (source_.atEnd()) break;
    char c = source_.peek();
    if (c == 'c') {
      source_.skipLine();
    } else if (c == 'p') {
      readProblemLine();
    } else {
      if (numVars_ < 0) fail("Unrecognized format - missing problem line!");
      if (!readClause()) {
        ok = false;
        break;
      }
    }
  }
  // Also runs after a contradiction, and before assignUnused, so forcing happens with the solver's
  // own preprocessor back in place.
  restorePreprocessor();
  if (ok) ok = assignUnused(assignPure);
  clearMarks();
  finished_ = true;
  return ok;
}

void CnfParser::readProblemLine() {
  // A second problem line would add its variables on top of the first ones
  // and renumber nothing: the formula is ill-formed.
  if (numVars_ >= 0) fail("Unrecognized format - second problem line!");
  for (const char* p = "p cnf"; *p != '\0'; ++p) {
    if (source_.atEnd() || source_.peek() != *p) fail("'cnf'-format expected!");
    source_.get();
  }
  int vars = -1;
  int clauses = -1;
  if (!source_.parseInt(vars) || !source_.parseInt(clauses) || vars < 0 ||
      vars > DimacsReader::maxVariables || clauses < 0) {
    fail("Bad parameters in the problem line!");
  }
  // Variables run from 1 to vars, so index vars needs vars + 1 slots.
  solver_.assignment().reserve(static_cast<uint32_t>(vars) + 1);
  for (int32_t v = 0; v != vars; ++v) solver_.addVar(ATOM_VAR);
  numVars_ = vars;
  numClauses_ = clauses;
  // The declared count alone decides: 4000000 clauses still go through the preprocessor, 4000001
  // do not.
  if (numClauses_ > DimacsReader::maxPreprocessedClauses) {
    setAside_ = solver_.strategies().releaseSatPrePro();
  }
  solver_.startAddConstraints();
}

bool CnfParser::readClause() {
  creator_.start(CT_STATIC);
  clause_.clear();
  bool tautology = false;
  for (;;) {
    int x;
    if (!source_.parseInt(x)) fail("Bad parameter in clause!");
    // Negating in 64 bits keeps the most negative int from overflowing. The range check below must
    // come before state(var) is indexed.
    int64_t v = x < 0 ? -static_cast<int64_t>(x) : x;
    if (v > numVars_) {
      fail("Unrecognized format - variables must be numbered from 1 up to $VARS!");
    }
    // Line ends count as white space here, so a clause may span several lines; only 0 ends it.
    source_.skipAllWhite();
    if (x == 0) break;
    Var var = static_cast<Var>(v);
    uint8_t bit = x > 0 ? inClausePos : inClauseNeg;
    uint8_t& mark = solver_.state(var).mark;
    // For "1 -2 1 0" the second 1 finds its bit set and is dropped. A literal of the opposite sign
    // has another bit, so it is kept and makes the clause a tautology.
    if ((mark & bit) != 0) continue;
    mark = static_cast<uint8_t>(mark | bit);
    Literal p = x > 0 ? posLit(var) : negLit(var);
    creator_.add(p);
    clause_.push_back(p);
    if ((mark & inClause) == inClause) tautology = true;
  }
  if (tautology) {
    // The occurs bits stay untouched, so a variable found only in tautologies still counts as
    // unused. clause_ names each variable marked in this clause, which makes this reset complete.
    for (Literal p : clause_) solver_.state(varOf(p)).mark &= static_cast<uint8_t>(~inClause);
    return true;
  }
  for (Literal p : clause_) {
    uint8_t& mark = solver_.state(varOf(p)).mark;
    // Clearing the clause bits here lets the next clause start with none set.
    mark = static_cast<uint8_t>((mark & ~inClause) | (isNegative(p) ? occursNeg : occursPos));
  }
  return creator_.create();
}

// With assignPure, seen == 4 forces v true and seen == 8 forces it false; 12 means both signs
// occur and v is left open. Without assignPure only seen == 0 leads to an assignment. A literal
// the solver refuses makes the formula contradictory.
bool CnfParser::assignUnused(bool assignPure) {
  for (Var v = 1; v <= solver_.numVars(); ++v) {
    uint8_t seen = solver_.state(v).mark & occurs;
    Literal p;
    if (seen == 0) {
      p = negLit(v);
    } else if (assignPure && seen != occurs) {
      p = seen == occursPos ? posLit(v) : negLit(v);
    } else {
      continue;
    }
    if (!solver_.force(p, Antecedent())) return false;
  }
  return true;
}

void CnfParser::restorePreprocessor() {
  if (setAside_ == nullptr) return;
  // Installing deletes whatever preprocessor was put in meanwhile.
  solver_.strategies().setSatPrePro(std::move(setAside_));
}

void CnfParser::clearMarks() {
  for (Var v = 1; v <= solver_.numVars(); ++v) {
    solver_.state(v).mark &= static_cast<uint8_t>(~readerMarks);
  }
}

}  // namespace

bool DimacsReader::read(std::istream& in, Solver& s, bool assignPure) {
  assert(s.numVars() == 0 && "DIMACS variables are numbered from solver variable 1");
  CnfParser parser(in, s, clause_);
  return parser.parse(assignPure);
}

}  // namespace Plenk
