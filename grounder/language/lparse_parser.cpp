#include "grounder/language/lparse_parser.h"

#include <cassert>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extension/csp_solver.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/interfaces.h"
#include "grounder/base/owner_list.h"
#include "grounder/base/value.h"
#include "grounder/language/language_factory.h"
#include "grounder/language/nesting_level.h"
#include "grounder/language/literals/assignment_literal.h"
#include "grounder/language/literals/predicate_literal.h"
#include "grounder/language/aggregates/aggregate_literal.h"
#include "grounder/language/aggregates/conditional_literal.h"
#include "grounder/language/aggregates/conjunction_disjunction_aggregates.h"
#include "grounder/language/aggregates/count_sum_aggregates.h"
#include "grounder/language/aggregates/min_max_aggregates.h"
#include "grounder/language/literals/relation_literal.h"
#include "grounder/language/literals/tatom_literal.h"
#include "grounder/language/statements/literal_statement.h"
#include "grounder/language/statements/normal_rule.h"
#include "grounder/language/statements/optimize_compute.h"
#include "grounder/language/terms/constant.h"
#include "grounder/language/terms/func_symbol_term.h"
#include "grounder/language/terms/function_term.h"
#include "grounder/language/terms/multiple_args_term.h"
#include "grounder/language/terms/range_term.h"
#include "grounder/language/terms/variable.h"
#include "grounder/language/token_cursor.h"
#include "grounder/output/output.h"

namespace NS_MALTOR {

namespace {

using T = LparseToken;

// Appends item to a literal list under construction; room for three at the
// first: as cheap as one, and most lists are short.
void push(LiteralVector& list, std::unique_ptr<Literal> item) {
  if (list.capacity() == 0) list.reserve(3);
  list.push_back(std::move(item));
}

// What a term's root is for its depth: a link of a left chain of
// arithmetic, pools or intervals (left_chain.h), or any other term.
enum class ChainKind { NONE, ARITHMETIC, POOL, RANGE };

// A term and the depth of the recursion that walks it (1 for a leaf). The
// term classes walk a left chain of their own kind in one loop, so a left
// operand of the same kind adds nothing: 1+2+...+n has depth 2 whatever n
// is, while the right operand, the chain's bottom of another kind and
// every argument add one level.
struct ParsedTerm {
  std::unique_ptr<Term> term;
  int depth = 1;
  ChainKind kind = ChainKind::NONE;
};

// The depth that the left operand gives a node of kind.
int leftDepth(const ParsedTerm& left, ChainKind kind) {
  return left.kind == kind ? left.depth : left.depth + 1;
}

// What an atom position held: an atom ([-]name or [-]name(args)), or a term
// when an operator, a comparison or an aggregate followed.
struct AtomOrTerm {
  bool isAtom = false;
  bool classical = false;  // "-" before the name
  std::string name;
  TermVector args;
  ParsedTerm term;
};

// The NUMBER text as a 32-bit integer, taken modulo 2^32 (the text holds
// digits only).
int32_t numberValue(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) value = value * 10u + static_cast<uint32_t>(c - '0');
  return static_cast<int32_t>(value);
}

bool startsTerm(int code) {
  switch (code) {
    case T::VARIABLE:
    case T::IDENTIFIER:
    case T::NUMBER:
    case T::QUOTED_STRING:
    case T::LPAREN:
    case T::MINUS:
    case T::BNOT:
    case T::ABS: return true;
    default: return false;
  }
}

bool startsAggregate(int code) {
  switch (code) {
    case T::SUM:
    case T::LBRACK:
    case T::COUNT:
    case T::LBRACE:
    case T::MIN:
    case T::MAX: return true;
    default: return false;
  }
}

// A condition behind ":" is an atom, a negated atom or a comparison.
bool startsCondition(int code) { return code == T::NOT || startsTerm(code); }

bool startsBodyLiteral(int code) { return startsCondition(code) || startsAggregate(code); }

bool startsStatement(int code) { return code == T::IF || startsTerm(code) || startsAggregate(code); }

// The relation codes of the comparisons, -1 for other tokens.
int relationCode(int code) {
  switch (code) {
    case T::EQ: return 0;
    case T::NEQ: return 1;
    case T::GT: return 2;
    case T::GE: return 3;
    case T::LE: return 4;
    case T::LT: return 5;
    default: return -1;
  }
}

bool isTAtomRelation(int code) { return code >= T::TEQ && code <= T::TLE; }

// The t-atom relation codes of the tokens ("#<" is 5, "#<=" 4).
int tatomCode(int code) {
  switch (code) {
    case T::TEQ: return TAtomPredicateLiteral::EQUAL;
    case T::TNEQ: return TAtomPredicateLiteral::NOT_EQUAL;
    case T::TGT: return TAtomPredicateLiteral::GREATER;
    case T::TGE: return TAtomPredicateLiteral::GREATER_EQUAL;
    case T::TLE: return TAtomPredicateLiteral::LESS_EQUAL;
    case T::TLT: return TAtomPredicateLiteral::LESS;
    default: return -1;
  }
}

// Precedence level of a two-operand term operator, 0 for other tokens. A
// #const term has only the arithmetic of levels 6 and 7.
int operatorLevel(int code, bool constTerm) {
  switch (code) {
    case T::SEMI: return constTerm ? 0 : 1;
    case T::DOTS: return constTerm ? 0 : 2;
    case T::BOR: return constTerm ? 0 : 3;
    case T::BXOR: return constTerm ? 0 : 4;
    case T::BAND: return constTerm ? 0 : 5;
    case T::PLUS:
    case T::MINUS: return 6;
    case T::TIMES:
    case T::DIVIDE:
    case T::MOD: return 7;
    default: return 0;
  }
}

// Tokens behind a name in atom position that make it a term.
bool continuesAsTerm(int code) {
  return operatorLevel(code, false) > 0 || relationCode(code) >= 0 || isTAtomRelation(code) ||
         startsAggregate(code);
}

class LparseGrammar {
 public:
  LparseGrammar(MaltorParser& front, LparseLexer& lexer, Grounder& grounder,
                const std::vector<std::istream*>& streams)
      : front_(front), lexer_(lexer), grounder_(grounder), cursor_(lexer, front, streams) {}

