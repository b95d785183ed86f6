/*
 * Reads the text of a ground program and rebuilds it as output objects, which go to an Output one
 * statement at a time. LparseConverter::parse() sets the output, runs a PlainLparseGrammar over
 * the streams and then finalizes. The grammar is a recursive descent parser that decides on the
 * current token alone: directives come first, then the Output is initialized, then statements
 * follow up to the end of input. A token that does not fit is reported and dropped, so parsing
 * goes on at the same point. Names and function terms are interned in the converter, and
 * createPred() numbers the predicates that the atoms refer to.
 */
#include "grounder/language/lparse_converter.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grounder/base/value.h"
#include "grounder/output/objects.h"
#include "grounder/language/token_cursor.h"
#include "grounder/output/output.h"

namespace NS_MALTOR {

namespace {

using T = PlainToken;
using NS_OUTPUT::Object;
using NS_OUTPUT::ObjectVector;

// The plain lexer with the text of its current token.
struct TextLexer {
  PlainLparseLexer& lexer;
  std::unique_ptr<std::string> value;  // null for a token without text
  int lex() { return lexer.lex(value); }
  void reset(std::istream* in) { lexer.reset(in); }
};

// The NUMBER text (digits only) modulo 2^32.
uint32_t numberBits(const std::string& text) {
  // Unsigned arithmetic makes the wrap well defined: "4294967297" gives 1. Callers cast the result
  // to a signed type, so "4294967295" reads as -1.
  uint32_t value = 0;
  for (char c : text) value = value * 10u + static_cast<uint32_t>(c - '0');
  return value;
}

bool startsAggregate(int code) {
  switch (code) {
    case T::SUM:
    case T::LBRACK:
    case T::MIN:
    case T::MAX:
    case T::COUNT:
    case T::LBRACE: return true;
    default: return false;
  }
}

// MINUS and NUMBER are here because a head may be -p or an aggregate with a lower bound, as in -3
// { a } or 1 { a }. Directives are missing on purpose of the order: once statements have begun,
// they are syntax errors.
bool startsStatement(int code) {
  switch (code) {
    case T::IF:
    case T::COMPUTE:
    case T::MINIMIZE:
    case T::MAXIMIZE:
    case T::IDENTIFIER:
    case T::MINUS:
    case T::NUMBER: return true;
    default: return startsAggregate(code);
  }
}

// Every parse method starts at the current token and leaves the first token it did not consume as
// the current one. Where a "-" may open either a name or a number, the method that shifts it
// passes on what it found, as a flag or as a negated bound.
class PlainLparseGrammar {
 public:
  PlainLparseGrammar(LparseConverter& converter, PlainLparseLexer& lexer,
                     const std::vector<std::istream*>& streams)
      : converter_(converter), lexer_{lexer, nullptr}, cursor_(lexer_, converter, streams) {}

  void parseProgram();
  bool initialized() const { return initialized_; }

 private:
  // ---- tokens ------------------------------------------------------------
  int tok() const { return cursor_.token(); }
  void shift() { cursor_.shift(); }
  std::unique_ptr<std::string> take() {
    // The text has to be moved out before the shift, since reading the next token fills the same
    // member again.
    std::unique_ptr<std::string> text = std::move(lexer_.value);
    shift();
    return text;
  }
  // Reports and drops the current token; the caller tries the next one at
  // the same point. The end of input ends the parse.
  void syntaxError() { cursor_.syntaxError(); }
  void expect(int code) {
    while (tok() != code) syntaxError();
    shift();
  }
  // Drops tokens until one of the two codes is current.
  void expectEither(int a, int b) {
    while (tok() != a && tok() != b) syntaxError();
  }

  // ---- directives ----------------------------------------------------------
  void parseDirectiveList(bool show);
  std::unique_ptr<std::string> parsePredName();