  void parseProgram();

 private:
  using Nesting = NestingLevel<LparseParser::MAX_NESTING>;

  // ---- tokens ----------------------------------------------------------
  int tok() const { return cursor_.token(); }
  void next() { cursor_.next(); }
  void shift() { cursor_.shift(); }
  // Consumes the current token and gives its text.
  std::string take() {
    std::string text(lexer_.tokenText());
    shift();
    return text;
  }
  // Consumes the current NUMBER token and gives its value.
  int32_t takeNumber() {
    int32_t value = numberValue(lexer_.tokenText());
    shift();
    return value;
  }
  // Reports and drops the current token; the caller tries the next one at
  // the same point. The end of input ends the parse.
  void syntaxError() { cursor_.syntaxError(); }
  void expect(int code) {
    while (tok() != code) syntaxError();
    shift();
  }
  // Behind a list item: drops tokens until `close` or "," is current; steps
  // over a "," and gives true, leaves `close` current and gives false.
  bool continuesList(int close) {
    while (tok() != close && tok() != T::COMMA) syntaxError();
    if (tok() == close) return false;
    shift();
    return true;
  }
  std::string expectValue(int code) {
    while (tok() != code) syntaxError();
    return take();
  }

  // ---- directives --------------------------------------------------------
  void parseSection(int part);
  void parseShowList(bool show);
  void parseShowItem(bool show);
  // An f-term's name and arity: name, name(X, ...) or name/n.
  std::pair<int, int> parseSignature();
  void parseHide();
  void parseNherb();
  void parseDomain();
  std::vector<int32_t> parseAlternatives();
  void parseDomainItem();
  void parseConst();
  std::string parsePredName();
  int parseVarList();

  // ---- statements --------------------------------------------------------
  std::unique_ptr<Statement> parseStatement();
  std::unique_ptr<Literal> parseHead();
  // head_atom conditions ("|" head_atom conditions)* behind its first atom.
  std::unique_ptr<Literal> parseHeadList(std::unique_ptr<Literal> first);
  // An atom or a t-atom; in a head only "#=" t-atoms.
  std::unique_ptr<Literal> parseAtom(bool head);
  // The literal that an atom-or-term leads: an atom, or for a term a
  // t-atom (in a head only "#="). Drops tokens up to the relation.
  std::unique_ptr<Literal> atomFrom(AtomOrTerm& atom, bool head);
  std::unique_ptr<Literal> parseBodyLiteral();
  // What a body term leads: a comparison, a t-atom with its conditions or,
  // with aggregates allowed, a bounded aggregate with the term as lower
  // bound.
  std::unique_ptr<Literal> parseAfterBodyTerm(ParsedTerm left, bool aggregates);
  // body_atom conditions, folded into a conjunction when there are any.
  std::unique_ptr<Literal> withConditions(std::unique_ptr<Literal> atom);
  // ":" condition ... or null when no ":" follows.
  LiteralVector parseConditions();
  std::unique_ptr<Literal> parseCondition();
  // The aggregate at the opener, without bounds.
  std::unique_ptr<AggregateLiteral> parseAggregate(bool head);
  // The aggregate at the opener with lower (or none) and an upper bound
  // when a term follows.
  std::unique_ptr<Literal> parseBoundedAggregate(bool head, std::unique_ptr<Term> lower);
  std::unique_ptr<Literal> parseComparison(ParsedTerm left);
  // left REL right for a t-atom relation token, current.
  std::unique_ptr<Literal> parseTAtom(ParsedTerm left);
  std::unique_ptr<Statement> parseOptimizeOrCompute();
  // [not] atom : condition ... [= weight]; weighted: the "=" form is
  // allowed.
  std::unique_ptr<Literal> parseElement(bool weighted, bool head);
  // The elements up to the closing token, which stays current.
  LiteralVector parseElements(bool weighted, int close, bool head = false);