  // ---- statements ----------------------------------------------------------
  std::unique_ptr<Object> parseStatement();
  std::unique_ptr<Object> parseHead();
  // Behind ":-": drops tokens until the dot of an empty body or the start
  // of a body literal; true for the latter.
  bool bodyFollows();
  std::unique_ptr<NS_OUTPUT::Conjunction> parseBody();
  std::unique_ptr<Object> parseBodyLiteral();
  // An aggregate with its bounds; hasLower: the lower bound was read.
  std::unique_ptr<NS_OUTPUT::Aggregate> parseBoundedAggregate(bool hasLower, int32_t lower);
  std::unique_ptr<NS_OUTPUT::Aggregate> parseAggregate();
  // Elements up to close, which is consumed; weights when weighted, else 1.
  void parseElements(int close, bool weighted, OwnerList<Object>& literals,
                     std::vector<int>& weights);
  std::unique_ptr<Object> parseAggLiteral();
  // [-]name[(args)]; classical: the "-" was consumed already.
  std::unique_ptr<NS_OUTPUT::Atom> parseAtom(bool classical);
  // Arguments up to the closing parenthesis, which is consumed.
  ValueVector parseArgs();
  Value parseArg();
  int32_t parseNumber();

  // Ownership of the text passes to the converter with the release; the caller keeps just the
  // number.
  int intern(std::unique_ptr<std::string> text) { return converter_.internString(text.release()); }
  // The statement is deleted as soon as this returns, so the output has to be done with the
  // pointer by then.
  void print(std::unique_ptr<Object> statement) { converter_.getOutput()->print(statement.get()); }

  LparseConverter& converter_;
  TextLexer lexer_;
  // Declared behind lexer_ because its construction uses lexer_, and members are initialized in
  // the order of their declaration.
  TokenCursor<T, TextLexer, MaltorParser> cursor_;
  // The function terms parseArg has open, innermost last.
  struct OpenFunction {
    std::unique_ptr<std::string> name;
    ValueVector args;
  };
  std::vector<OpenFunction> open_;
  // Set once the Output's initialize() has returned; LparseConverter::parse() reads it to tell
  // whether it still has to make that call.
  bool initialized_ = false;
};

void PlainLparseGrammar::parseProgram() {
  cursor_.start();
  try {
    while (tok() == T::SHOW || tok() == T::HIDE) {
      bool show = tok() == T::SHOW;
      shift();
      // A "#hide" directly followed by the dot hides everything; with names behind it, it is a
      // list like that of "#show".
      if (!show && tok() == T::DOT) {
        converter_.getOutput()->hideAll();
        shift();
        continue;
      }
      parseDirectiveList(show);
    }
    // Has to stand between the loops: the visibility settings are complete here, and no statement
    // has been printed yet.
    converter_.getOutput()->initialize(&converter_, converter_.getPredicates());
    initialized_ = true;
    while (tok() != T::END_OF_INPUT) {
      if (!startsStatement(tok())) {
        syntaxError();
        continue;
      }
      // The statement is held back until its dot is current. If the input ends before that, the
      // exception destroys it and nothing of it is printed.
      std::unique_ptr<Object> statement = parseStatement();
      while (tok() != T::DOT) syntaxError();
      print(std::move(statement));
      shift();
    }
  } catch (const InputRejected&) {
    // The unfinished statement is gone; the end of input is reported again.
    converter_.handleError();
  }
}

// ---- directives --------------------------------------------------------------

std::unique_ptr<std::string> PlainLparseGrammar::parsePredName() {
  expectEither(T::IDENTIFIER, T::MINUS);
  if (tok() == T::IDENTIFIER) return take();
  shift();
  while (tok() != T::IDENTIFIER) syntaxError();
  std::unique_ptr<std::string> name = take();
  // The sign becomes part of the name, just as parseAtom() does it, so a directive on -p and an
  // atom -p(1) get the same interned name.
  name->insert(name->begin(), '-');
  return name;
}

void PlainLparseGrammar::parseDirectiveList(bool show) {
  for (;;) {
    std::unique_ptr<std::string> name = parsePredName();
    // Stays 0 for a bare name. The forms p/2 and p(X,Y) both give 2, the second by counting its
    // variables.
    int arity = 0;
    if (tok() == T::SLASH) {
      shift();
      while (tok() != T::NUMBER) syntaxError();
      arity = static_cast<int32_t>(numberBits(*take()));
    } else if (tok() == T::LPAREN) {
      shift();
      for (;;) {
        while (tok() != T::VARIABLE) syntaxError();
        shift();  // the variable's name is dropped
        ++arity;
        expectEither(T::COMMA, T::RPAREN);
        // Taken before the shift, which replaces the token the decision depends on. The other
        // comma lists here follow the same pattern.
        bool more = tok() == T::COMMA;
        shift();
        if (!more) break;
      }
    }
    converter_.getOutput()->setVisible(intern(std::move(name)), arity, show);
    expectEither(T::COMMA, T::DOT);
    bool more = tok() == T::COMMA;
    shift();
    if (!more) return;
  }
}

// ---- statements --------------------------------------------------------------

std::unique_ptr<Object> PlainLparseGrammar::parseStatement() {
  switch (tok()) {
    case T::IF: {
      shift();
      // An empty body, ":- .", still yields a constraint, with a conjunction that has no literals.
      std::unique_ptr<NS_OUTPUT::Conjunction> body =
          bodyFollows() ? parseBody() : std::make_unique<NS_OUTPUT::Conjunction>();
      return std::unique_ptr<Object>(new NS_OUTPUT::Integrity(body.release()));
    }
    case T::COMPUTE: {
      shift();
      // Without a number behind the keyword the count is 1; an explicit one may be negative.
      int32_t models = 1;
      if (tok() == T::NUMBER || tok() == T::MINUS) models = parseNumber();
      ObjectVector none;
      auto compute = std::make_unique<NS_OUTPUT::Compute>(none, models);
      expect(T::LBRACE);
      // parseElements() needs somewhere to put its weights; being unweighted they are all 1 and
      // are dropped here.
      std::vector<int> weights;
      parseElements(T::RBRACE, false, compute->literals, weights);
      return compute;
    }
    case T::MINIMIZE:
    case T::MAXIMIZE: {
      // The type is derived from the keyword and so must be read before the shift.
      int type = tok() == T::MINIMIZE ? NS_OUTPUT::Optimize::MINIMIZE : NS_OUTPUT::Optimize::MAXIMIZE;
      shift();
      ObjectVector none;
      std::vector<int> noWeights;
      auto optimize = std::make_unique<NS_OUTPUT::Optimize>(type, none, noWeights);
      expectEither(T::LBRACE, T::LBRACK);
      bool weighted = tok() == T::LBRACK;
      shift();
      // The bracket decides on the weights: [a=3, b] gives 3 and 1, while in braces each literal
      // gets 1 and a "=" is a syntax error.
      parseElements(weighted ? T::RBRACK : T::RBRACE, weighted, optimize->literals,
                    optimize->weights);
      return optimize;
    }
    default: break;
  }
  std::unique_ptr<Object> head = parseHead();
  // Both "p." and "p :- ." become a Fact; a Rule is built just where at least one body literal
  // follows.
  bool fact = tok() != T::IF;
  if (!fact) {
    shift();
    fact = !bodyFollows();
  }
  if (fact) {
    return std::unique_ptr<Object>(new NS_OUTPUT::Fact(head.release()));
  }
  std::unique_ptr<NS_OUTPUT::Conjunction> body = parseBody();
  return std::unique_ptr<Object>(new NS_OUTPUT::Rule(head.release(), body.release()));
}

std::unique_ptr<Object> PlainLparseGrammar::parseHead() {
  std::unique_ptr<Object> head;
  for (;;) {
    if (tok() == T::IDENTIFIER) {
      head = parseAtom(false);
      break;
    }
    if (tok() == T::MINUS) {
      shift();
      expectEither(T::IDENTIFIER, T::NUMBER);
      if (tok() == T::IDENTIFIER) {
        head = parseAtom(true);
        break;
      }
      // The minus is already consumed, so the negation is done here, in unsigned arithmetic to
      // keep it defined for 2147483648 too. parseBoundedAggregate() is told that it has its lower
      // bound.
      int32_t lower = static_cast<int32_t>(0u - numberBits(*take()));
      return parseBoundedAggregate(true, lower);
    }
    // Aggregates return at once and thus never reach the loop below: a disjunction consists of
    // atoms alone.
    if (tok() == T::NUMBER || startsAggregate(tok())) return parseBoundedAggregate(false, 0);
    syntaxError();
  }
  while (tok() == T::BAR) {
    shift();
    expectEither(T::IDENTIFIER, T::MINUS);
    bool classical = tok() == T::MINUS;
    if (classical) shift();
    std::unique_ptr<NS_OUTPUT::Atom> atom = parseAtom(classical);
    // For a | b | c, the first bar replaces the atom a by a Disjunction of a and b, and the second
    // bar appends c to it.
    if (auto* disjunction = dynamic_cast<NS_OUTPUT::Disjunction*>(head.get())) {
      disjunction->atoms.push_back(std::move(atom));
    } else {
      auto list = std::make_unique<NS_OUTPUT::Disjunction>();
      list->atoms.reserve(2);
      // The cast holds because head came from parseAtom() and is not yet a Disjunction.
      list->atoms.emplace_back(static_cast<NS_OUTPUT::Atom*>(head.release()));
      list->atoms.push_back(std::move(atom));
      head = std::move(list);
    }
  }
  return head;
}

// The deciding token stays current, so parseBody() starts on its first literal and parseProgram()
// still finds the dot.
bool PlainLparseGrammar::bodyFollows() {
  for (;;) {
    switch (tok()) {
      case T::DOT: return false;
      case T::NOT:
      case T::IDENTIFIER:
      case T::MINUS:
      case T::NUMBER: return true;
      default:
        if (startsAggregate(tok())) return true;
        syntaxError();
    }
  }
}

std::unique_ptr<NS_OUTPUT::Conjunction> PlainLparseGrammar::parseBody() {
  auto body = std::make_unique<NS_OUTPUT::Conjunction>();
  for (;;) {
    body->literals.push_back(parseBodyLiteral());
    // A body always ends its statement.
    expectEither(T::COMMA, T::DOT);
    // The dot is left for parseProgram(), which prints the statement on seeing it.
    if (tok() == T::DOT) return body;
    shift();
  }
}

std::unique_ptr<Object> PlainLparseGrammar::parseBodyLiteral() {
  bool negated = false;
  if (tok() == T::NOT) {
    negated = true;
    shift();
  }
  std::unique_ptr<Object> literal;
  for (;;) {
    if (tok() == T::IDENTIFIER) {
      literal = parseAtom(false);
      break;
    }
    if (tok() == T::MINUS) {
      shift();
      expectEither(T::IDENTIFIER, T::NUMBER);
      if (tok() == T::IDENTIFIER) {
        literal = parseAtom(true);
      } else {
        literal = parseBoundedAggregate(true, static_cast<int32_t>(0u - numberBits(*take())));
      }
      break;
    }
    if (tok() == T::NUMBER || startsAggregate(tok())) {
      literal = parseBoundedAggregate(false, 0);
      break;
    }
    syntaxError();
  }
  // Set at the end for atoms and aggregates alike, as both are built without negation. A second
  // "not" is dropped as a syntax error.
  literal->negated = negated;
  return literal;
}

std::unique_ptr<NS_OUTPUT::Aggregate> PlainLparseGrammar::parseBoundedAggregate(bool hasLower,
                                                                                int32_t lower) {
  // With a lower bound passed in, a further number is not taken as one. In 1 { a, b } 2 the lower
  // bound is read here and the upper one behind the aggregate; a bound that is absent leaves its
  // flag unset.
  if (!hasLower && tok() == T::NUMBER) {
    lower = parseNumber();
    hasLower = true;
  }
  std::unique_ptr<NS_OUTPUT::Aggregate> aggregate = parseAggregate();
  if (hasLower) {
    aggregate->bounds |= NS_OUTPUT::Aggregate::LOWER;
    aggregate->lower = lower;
  }
  if (tok() == T::NUMBER || tok() == T::MINUS) {
    aggregate->bounds |= NS_OUTPUT::Aggregate::UPPER;
    aggregate->upper = parseNumber();
  }
  return aggregate;
}

std::unique_ptr<NS_OUTPUT::Aggregate> PlainLparseGrammar::parseAggregate() {
  while (!startsAggregate(tok())) syntaxError();
  // These defaults describe the square bracket form, a weighted sum, which is why LBRACK only has
  // to shift.
  int type = NS_OUTPUT::Aggregate::SUM;
  int close = T::RBRACK;
  bool weighted = true;
  switch (tok()) {
    case T::SUM:
      shift();
      expect(T::LBRACE);
      close = T::RBRACE;
      break;
    case T::LBRACK: shift(); break;
    case T::MIN:
    case T::MAX:
      // Both bracket forms: the text writer writes square brackets.
      type = tok() == T::MIN ? NS_OUTPUT::Aggregate::MIN : NS_OUTPUT::Aggregate::MAX;
      shift();
      expectEither(T::LBRACE, T::LBRACK);
      close = tok() == T::LBRACE ? T::RBRACE : T::RBRACK;
      shift();
      break;
    case T::COUNT:
      shift();
      expect(T::LBRACE);
      type = NS_OUTPUT::Aggregate::COUNT;
      close = T::RBRACE;
      weighted = false;
      break;
    default:  // LBRACE
      shift();
      type = NS_OUTPUT::Aggregate::COUNT;
      close = T::RBRACE;
      weighted = false;
      break;
  }
  auto aggregate = std::make_unique<NS_OUTPUT::Aggregate>(false, type);
  parseElements(close, weighted, aggregate->literals, aggregate->weights);
  return aggregate;
}

// Appends to both lists in step, so that weights[i] belongs to literals[i]: [a=2, not b] gives the
// weights 2 and 1. An empty list is accepted, but a comma must be followed by another element.
void PlainLparseGrammar::parseElements(int close, bool weighted, OwnerList<Object>& literals,
                                       std::vector<int>& weights) {
  if (tok() == close) {
    shift();
    return;
  }
  for (;;) {
    std::unique_ptr<Object> literal = parseAggLiteral();
    int32_t weight = 1;
    if (weighted && tok() == T::ASSIGN) {
      shift();
      weight = parseNumber();
    }
    weights.push_back(weight);
    literals.push_back(std::move(literal));
    expectEither(T::COMMA, close);
    bool more = tok() == T::COMMA;
    shift();
    if (!more) return;
  }
}

std::unique_ptr<Object> PlainLparseGrammar::parseAggLiteral() {
  bool negated = false;
  if (tok() == T::NOT) {
    negated = true;
    shift();
  }
  expectEither(T::IDENTIFIER, T::MINUS);
  bool classical = tok() == T::MINUS;
  if (classical) shift();
  std::unique_ptr<NS_OUTPUT::Atom> atom = parseAtom(classical);
  atom->negated = negated;
  return atom;
}

std::unique_ptr<NS_OUTPUT::Atom> PlainLparseGrammar::parseAtom(bool classical) {
  while (tok() != T::IDENTIFIER) syntaxError();
  std::unique_ptr<std::string> name = take();
  if (classical) name->insert(name->begin(), '-');
  ValueVector args;
  if (tok() == T::LPAREN) {
    shift();
    args = parseArgs();
  }
  // The arity is known only after the arguments have been read. The same name with another number
  // of arguments is another predicate.
  int predicate = converter_.createPred(intern(std::move(name)), static_cast<int>(args.size()));
  return std::make_unique<NS_OUTPUT::Atom>(false, predicate, args);
}

ValueVector PlainLparseGrammar::parseArgs() {
  ValueVector args;
  for (;;) {
    args.push_back(parseArg());
    expectEither(T::COMMA, T::RPAREN);
    bool more = tok() == T::COMMA;
    shift();
    if (!more) return args;
  }
}

// For f(g(1),2), f and g are pushed and 1 goes to g. The first ")" turns g(1) into a value for f,
// the comma leads back for 2, and the last ")" completes f with the stack at base again. The token
// behind the term is left to parseArgs().
Value PlainLparseGrammar::parseArg() {
  // Function terms are read with a stack of the open ones, so that a term
  // of any depth reads back; a name is interned when its term closes,
  // behind its arguments. The terms left open by the end of input go with
  // the unwinding.
  const size_t base = open_.size();
  struct Unwind {
    std::vector<OpenFunction>& open;
    size_t base;
    ~Unwind() { open.resize(base); }
  } unwind{open_, base};
  for (;;) {
    Value value;
    switch (tok()) {
      case T::IDENTIFIER: {
        std::unique_ptr<std::string> name = take();
        if (tok() != T::LPAREN) {
          value = Value(Value::STRING, intern(std::move(name)));
          break;
        }
        shift();
        open_.emplace_back();
        open_.back().name = std::move(name);
        // Continues the outer loop, since an opened term has no value yet and its first argument
        // comes next.
        continue;
      }
      case T::QUOTED_STRING: value = Value(Value::STRING, intern(take())); break;
      case T::NUMBER:
      case T::MINUS: value = Value(Value::INT, parseNumber()); break;
      default: syntaxError(); continue;
    }
    // value is complete: an argument of the innermost open term, or the
    // result.
    for (;;) {
      // Back at the entry depth, the value belongs to the caller and not to an open term.
      if (open_.size() == base) return value;
      open_.back().args.push_back(value);
      expectEither(T::COMMA, T::RPAREN);
      bool more = tok() == T::COMMA;
      shift();
      if (more) break;
      OpenFunction& done = open_.back();
      int name = intern(std::move(done.name));
      value = Value(Value::FUNCSYMBOL, converter_.internFuncSymbol(name, done.args));
      // Popped last because done refers into the stack; the new value then goes round the inner
      // loop as an argument of the enclosing term.
      open_.pop_back();
    }
  }
}

int32_t PlainLparseGrammar::parseNumber() {
  bool negative = tok() == T::MINUS;
  if (negative) shift();
  while (tok() != T::NUMBER) syntaxError();
  uint32_t bits = numberBits(*take());
  // Negating the bits before the cast covers the whole range: "-2147483648" gives the smallest
  // int32_t without signed overflow.
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}

}  // namespace

// The streams are passed as plain pointers and are read during parse(), so they have to live until
// then.
LparseConverter::LparseConverter(const std::vector<std::istream*>& streams)
    : lexer_(new PlainLparseLexer), streams_(streams) {}

LparseConverter::LparseConverter(std::istream* stream)
    : LparseConverter(std::vector<std::istream*>{stream}) {}

LparseConverter::~LparseConverter() = default;

bool LparseConverter::parse(NS_OUTPUT::Output* output) {
  // Must come first, as the grammar reaches the Output through the converter from the first
  // directive on.
  output_ = output;
  PlainLparseGrammar grammar(*this, *lexer_, streams_);
  grammar.parseProgram();
  // An input that ends inside the directives never reached the statements:
  // the Output is initialized before it is finalized all the same.
  if (!grammar.initialized()) output_->initialize(this, getPredicates());
  // Runs after syntax errors too; the return value is what tells the caller about them.
  output_->finalize(true);
  return !getError();
}

// Returns the number of the predicate with this name and arity, adding it on first use. Repeated
// calls with the same pair give the same index.
int LparseConverter::createPred(int name, int arity) {
  Signature key(name, arity);
  uint32_t h = SignatureTraits::hash(key);
  predicateIndex_.reserve(predicateIndex_.size() + 1);
  if (auto* e = predicateIndex_.find(h, key)) return e->value;
  // Read before appendSignature() lengthens the list: with three predicates present, the new one
  // gets index 3.
  int32_t index = static_cast<int32_t>(getPredicates()->size());
  predicateIndex_.insertAbsent(h, key)->value = index;
  appendSignature(name, arity);
  // The Output is told of each new signature so that it can keep up with predicates that first
  // appear after initialize(). With no output set, the signature is just recorded.
  if (output_ != nullptr) output_->addSignature();
  return index;
}

}  // namespace NS_MALTOR