  // ---- atoms and terms ---------------------------------------------------
  AtomOrTerm parseAtomOrTerm();
  ParsedTerm parseTerm(bool constTerm);
  ParsedTerm parseOperand(bool constTerm);
  // Folds the operators of at least minLevel behind left into it.
  ParsedTerm parseOperators(ParsedTerm left, int minLevel, bool constTerm);
  // The arguments up to the closing parenthesis, which stays current.
  TermVector parseTermList(bool constTerm, int& depth);

  // ---- actions -------------------------------------------------------------
  int intern(const std::string& text) { return grounder_.internString(text); }
  ParsedTerm leaf(Term* term) { return ParsedTerm{std::unique_ptr<Term>(term), 1}; }
  ParsedTerm makeUnary(int op, ParsedTerm operand);
  ParsedTerm makeBinary(int token, ParsedTerm left, ParsedTerm right);
  ParsedTerm makeFunction(std::string name, TermVector args, int depth);
  std::unique_ptr<Term> makeVariable(std::string name) {
    return std::unique_ptr<Term>(new Variable(&grounder_, intern(std::move(name))));
  }
  std::unique_ptr<Literal> makeAtom(AtomOrTerm& atom);
  // Fails the nesting check for a tree deeper than the limit.
  static ParsedTerm checked(ParsedTerm term) {
    if (term.depth > LparseParser::MAX_NESTING) throw NestingTooDeep();
    return term;
  }

  MaltorParser& front_;
  LparseLexer& lexer_;
  Grounder& grounder_;
  TokenCursor<T, LparseLexer, MaltorParser> cursor_;
  int depth_ = 0;  // nesting of the operands being parsed
};

void LparseGrammar::parseProgram() {
  cursor_.start();
  try {
    for (;;) {
      try {
        switch (tok()) {
          case T::END_OF_INPUT: return;
          case T::BASE:
            shift();
            expect(T::DOT);
            grounder_.beginIncSection(INC_BASE, Value());
            break;
          case T::CUMULATIVE:
            shift();
            parseSection(INC_CUMULATIVE);
            break;
          case T::VOLATILE:
            shift();
            parseSection(INC_VOLATILE);
            break;
          case T::SHOW:
            shift();
            parseShowList(true);
            break;
          case T::HIDE:
            shift();
            parseHide();
            break;
          case T::DOMAIN:
            shift();
            parseDomain();
            break;
          case T::CONST:
            shift();
            parseConst();
            break;
          case T::NHERB:
            shift();
            parseNherb();
            break;
          case T::MINIMIZE:
          case T::MAXIMIZE:
          case T::COMPUTE: {
            std::unique_ptr<Statement> statement = parseOptimizeOrCompute();
            expect(T::DOT);
            grounder_.addStatement(statement.release());
            break;
          }
          default:
            if (!startsStatement(tok())) {
              syntaxError();
              break;
            }
            std::unique_ptr<Statement> statement = parseStatement();
            expect(T::DOT);
            grounder_.addStatement(statement.release());
            break;
        }
      } catch (const NestingTooDeep&) {
        // The statement is dropped up to its dot.
        front_.handleNestingError(LparseParser::MAX_NESTING);
        cursor_.reported();
        while (tok() != T::DOT && tok() != T::END_OF_INPUT) {
          next();
        }
        if (tok() == T::DOT) shift();
      }
    }
  } catch (const InputRejected&) {
    // The unfinished statement is gone; the end of input is reported again.
    front_.handleError();
  }
}

// ---- directives ------------------------------------------------------------

void LparseGrammar::parseSection(int part) {
  std::string name = expectValue(T::IDENTIFIER);
  expect(T::DOT);
  grounder_.beginIncSection(part, Value(Value::STRING, intern(std::move(name))));
}

std::string LparseGrammar::parsePredName() {
  while (tok() != T::IDENTIFIER && tok() != T::MINUS) syntaxError();
  if (tok() == T::IDENTIFIER) return take();
  shift();
  std::string name = expectValue(T::IDENTIFIER);
  name.insert(name.begin(), '-');
  return name;
}

int LparseGrammar::parseVarList() {
  int count = 0;
  for (;;) {
    expectValue(T::VARIABLE);
    ++count;
    if (!continuesList(T::RPAREN)) return count;
  }
}

void LparseGrammar::parseShowList(bool show) {
  for (;;) {
    parseShowItem(show);
    if (!continuesList(T::DOT)) {
      shift();
      return;
    }
  }
}

void LparseGrammar::parseShowItem(bool show) {
  if (tok() == T::NHERB) {
    shift();
    std::pair<int, int> signature = parseSignature();
    Plenk::CSPSolver* csp = grounder_.getCSPSolver();
    assert(csp != nullptr);
    csp->setFTermVisibility(signature.first, signature.second, show);
    return;
  }
  std::pair<int, int> signature = parseSignature();
  grounder_.getOutput()->setVisible(signature.first, signature.second, show);
}

std::pair<int, int> LparseGrammar::parseSignature() {
  std::string name = parsePredName();
  int arity = 0;
  if (tok() == T::LPAREN) {
    shift();
    arity = parseVarList();
    shift();
  } else if (tok() == T::DIVIDE) {
    shift();
    arity = numberValue(expectValue(T::NUMBER));
  }
  return {intern(std::move(name)), arity};
}

void LparseGrammar::parseNherb() {
  Plenk::CSPSolver* csp = grounder_.getCSPSolver();
  assert(csp != nullptr);
  if (tok() == T::DOT) {
    shift();
    csp->setAllFTerms();
    return;
  }
  for (;;) {
    std::pair<int, int> signature = parseSignature();
    csp->setFTerm(signature.first, signature.second);
    if (!continuesList(T::DOT)) {
      shift();
      return;
    }
  }
}

void LparseGrammar::parseHide() {
  for (;;) {
    if (tok() == T::DOT) {
      grounder_.getOutput()->hideAll();
      if (Plenk::CSPSolver* csp = grounder_.getCSPSolver()) csp->hideAllFTerms();
      shift();
      return;
    }
    if (tok() == T::NHERB) {
      // "#hide nherb." hides the f-terms; "#hide nherb f/1, ..." is a list.
      shift();
      if (tok() == T::DOT) {
        Plenk::CSPSolver* csp = grounder_.getCSPSolver();
        assert(csp != nullptr);
        csp->hideAllFTerms();
        shift();
        return;
      }
      std::pair<int, int> signature = parseSignature();
      Plenk::CSPSolver* csp = grounder_.getCSPSolver();
      assert(csp != nullptr);
      csp->setFTermVisibility(signature.first, signature.second, false);
      if (!continuesList(T::DOT)) {
        shift();
        return;
      }
      parseShowList(false);
      return;
    }
    if (tok() == T::IDENTIFIER || tok() == T::MINUS) {
      parseShowList(false);
      return;
    }
    syntaxError();
  }
}

std::vector<int32_t> LparseGrammar::parseAlternatives() {
  std::vector<int32_t> names;
  for (;;) {
    names.push_back(intern(expectValue(T::VARIABLE)));
    if (tok() != T::SEMI) return names;
    shift();
  }
}

void LparseGrammar::parseDomainItem() {
  std::string name = parsePredName();
  expect(T::LPAREN);
  std::vector<std::vector<int32_t>> arguments;
  for (;;) {
    // Only variables inside the parentheses: a declaration there would
    // hand on no alternatives.
    while (tok() != T::VARIABLE) syntaxError();
    arguments.push_back(parseAlternatives());
    if (!continuesList(T::RPAREN)) {
      shift();
      grounder_.addDomainDeclaration(intern(std::move(name)), arguments);
      return;
    }
  }
}

void LparseGrammar::parseDomain() {
  // Bare variables (which declare nothing) may lead the list; once a
  // declaration has come, only declarations follow.
  bool declarations = false;
  for (;;) {
    for (;;) {
      if (tok() == T::VARIABLE && !declarations) {
        parseAlternatives();
        break;
      }
      if (tok() == T::IDENTIFIER || tok() == T::MINUS) {
        parseDomainItem();
        declarations = true;
        break;
      }
      syntaxError();
    }
    if (!continuesList(T::DOT)) {
      shift();
      return;
    }
  }
}

void LparseGrammar::parseConst() {
  std::string name = expectValue(T::IDENTIFIER);
  expect(T::ASSIGN);
  ParsedTerm term = parseTerm(true);
  expect(T::DOT);
  // The name first: the term is released only into the call that takes it.
  int id = intern(name);
  grounder_.defineConst(id, term.term.release());
}

// ---- statements ------------------------------------------------------------

std::unique_ptr<Statement> LparseGrammar::parseStatement() {
  std::unique_ptr<Literal> head;
  if (tok() != T::IF) head = parseHead();
  for (;;) {
    if (tok() == T::DOT) return std::unique_ptr<Statement>(new NormalRule(head.release(), LiteralVector()));
    if (tok() == T::IF) break;
    syntaxError();
  }
  shift();
  for (;;) {
    if (tok() == T::DOT) return std::unique_ptr<Statement>(new NormalRule(head.release(), LiteralVector()));
    if (startsBodyLiteral(tok())) break;
    syntaxError();
  }
  LiteralVector body;
  for (;;) {
    push(body, parseBodyLiteral());
    if (!continuesList(T::DOT)) {
      return std::unique_ptr<Statement>(new NormalRule(head.release(), std::move(body)));
    }
    while (!startsBodyLiteral(tok())) syntaxError();
  }
}

std::unique_ptr<Literal> LparseGrammar::parseHead() {
  if (startsAggregate(tok())) return parseBoundedAggregate(true, nullptr);
  AtomOrTerm head = parseAtomOrTerm();
  if (head.isAtom) return parseHeadList(makeAtom(head));
  // A term leads a bounded aggregate or a "#=" t-atom.
  for (;;) {
    if (startsAggregate(tok())) return parseBoundedAggregate(true, std::move(head.term.term));
    if (tok() == T::TEQ) return parseHeadList(atomFrom(head, true));
    syntaxError();
  }
}

std::unique_ptr<Literal> LparseGrammar::parseHeadList(std::unique_ptr<Literal> first) {
  // Every head element is an atom or a "#=" t-atom.
  assert(dynamic_cast<PredicateLiteral*>(first.get()) != nullptr);
  // A lone atom without conditions is the head itself, as the disjunction
  // of one plain element would give it; made without the element around it.
  if (tok() != T::COLON && tok() != T::BAR) return first;
  LiteralVector elements;
  std::unique_ptr<Literal> atom = std::move(first);
  for (;;) {
    LiteralVector conditions = parseConditions();
    push(elements,
         std::unique_ptr<Literal>(new ConditionalLiteral(atom.release(), std::move(conditions))));
    if (tok() != T::BAR) break;
    shift();
    atom = parseAtom(true);
  }
  return std::unique_ptr<Literal>(DisjunctionAggregate::create(std::move(elements)));
}

std::unique_ptr<Literal> LparseGrammar::parseAtom(bool head) {
  while (!startsTerm(tok())) syntaxError();
  AtomOrTerm atom = parseAtomOrTerm();
  return atomFrom(atom, head);
}

std::unique_ptr<Literal> LparseGrammar::atomFrom(AtomOrTerm& atom, bool head) {
  if (atom.isAtom) return makeAtom(atom);
  while (head ? tok() != T::TEQ : !isTAtomRelation(tok())) syntaxError();
  if (!head) return parseTAtom(std::move(atom.term));
  shift();
  ParsedTerm right = parseTerm(false);
  return std::unique_ptr<Literal>(
      new HeadTAtomPredicateLiteral(&grounder_, atom.term.term.release(), right.term.release()));
}

std::unique_ptr<Literal> LparseGrammar::parseBodyLiteral() {
  if (tok() == T::NOT) {
    shift();
    // A comparison cannot be negated, nor a negation.
    while (!startsTerm(tok()) && !startsAggregate(tok())) syntaxError();
    std::unique_ptr<Literal> literal;
    if (startsAggregate(tok())) {
      literal = parseBoundedAggregate(false, nullptr);
    } else {
      AtomOrTerm atom = parseAtomOrTerm();
      if (atom.isAtom) {
        literal = withConditions(makeAtom(atom));
      } else {
        for (;;) {
          if (startsAggregate(tok())) {
            literal = parseBoundedAggregate(false, std::move(atom.term.term));
            break;
          }
          if (isTAtomRelation(tok())) {
            literal = withConditions(parseTAtom(std::move(atom.term)));
            break;
          }
          syntaxError();
        }
      }
    }
    literal->setNeg(true);
    return literal;
  }
  if (startsAggregate(tok())) return parseBoundedAggregate(false, nullptr);
  if (tok() == T::VARIABLE) {
    std::string name = take();
    if (tok() == T::ASSIGN) {
      shift();
      while (!startsTerm(tok()) && !startsAggregate(tok())) syntaxError();
      if (startsAggregate(tok())) {
        std::unique_ptr<AggregateLiteral> aggregate = parseAggregate(false);
        std::unique_ptr<Term> variable = makeVariable(std::move(name));
        aggregate->setEqual(static_cast<Variable*>(variable.release()));
        return aggregate;
      }
      ParsedTerm term = parseTerm(false);
      // The variable is made behind its term, as the assignment is reduced.
      std::unique_ptr<Term> variable = makeVariable(std::move(name));
      return std::unique_ptr<Literal>(new AssignmentLiteral(
          static_cast<Variable*>(variable.release()), term.term.release()));
    }
    ParsedTerm left = parseOperators(leaf(makeVariable(std::move(name)).release()), 1, false);
    return parseAfterBodyTerm(std::move(left), true);
  }
  AtomOrTerm atom = parseAtomOrTerm();
  if (atom.isAtom) return withConditions(makeAtom(atom));
  return parseAfterBodyTerm(std::move(atom.term), true);
}

std::unique_ptr<Literal> LparseGrammar::parseAfterBodyTerm(ParsedTerm left, bool aggregates) {
  for (;;) {
    if (aggregates && startsAggregate(tok())) {
      return parseBoundedAggregate(false, std::move(left.term));
    }
    if (isTAtomRelation(tok())) {
      std::unique_ptr<Literal> tatom = parseTAtom(std::move(left));
      return aggregates ? withConditions(std::move(tatom)) : std::move(tatom);
    }
    if (relationCode(tok()) >= 0) return parseComparison(std::move(left));
    syntaxError();
  }
}

std::unique_ptr<Literal> LparseGrammar::withConditions(std::unique_ptr<Literal> atom) {
  LiteralVector conditions = parseConditions();
  return std::unique_ptr<Literal>(ConjunctionAggregate::create(atom.release(), std::move(conditions)));
}

LiteralVector LparseGrammar::parseConditions() {
  LiteralVector conditions;
  if (tok() != T::COLON) return conditions;
  while (tok() == T::COLON) {
    shift();
    while (!startsCondition(tok())) syntaxError();
    std::unique_ptr<Literal> condition = parseCondition();
    conditions.reserve(conditions.size() + 1);
    conditions.push_back(std::move(condition));
  }
  return conditions;
}

std::unique_ptr<Literal> LparseGrammar::parseCondition() {
  if (tok() == T::NOT) {
    shift();
    std::unique_ptr<Literal> atom = parseAtom(false);
    atom->setNeg(true);
    return atom;
  }
  if (tok() == T::VARIABLE) {
    std::string name = take();
    if (tok() == T::ASSIGN) {
      shift();
      ParsedTerm term = parseTerm(false);
      std::unique_ptr<Term> variable = makeVariable(std::move(name));
      return std::unique_ptr<Literal>(new AssignmentLiteral(
          static_cast<Variable*>(variable.release()), term.term.release()));
    }
    ParsedTerm left = parseOperators(leaf(makeVariable(std::move(name)).release()), 1, false);
    return parseAfterBodyTerm(std::move(left), false);
  }
  AtomOrTerm atom = parseAtomOrTerm();
  if (atom.isAtom) return makeAtom(atom);
  return parseAfterBodyTerm(std::move(atom.term), false);
}

std::unique_ptr<AggregateLiteral> LparseGrammar::parseAggregate(bool head) {
  const int keyword = tok();
  if (keyword != T::LBRACK && keyword != T::LBRACE) {
    shift();
    const int opener = keyword == T::COUNT ? T::LBRACE : T::LBRACK;
    while (tok() != opener) syntaxError();
  }
  const bool weighted = tok() == T::LBRACK;
  shift();
  LiteralVector elements = parseElements(weighted, weighted ? T::RBRACK : T::RBRACE, head);
  shift();
  std::unique_ptr<AggregateLiteral> aggregate;
  switch (keyword) {
    case T::COUNT:
    case T::LBRACE: aggregate.reset(new CountAggregate(std::move(elements))); break;
    case T::MIN: aggregate.reset(new MinAggregate(std::move(elements))); break;
    case T::MAX: aggregate.reset(new MaxAggregate(std::move(elements))); break;
    default: aggregate.reset(new SumAggregate(std::move(elements))); break;
  }
  return aggregate;
}

std::unique_ptr<Literal> LparseGrammar::parseBoundedAggregate(bool head, std::unique_ptr<Term> lower) {
  std::unique_ptr<AggregateLiteral> aggregate = parseAggregate(head);
  std::unique_ptr<Term> upper;
  if (startsTerm(tok())) upper = std::move(parseTerm(false).term);
  aggregate->setBounds(lower.release(), upper.release());
  return aggregate;
}

std::unique_ptr<Literal> LparseGrammar::parseTAtom(ParsedTerm left) {
  int relation = tatomCode(tok());
  assert(relation >= 0);
  shift();
  ParsedTerm right = parseTerm(false);
  return std::unique_ptr<Literal>(
      new TAtomPredicateLiteral(&grounder_, relation, left.term.release(), right.term.release()));
}

std::unique_ptr<Statement> LparseGrammar::parseOptimizeOrCompute() {
  const int keyword = tok();
  shift();
  int models = 1;
  if (keyword == T::COMPUTE && tok() == T::NUMBER) models = takeNumber();
  // Compute statements take brace lists only.
  while (tok() != T::LBRACE && (keyword == T::COMPUTE || tok() != T::LBRACK)) syntaxError();
  const bool set = tok() == T::LBRACE;
  const int close = set ? T::RBRACE : T::RBRACK;
  shift();
  LiteralVector elements = parseElements(!set, close);
  shift();
  std::unique_ptr<Literal> container;
  if (keyword == T::COMPUTE) {
    container.reset(new ComputeLiteral(std::move(elements), models));
  } else {
    int kind = keyword == T::MINIMIZE ? OptimizeLiteral::MINIMIZE : OptimizeLiteral::MAXIMIZE;
    container.reset(new OptimizeLiteral(kind, std::move(elements), set));
  }
  std::unique_ptr<Statement> statement(
      new LiteralStatement(container.get(), keyword == T::COMPUTE ? 0 : 1));
  container.release();
  return statement;
}

LiteralVector LparseGrammar::parseElements(bool weighted, int close, bool head) {
  LiteralVector elements;
  while (tok() != close && tok() != T::NOT && !startsTerm(tok())) syntaxError();
  if (tok() == close) return elements;
  for (;;) {
    push(elements, parseElement(weighted, head));
    if (!continuesList(close)) return elements;
    while (tok() != T::NOT && !startsTerm(tok())) syntaxError();
  }
}

std::unique_ptr<Literal> LparseGrammar::parseElement(bool weighted, bool head) {
  bool neg = false;
  if (tok() == T::NOT) {
    shift();
    neg = true;
  }
  std::unique_ptr<Literal> literal = parseAtom(head);
  literal->setNeg(neg);
  LiteralVector conditions = parseConditions();
  std::unique_ptr<ConditionalLiteral> element(
      new ConditionalLiteral(literal.release(), std::move(conditions)));
  std::unique_ptr<Term> weight;
  if (weighted && tok() == T::ASSIGN) {
    shift();
    weight = std::move(parseTerm(false).term);
  } else {
    weight.reset(new Constant(Value(Value::INT, 1)));
  }
  element->setWeight(weight.release());
  return element;
}

std::unique_ptr<Literal> LparseGrammar::parseComparison(ParsedTerm left) {
  for (;;) {
    int relation = relationCode(tok());
    if (relation >= 0) {
      shift();
      ParsedTerm right = parseTerm(false);
      return std::unique_ptr<Literal>(
          new RelationLiteral(relation, left.term.release(), right.term.release()));
    }
    syntaxError();
  }
}

// ---- atoms and terms -------------------------------------------------------

AtomOrTerm LparseGrammar::parseAtomOrTerm() {
  AtomOrTerm result;
  if (tok() == T::MINUS) {
    shift();
    result.classical = true;
    if (tok() != T::IDENTIFIER) {
      Nesting nesting(depth_);
      ParsedTerm operand = parseOperand(false);
      result.term = parseOperators(makeUnary(FunctionTerm::MINUS, std::move(operand)), 1, false);
      return result;
    }
  } else if (tok() != T::IDENTIFIER) {
    result.term = parseTerm(false);
    return result;
  }
  result.name = take();
  bool hasArgs = tok() == T::LPAREN;
  int depth = 0;
  if (hasArgs) {
    Nesting nesting(depth_);
    shift();
    result.args = parseTermList(false, depth);
    shift();
  }
  if (!continuesAsTerm(tok())) {
    result.isAtom = true;
    return result;
  }
  ParsedTerm term = hasArgs ? makeFunction(std::move(result.name), std::move(result.args), depth)
                            : leaf(new Constant(Value(Value::STRING, intern(std::move(result.name)))));
  if (result.classical) term = makeUnary(FunctionTerm::MINUS, std::move(term));
  result.term = parseOperators(std::move(term), 1, false);
  return result;
}

ParsedTerm LparseGrammar::parseTerm(bool constTerm) {
  return parseOperators(parseOperand(constTerm), 1, constTerm);
}

ParsedTerm LparseGrammar::parseOperators(ParsedTerm left, int minLevel, bool constTerm) {
  for (;;) {
    int level = operatorLevel(tok(), constTerm);
    if (level == 0 || level < minLevel) return left;
    int op = tok();
    shift();
    ParsedTerm right = parseOperators(parseOperand(constTerm), level + 1, constTerm);
    left = makeBinary(op, std::move(left), std::move(right));
  }
}

ParsedTerm LparseGrammar::parseOperand(bool constTerm) {
  Nesting nesting(depth_);
  for (;;) {
    switch (tok()) {
      case T::VARIABLE:
        if (constTerm) break;
        return leaf(makeVariable(take()).release());
      case T::IDENTIFIER: {
        std::string name = take();
        if (tok() != T::LPAREN) return leaf(new Constant(Value(Value::STRING, intern(std::move(name)))));
        shift();
        int depth = 0;
        TermVector args = parseTermList(constTerm, depth);
        shift();
        return makeFunction(std::move(name), std::move(args), depth);
      }
      case T::NUMBER: return leaf(new Constant(Value(Value::INT, takeNumber())));
      case T::QUOTED_STRING: return leaf(new Constant(Value(Value::STRING, intern(take()))));
      case T::LPAREN: {
        shift();
        ParsedTerm inner = parseTerm(constTerm);
        expect(T::RPAREN);
        return inner;
      }
      case T::MINUS:
        shift();
        return makeUnary(FunctionTerm::MINUS, parseOperand(constTerm));
      case T::BNOT:
        if (constTerm) break;
        shift();
        return makeUnary(FunctionTerm::COMPLEMENT, parseOperand(constTerm));
      case T::ABS: {
        shift();
        expect(T::LPAREN);
        ParsedTerm inner = parseTerm(constTerm);
        expect(T::RPAREN);
        return makeUnary(FunctionTerm::ABS, std::move(inner));
      }
      default: break;
    }
    syntaxError();
  }
}

TermVector LparseGrammar::parseTermList(bool constTerm, int& depth) {
  TermVector args;
  // Room for three at once: as cheap as one, and most lists are short.
  args.reserve(3);
  for (;;) {
    ParsedTerm arg = parseTerm(constTerm);
    if (arg.depth > depth) depth = arg.depth;
    args.push_back(std::move(arg.term));
    if (!continuesList(T::RPAREN)) return args;
  }
}

// ---- actions ---------------------------------------------------------------

ParsedTerm LparseGrammar::makeUnary(int op, ParsedTerm operand) {
  // The unary minus is 0 - t.
  std::unique_ptr<Term> zero;
  if (op == FunctionTerm::MINUS) zero.reset(new Constant(Value(Value::INT, 0)));
  // The operand is the right one of the minus and the left one of the rest.
  int depth = op == FunctionTerm::MINUS ? operand.depth + 1
                                        : leftDepth(operand, ChainKind::ARITHMETIC);
  if (depth < 2) depth = 2;
  Term* term = op == FunctionTerm::MINUS ? new FunctionTerm(op, zero.release(), operand.term.release())
                                         : new FunctionTerm(op, operand.term.release(), nullptr);
  return checked(ParsedTerm{std::unique_ptr<Term>(term), depth, ChainKind::ARITHMETIC});
}

ParsedTerm LparseGrammar::makeBinary(int token, ParsedTerm left, ParsedTerm right) {
  const ChainKind kind = token == T::SEMI   ? ChainKind::POOL
                         : token == T::DOTS ? ChainKind::RANGE
                                            : ChainKind::ARITHMETIC;
  int depth = leftDepth(left, kind);
  if (right.depth + 1 > depth) depth = right.depth + 1;
  Term* term = nullptr;
  switch (token) {
    case T::SEMI: term = new MultipleArgsTerm(left.term.release(), right.term.release()); break;
    case T::DOTS: term = new RangeTerm(left.term.release(), right.term.release()); break;
    default: {
      int op = FunctionTerm::PLUS;
      switch (token) {
        case T::MINUS: op = FunctionTerm::MINUS; break;
        case T::TIMES: op = FunctionTerm::TIMES; break;
        case T::DIVIDE: op = FunctionTerm::DIVIDE; break;
        case T::MOD: op = FunctionTerm::MOD; break;
        case T::BOR: op = FunctionTerm::BITOR; break;
        case T::BXOR: op = FunctionTerm::BITXOR; break;
        case T::BAND: op = FunctionTerm::BITAND; break;
        default: break;
      }
      term = new FunctionTerm(op, left.term.release(), right.term.release());
      break;
    }
  }
  return checked(ParsedTerm{std::unique_ptr<Term>(term), depth, kind});
}

ParsedTerm LparseGrammar::makeFunction(std::string name, TermVector args, int depth) {
  int symbol = intern(std::move(name));
  return checked(ParsedTerm{
      std::unique_ptr<Term>(new FuncSymbolTerm(&grounder_, symbol, std::move(args))), depth + 1});
}

std::unique_ptr<Literal> LparseGrammar::makeAtom(AtomOrTerm& atom) {
  if (atom.classical) atom.name.insert(atom.name.begin(), '-');
  int name = intern(std::move(atom.name));
  return std::unique_ptr<Literal>(new PredicateLiteral(&grounder_, name, std::move(atom.args)));
}

}  // namespace

LparseParser::LparseParser(Grounder* grounder, const std::vector<std::istream*>& streams)
    : lexer_(new LparseLexer), grounder_(grounder), streams_(streams) {
  installRuleLanguage(grounder_);
}

LparseParser::LparseParser(Grounder* grounder, std::istream* stream)
    : LparseParser(grounder, std::vector<std::istream*>{stream}) {}

LparseParser::~LparseParser() = default;

bool LparseParser::parse(NS_OUTPUT::Output* output) {
  grounder_->setOutput(output);
  LparseGrammar grammar(*this, *lexer_, *grounder_, streams_);
  grammar.parseProgram();
  return !getError();
}

}  // namespace NS_MALTOR
