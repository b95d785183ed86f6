// The rule-language parser: what each form builds (read back through the
// statements' printed forms and the grounder's tables), the precedence of
// the term operators, the order in which names and variables are made, the
// directives, and the syntax errors with their recovery.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "extension/nerif_solver.h"
#include "grounder/engine/grounder.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/language/lparse_parser.h"
#include "grounder/language/statements/literal_statement.h"
#include "grounder/language/statements/normal_rule.h"
#include "grounder/language/statements/optimize_compute.h"
#include "grounder/output/text_writer.h"

namespace {

using namespace NS_MALTOR;

// Shared bench for the parser tests. parse() feeds text into the one grounder of the fixture,
// statements() prints back what arrived there, and str() turns names into the indexes by which the
// grounder, output and solver tables are queried. Statements, show choices and messages pile up
// over a test, so tests that run many inputs build a local Grounder for each input and share only
// the solver and the output.
class LparseParserTest : public ::testing::Test {
 protected:
  // The initialisers run in the order of the member declarations, so `written` already exists when
  // `output` takes its address.
  LparseParserTest()
      : csp(false, false, false, 1, false), grounder(GrounderOptions()), output(&written) {
    grounder.setCSPSolver(&csp);
  }

  // Parses the texts as consecutive input streams; the messages go to
  // `errors`.
  bool parse(const std::vector<std::string>& texts) {
    // `inputs` owns the streams and `streams` only points at them. Holding each stream by
    // unique_ptr keeps its address fixed while the vector grows, and `inputs` has to live until
    // parse() below has returned.
    std::vector<std::unique_ptr<std::istringstream>> inputs;
    std::vector<std::istream*> streams;
    for (const std::string& text : texts) {
      inputs.emplace_back(new std::istringstream(text));
      streams.push_back(inputs.back().get());
    }
    LparseParser parser(&grounder, streams);
    parser.setErrorStream(&errors);
    return parser.parse(&output);
  }
  // The vector is spelled out so that the call goes to the overload above and does not recurse
  // into this one.
  bool parse(const std::string& text) { return parse(std::vector<std::string>{text}); }

  // The messages of parsing input into a grounder of its own; the parse
  // must fail.
  std::string failedParseMessages(const std::string& input) {
    // The braces are needed: with round brackets this line would declare a function named fresh. A
    // grounder per call keeps statements that survive recovery out of the fixture's grounder.
    Grounder fresh{GrounderOptions()};
    fresh.setCSPSolver(&csp);
    std::istringstream in(input);
    std::ostringstream messages;
    LparseParser parser(&fresh, &in);
    parser.setErrorStream(&messages);
    // The shared output still receives the directives of the failing input. That does no harm
    // here, because only the messages are returned.
    EXPECT_FALSE(parser.parse(&output)) << input;
    return messages.str();
  }

  // The statements handed to the grounder, one printed statement per line.
  std::string statements() {
    std::ostringstream out;
    for (size_t i = 0; i < grounder.numStatements(); ++i) {
      // Printing needs the grounder because statements hold names as string indexes. A line break
      // is added after each statement, so a statement that ends its own line shows up with an
      // empty line behind it.
      grounder.getStatement(i)->print(&grounder, out);
      out << '\n';
    }
    return out.str();
  }
  // Gives the string index of a text. A text the parser has already interned keeps its index, so
  // calls made after parse() read back what the parser assigned; a text not yet known is added by
  // the call.
  int str(const std::string& text) { return grounder.internString(text); }

  // The declaration order matters: the grounder keeps a pointer to `csp` and the output one to
  // `written`, so both targets are declared first and are destroyed after their users.
  Plenk::NerifSolver csp;
  Grounder grounder;
  std::ostringstream written;
  NS_OUTPUT::LparseOutput output;
  std::ostringstream errors;
};

// An input and its printed form. The printer puts brackets around most operator terms, which makes
// the grouping chosen by the parser visible.
struct BuildCase {
  const char* input;
  const char* built;  // the statements, one per line
};

// The cases fix that ";" binds loosest and ".." next, that "?" is looser than "^" and "^" looser
// than "&", and that the multiplying operators bind tighter than "+" and "-". Equal operators
// group from the left: 1-2-3 becomes ((1 - 2) - 3). A prefix minus is built as a subtraction from
// 0, "div" prints as "/", and brackets around a single term leave no trace.
TEST_F(LparseParserTest, TermOperatorsFollowThePrecedenceTable) {
  const BuildCase cases[] = {
      {"p(1+2*3).", "p((1 + (2 * 3)))."},
      {"p(1-2-3).", "p(((1 - 2) - 3))."},
      {"p(1..2;3).", "p((1..2; 3))."},
      {"p(1;2;3).", "p(((1; 2); 3))."},
      {"p(-1..2).", "p((0 - 1)..2)."},
      {"p(~1+2).", "p(((~1) + 2))."},
      {"p(1?2^3&4).", "p((1 ? (2 ^ (3 & 4))))."},
      {"p(1&2^3?4).", "p((((1 & 2) ^ 3) ? 4))."},
      {"p(1+2..3?4).", "p((1 + 2)..(3 ? 4))."},
      {"p(7 mod 3 div 2 / 1 * 5).", "p(((((7 mod 3) / 2) / 1) * 5))."},
      {"p(abs(-1)*2, -(1+2), - -1).", "p((abs((0 - 1)) * 2), (0 - (1 + 2)), (0 - (0 - 1)))."},
      {"p(f(X, g(a)), \"s t\", 0, (1)).", "p(f(X,g(a)), \"s t\", 0, 1)."},
      {"p(1-2+3*4 mod 5).", "p(((1 - 2) + ((3 * 4) mod 5)))."},
  };
  for (const BuildCase& c : cases) {
    // A new grounder for each case, so that the loop below prints the statement of this case
    // alone.
    Grounder fresh{GrounderOptions()};
    fresh.setCSPSolver(&csp);
    std::istringstream in(c.input);
    LparseParser parser(&fresh, &in);
    parser.setErrorStream(&errors);
    EXPECT_TRUE(parser.parse(&output)) << c.input;
    std::ostringstream out;
    for (size_t i = 0; i < fresh.numStatements(); ++i) fresh.getStatement(i)->print(&fresh, out);
    EXPECT_EQ(out.str(), c.built) << c.input;
  }
  // All cases write to the same stream, so this one check covers the whole table.
  EXPECT_EQ(errors.str(), "");
}

// A leading "-" can open a negated atom or an arithmetic term, and only what follows the name and
// its arguments settles it: "-q." stays the atom -q, while "-a < X" becomes the comparison (0 - a)
// < X. In the same way q(1) is a term before "<" and an atom before "." or ",".
TEST_F(LparseParserTest, RulesBodiesAndTheAtomOrTermDecision) {
  // The parse fails only because of the last input line; the twelve lines before it each yield a
  // statement.
  EXPECT_FALSE(parse("p :- -q.\n"
                    "p :- -a < X.\n"
                    "p :- -q(1) < 2.\n"
                    "p :- q(1) < 2, q(1).\n"
                    "-p(1).\n"
                    "p :- .\n"
                    ":- .\n"
                    ":- q, not r, not -s(X).\n"
                    "p(X) :- X = Y + 1, q(Y).\n"
                    "p :- X == 1, X != 2, X > 3, X >= 4, X <= 5, X < 6.\n"
                    "p :- 1 < 2.\n"
                    "p :- a + b * c == d.\n"
                    "Show :- not Const.\n"));
  // An empty body leaves no ":-" in print, so "p :- ." reads back as "p.". A rule without a head
  // but with a body keeps the blank before ":-".
  EXPECT_EQ(statements(),
            "p :- -q.\n"
            "p :- (0 - a) < X.\n"
            "p :- (0 - q(1)) < 2.\n"
            "p :- q(1) < 2, q(1).\n"
            "-p(1).\n"
            "p.\n"
            ".\n"
            " :- q, not r, not -s(X).\n"
            "p(X) :- X = (Y + 1), q(Y).\n"
            "p :- X == 1, X != 2, X > 3, X >= 4, X <= 5, X < 6.\n"
            "p :- 1 < 2.\n"
            "p :- (a + (b * c)) == d.\n");
  // Keywords are no names: Show begins a #show directive.
  EXPECT_EQ(errors.str(),
            "syntax error on line 13 column 6 unexpected token: :-\n"
            "syntax error on line 14 column 1 unexpected token: \n\n");
}

// Braces, with or without "count", are built as a sum in which each element weighs 1, and a
// bracket element without a weight also gets 1. Bounds are optional on either side and may be any
// term: in "-a {d}" the "-a" turns out to be the lower bound (0 - a).
TEST_F(LparseParserTest, AggregatesConditionsAndDisjunctions) {
  EXPECT_TRUE(parse("{ p(X) : q(X) }.\n"
                    "1 { q(X,Y) : col(Y) } 1 :- row(X).\n"
                    "L count { a, not b : c } :- d(L).\n"
                    "[a = 2, b] U :- u(U).\n"
                    "a | -b : c : not d : X < 2 | f(1) #= 2.\n"
                    "a : b.\n"
                    "p :- 1 [a=2, b] 3, not 2 sum [c = -1, d : e = 2], min [a = 1] 2, max [b = Y] .\n"
                    "p(X) :- X = count { a : b }, Y = max [ c(Z) : d(Z) = Z ].\n"
                    "p :- q(X) : r(X) : X = 1, not s(Y) : t(Y), X #< 2 : u(X).\n"
                    "p :- not {a}, f(X) {b} g(X), X + 1 {c}, -a {d}.\n"));
  // Before grounding every element prints its weight, and an equal
  // variable is not printed; the classes show in the ground text.
  EXPECT_EQ(statements(),
            "sum [p(X) : q(X) = 1].\n"
            "1 sum [q(X, Y) : col(Y) = 1] 1 :- row(X).\n"
            "L sum [a = 1, not b : c = 1] :- d(L).\n"
            "sum [a = 2, b = 1] U :- u(U).\n"
            "a | -b : c : not d : X < 2 | f(1) #= 2.\n"
            "a : b.\n"
            "p :- 1 sum [a = 2, b = 1] 3, not 2 sum [c = (0 - 1), d : e = 2], min [a = 1] 2, "
            "max [b = Y].\n"
            "p(X) :- sum [a : b = 1], max [c(Z) : d(Z) = Z].\n"
            "p :- q(X) : r(X) : X = 1, not s(Y) : t(Y), X #< 2 : u(X).\n"
            "p :- not sum [a = 1], f(X) sum [b = 1] g(X), (X + 1) sum [c = 1], (0 - a) sum [d = 1].\n");
  EXPECT_EQ(errors.str(), "");
}

TEST_F(LparseParserTest, NamesAndVariablesAreMadeInReductionOrder) {
  // Arguments before the atom or function that holds them, the term of an
  // assignment before its variable: string indexes and variable uids follow
  // this order, and the order of ground output follows them.
  EXPECT_TRUE(parse("q(b, f(c)) :- X = Y, r(Z, X)."));
  // The parse is already done, so these calls only look indexes up. "r" is asked for before "Z"
  // although Z must have the smaller index, which shows that the order comes from the parser and
  // not from this line.
  int b = str("b"), c = str("c"), f = str("f"), q = str("q"), y = str("Y"), x = str("X"),
      r = str("r"), z = str("Z");
  EXPECT_LT(b, c);
  EXPECT_LT(c, f);
  EXPECT_LT(f, q);
  EXPECT_LT(q, y);
  EXPECT_LT(y, x);
  EXPECT_LT(x, z);
  EXPECT_LT(z, r);
  // Registering a known variable returns the uid it already has. Uids start at 1 in order of first
  // use: Y from the right side of the assignment, then X, then Z; the second X inside r(Z, X)
  // makes no new one.
  EXPECT_EQ(grounder.registerVar(y), 1);
  EXPECT_EQ(grounder.registerVar(x), 2);
  EXPECT_EQ(grounder.registerVar(z), 3);
}

// Only the low 32 bits of a number are kept and read as signed: 2147483648 is 2^31 and becomes
// -2147483648, and 4294967297 is 2^32 + 1 and becomes 1. A number too long for 64 bits is reduced
// in the same way, without an error.
TEST_F(LparseParserTest, NumbersAreTakenModulo2To32) {
  EXPECT_TRUE(parse("p(2147483647, 2147483648, 4294967297, 99999999999999999999).\n"
                    "#show p/4294967298."));
  EXPECT_EQ(statements(), "p(2147483647, -2147483648, 1, 1661992959).\n");
  // The arity in a directive follows the same rule: 4294967298 is 2^32 + 2, so the choice is
  // stored for p/2.
  EXPECT_EQ(output.getShowChoices().count(Signature(str("p"), 2)), 1u);
}

TEST_F(LparseParserTest, Directives) {
  EXPECT_TRUE(parse("#const n = 3 * m + abs(-2).\n"
                    "#const m = 4.\n"
                    "#show p/2, -q(X, Y), r div 3, s.\n"
                    "#hide t(A), u.\n"
                    "#domain p(X;Y), q(Z).\n"
                    "#domain X.\n"
                    "#domain V;W, r(U).\n"
                    "#base.\n"
                    "#cumulative k.\n"
                    "#volatile k.\n"));
  EXPECT_EQ(statements(), "");
  // n is declared before the m it uses, so constants cannot be evaluated while they are being
  // read. On request this gives 3 * 4 + 2 = 14.
  EXPECT_EQ(grounder.evalConst(str("n")).payload, 14);
  // True stands for show and false for hide. The minus belongs to the name, so "-q" is a different
  // entry from "q". An arity may be given as a number after "/" or "div", or counted from an
  // argument list; a bare name has arity 0.
  std::map<Signature, bool> choices = {{{str("p"), 2}, true},  {{str("-q"), 2}, true},
                                       {{str("r"), 3}, true},  {{str("s"), 0}, true},
                                       {{str("t"), 1}, false}, {{str("u"), 0}, false}};
  EXPECT_EQ(output.getShowChoices(), choices);
  EXPECT_FALSE(output.isAllHidden());
  // "p(X;Y)" is short for two declarations, p(X) and p(Y). The directives that list only
  // variables, "#domain X." and "#domain V;W", add no entry here.
  const std::vector<Grounder::DomainDeclaration>& domains = grounder.getDomainDeclarations();
  std::vector<std::string> declared;
  for (const Grounder::DomainDeclaration& d : domains) {
    std::string text = grounder.getString(d.name) + "(";
    for (int32_t v : d.variables) text += grounder.getString(v) + " ";
    declared.push_back(text + ")");
  }
  EXPECT_EQ(declared, (std::vector<std::string>{"p(X )", "p(Y )", "q(Z )", "r(U )"}));
  // Sections are recorded in input order. "#base" has no parameter and leaves an undefined value;
  // the k of the other two is kept as a string value.
  const std::vector<Grounder::IncSection>& sections = grounder.getIncSections();
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].type, INC_BASE);
  EXPECT_EQ(sections[0].param.kind, Value::UNDEF);
  EXPECT_EQ(sections[1].type, INC_CUMULATIVE);
  EXPECT_EQ(sections[2].type, INC_VOLATILE);
  EXPECT_TRUE(sections[2].param.equal(Value(Value::STRING, str("k"))));
}

// Without a list "#hide" reaches beyond the atoms in the output: the solver also stops showing
// function terms, even f/1, which the input never mentions.
TEST_F(LparseParserTest, HideAllHidesAtomsAndFunctionTerms) {
  EXPECT_TRUE(parse("#hide."));
  EXPECT_TRUE(output.isAllHidden());
  EXPECT_FALSE(csp.isShownFTerm(str("f"), 1));
}

TEST_F(LparseParserTest, StreamsAreOneTokenSequence) {
  // A rule begun in one stream ends in the next; lines restart per stream.
  EXPECT_FALSE(parse({"p(1).\nq(X) :- ", "p(X).\nr", "(1) s."}));
  EXPECT_EQ(statements(), "p(1).\nq(X) :- p(X).\nr(1).\n");
  EXPECT_EQ(errors.str(), "syntax error on line 1 column 5 unexpected token: s\n");
}

// An input and the messages it must produce. Each message ends with a line break, and one about
// the end of input has a second, which is the text of the end token.
struct ErrorCase {
  const char* input;
  const char* messages;
};

TEST_F(LparseParserTest, SyntaxErrorsAndRecovery) {
  // In "p(a b c d). q(1 2)." the error at b is reported while c and d are dropped silently. The
  // tokens from ")" to the 1 inside q are then accepted, more than the three that are needed, so
  // the 2 at column 17 is reported again.
  const ErrorCase cases[] = {
      // The rest of the input is dropped; the first report of its end falls
      // within three tokens of the last report.
      {"p :- not X < 2.", "syntax error on line 1 column 12 unexpected token: <\n"
                          "syntax error on line 1 column 16 unexpected token: \n\n"},
      {"#show.", "syntax error on line 1 column 6 unexpected token: .\n"},
      {"#const c = X.", "syntax error on line 1 column 12 unexpected token: X\n"
                        "syntax error on line 1 column 14 unexpected token: \n\n"},
      {"#const c = 1..2.\np.", "syntax error on line 1 column 13 unexpected token: ..\n"},
      {"#const c = ~1.\np.", "syntax error on line 1 column 12 unexpected token: ~\n"},
      {"p :- not not q.", "syntax error on line 1 column 10 unexpected token: not\n"},
      {"p(a b c).", "syntax error on line 1 column 5 unexpected token: b\n"},
      {"p(a b c d). q(1 2).", "syntax error on line 1 column 5 unexpected token: b\n"
                              "syntax error on line 1 column 17 unexpected token: 2\n"},
      {"$domain(1..10).", "syntax error on line 1 column 1 unexpected token: $domain\n"},
      {"p :- q", "syntax error on line 1 column 7 unexpected token: \n\n"
                 "syntax error on line 1 column 7 unexpected token: \n\n"},
      {"a.\nb :-\n:- c.", "syntax error on line 3 column 1 unexpected token: :-\n"},
      {"#domain p(q(X)).", "syntax error on line 1 column 11 unexpected token: q\n"},
      {"#domain p(X), Y.\nq.", "syntax error on line 1 column 15 unexpected token: Y\n"},
      // X = aggregate only in bodies and without bounds; conditions and
      // disjunctions hold atoms, not aggregates; count takes braces, the
      // weighted forms brackets; brace elements have no weights.
      {"X = count{a}.", "syntax error on line 1 column 3 unexpected token: =\n"},
      {"p :- X = count{a} 2. q.", "syntax error on line 1 column 19 unexpected token: 2\n"},
      {"p :- X = 1 {a}. q.", "syntax error on line 1 column 12 unexpected token: {\n"},
      {"p :- q : {a}. r.", "syntax error on line 1 column 10 unexpected token: {\n"},
      {"p :- q : not r < 2. s.", "syntax error on line 1 column 16 unexpected token: <\n"},
      {"a | 1 {b}. c.", "syntax error on line 1 column 7 unexpected token: {\n"},
      {"p :- count [a]. q.", "syntax error on line 1 column 12 unexpected token: [\n"},
      {"p :- sum {a}. q.", "syntax error on line 1 column 10 unexpected token: {\n"},
      {"{a = 2}. q.", "syntax error on line 1 column 4 unexpected token: =\n"},
      {"p :- {a} {b}. q.", "syntax error on line 1 column 10 unexpected token: {\n"},
      // Heads take "#=" t-atoms only; compute takes brace lists only, and
      // only bracket elements have weights.
      {"f(X) #< 2.", "syntax error on line 1 column 6 unexpected token: #<\n"},
      {"compute [a].", "syntax error on line 1 column 9 unexpected token: [\n"},
      {"minimize {a = 2}.", "syntax error on line 1 column 13 unexpected token: =\n"},
      {"maximize [a :- b].", "syntax error on line 1 column 13 unexpected token: :-\n"},
      {"#nherb f/X.", "syntax error on line 1 column 10 unexpected token: X\n"},
      {"p :- q. @ r.", "syntax error on line 1 column 9 unexpected token: @\n"},
      {"p(\"open\n).", "syntax error on line 1 column 3 unexpected token: \"\n"},
  };
  for (const ErrorCase& c : cases) {
    // Only the first messages of the forms not yet built are fixed.
    std::string got = failedParseMessages(c.input);
    std::string want = c.messages;
    // Compares only as much of the output as the case lists, so further messages may follow. An
    // output that is too short still fails, since substr from 0 just returns what there is.
    EXPECT_EQ(got.substr(0, want.size()), want) << c.input;
  }
}

// After a reported error, the next one is reported only once three tokens
// have been consumed since the last error, reported or not.
TEST_F(LparseParserTest, ErrorReportedAgainAfterThreeConsumedTokens) {
  const ErrorCase cases[] = {
      // ")" consumed, then "c": silent.
      {"p(a b) c.\nd.", "syntax error on line 1 column 5 unexpected token: b\n"},
      // ")", "." and "c" consumed, then "d": reported.
      {"p(a b). c d.", "syntax error on line 1 column 5 unexpected token: b\n"
                       "syntax error on line 1 column 11 unexpected token: d\n"},
      // The silent error at "c" starts the count anew: "e" is silent.
      {"p(a b) c. d e.", "syntax error on line 1 column 5 unexpected token: b\n"},
  };
  for (const ErrorCase& c : cases) {
    // Unlike in the test above, the whole output must match, because the point is that no message
    // appears for the silent errors.
    EXPECT_EQ(failedParseMessages(c.input), c.messages) << c.input;
  }
}

TEST_F(LparseParserTest, TAtomsAndOptimizeAndComputeStatements) {
  // After "show nherb" or "hide nherb" the first entry names a function term, but a later entry
  // without the word is a predicate again: k in "#hide nherb g/2, k" does not become a function
  // term, as checked below.
  EXPECT_TRUE(parse("#nherb f/1, g(X, Y), h.\n"
                    "#show nherb f/1.\n"
                    "#hide nherb g/2, k.\n"
                    "f(X) #= 3 :- d(X).\n"
                    "p :- X #< Y, not f(1) #>= 2, 1 #!= f(2), a #> b, c #<= d, e + 1 #= 1.\n"
                    "minimize [p(X) : q(X) : not r(X) = X, not s].\n"
                    "maximize {t, not u, f(1) #= 2 : d(1)}.\n"
                    "compute 2 {a, not b : c}.\n"
                    "compute {}.\n"
                    "minimize [].\n"));
  EXPECT_EQ(statements(),
            "f(X) #= 3 :- d(X).\n"
            "p :- X #< Y, not f(1) #>= 2, 1 #!= f(2), a #> b, c #<= d, (e + 1) #= 1.\n"
            // A literal statement ends its own line.
            "minimize [p(X) : q(X) : not r(X) = X, not s = 1].\n\n"
            "maximize {t = 1, not u = 1, f(1) #= 2 : d(1) = 1}.\n\n"
            "compute {a = 1, not b : c = 1}.\n\n"
            "compute {}.\n\n"
            "minimize [].\n\n");
  EXPECT_EQ(errors.str(), "");
  // Function terms are told apart by name and arity together, so declaring f/1 says nothing about
  // f/0.
  EXPECT_TRUE(csp.isFTerm(str("f"), 1));
  EXPECT_TRUE(csp.isFTerm(str("g"), 2));
  EXPECT_TRUE(csp.isFTerm(str("h"), 0));
  EXPECT_FALSE(csp.isFTerm(str("f"), 0));
  EXPECT_TRUE(csp.isShownFTerm(str("f"), 1));
  EXPECT_TRUE(csp.isHiddenFTerm(str("g"), 2));
  EXPECT_FALSE(csp.isHiddenFTerm(str("k"), 0));  // a predicate, not an f-term
  // Directives make no statements, so index 0 is the rule with the "#=" head, 1 the rule for p, 2
  // the minimize, 3 the maximize and 4 the first compute. The casts below depend on this order. A
  // head that is a t-atom still gives a NormalRule.
  auto* head = dynamic_cast<NormalRule*>(grounder.getStatement(0));
  ASSERT_NE(head, nullptr);
  auto* compute = dynamic_cast<LiteralStatement*>(grounder.getStatement(4));
  ASSERT_NE(compute, nullptr);
  // The unchecked cast relies on the statement at index 4 being "compute 2 {...}". Its 2 is the
  // number of models.
  EXPECT_EQ(static_cast<ComputeLiteral*>(compute->getLiteral())->getModels(), 2);
  auto* maximize = dynamic_cast<LiteralStatement*>(grounder.getStatement(3));
  ASSERT_NE(maximize, nullptr);
  auto* optimize = static_cast<OptimizeLiteral*>(maximize->getLiteral());
  EXPECT_EQ(optimize->getKind(), OptimizeLiteral::MAXIMIZE);
  // Braces make the optimize literal a set; the minimize statements of this test are written with
  // brackets.
  EXPECT_TRUE(optimize->isSet());
  EXPECT_EQ(maximize->getFlag(), 1);
}

TEST_F(LparseParserTest, TAtomsAndStatementsGround) {
  // ASSERT stops the test here on a failed parse, since grounding half a program would only add
  // misleading differences.
  ASSERT_TRUE(parse("#nherb f/1. d(1). d(2). f(X) #= X + 2 :- d(X). p(X) :- d(X), f(X) #= 3.\n"
                    "a :- not b. b :- not a. minimize [a = 2, b, p(X) : d(X) = 5]. compute {a}."));
  grounder.prepare(false);
  grounder.ground();
  // With d(1) and d(2), the head f(X) #= X + 2 grounds to f(1) = 3 and f(2) = 4. Only X = 1 meets
  // the condition f(X) #= 3, so p(1) appears and p(2) does not. A compute statement without a
  // number is written with 1.
  EXPECT_EQ(written.str(),
            "d(1).\nd(2).\na :- not b.\nb :- not a.\ncompute 1 { a }.\n#=(f(1),3).\n#=(f(2),4).\n"
            "p(1).\nminimize [ a = 2, b = 1 ].\n");
}

TEST_F(LparseParserTest, NherbAloneDeclaresEveryFunctionSymbol) {
  EXPECT_TRUE(parse("#nherb. #hide nherb."));
  // Neither the name nor the arity occurs in the input, so the answer can only come from the
  // directive without a list.
  EXPECT_TRUE(csp.isFTerm(str("anything"), 3));
}

TEST_F(LparseParserTest, StatementsAroundAnErrorAreKept) {
  // Recovery drops just the ")" and goes on inside the same body, so the second rule ends up as "b
  // :- c." and is not lost.
  EXPECT_FALSE(parse("a.\nb :- ) c.\nd."));
  EXPECT_EQ(statements(), "a.\nb :- c.\nd.\n");
  EXPECT_EQ(errors.str(), "syntax error on line 2 column 6 unexpected token: )\n");
}

TEST_F(LparseParserTest, NestingIsCappedWithASyntaxError) {
  const int cap = LparseParser::MAX_NESTING;
  // p( and then cap - 1 nested function symbols: exactly at the cap.
  std::string deep;
  // With a cap of 1000 this is 998 times "f(", which is still accepted inside p(...); the first
  // entry of `tooDeep` adds one more and must fail.
  for (int i = 0; i < cap - 2; ++i) deep += "f(";
  std::string closing(static_cast<size_t>(cap - 2), ')');
  EXPECT_TRUE(parse("p(" + deep + "1" + closing + ")."));
  EXPECT_EQ(grounder.numStatements(), 1u);
  // One level more, deeper parentheses, a long row of prefix operators and
  // right operands nested by parentheses are each an error that says so;
  // the next statement is kept.
  std::string parens(static_cast<size_t>(cap) * 3, '(');
  std::string rightNested = "1";
  // Wraps from the inside out: 1+(1), then 1+(1+(1)), and so on, which gives `cap` pairs of
  // brackets that are all open at once when the innermost 1 is read.
  for (int i = 0; i < cap; ++i) rightNested = "1+(" + rightNested + ")";
  const std::string tooDeep[] = {"p(f(" + deep + "1" + closing + "))).",
                                 "p(" + parens + "1" + std::string(parens.size(), ')') + ").",
                                 "p(" + rightNested + ").",
                                 "p(" + std::string(static_cast<size_t>(cap) * 2, '-') + "1)."};
  for (const std::string& text : tooDeep) {
    Grounder fresh{GrounderOptions()};
    fresh.setCSPSolver(&csp);
    std::istringstream in(text + "\nq.");
    std::ostringstream messages;
    LparseParser parser(&fresh, &in);
    parser.setErrorStream(&messages);
    EXPECT_FALSE(parser.parse(&output));
    const std::string reported = messages.str();
    // Position 0 means the output starts with the message. The column is left open because it
    // differs between the four inputs.
    EXPECT_EQ(reported.find("syntax error on line 1 column "), 0u);
    EXPECT_NE(reported.find(" (nesting too deep: more than 1000 levels)\n"), std::string::npos)
        << reported;
    // Exactly one line break means one report: the many tokens left over from the deep term must
    // not cause further messages.
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1);
    // The statement that is too deep is dropped as a whole, and "q." on the next line is parsed
    // normally.
    ASSERT_EQ(fresh.numStatements(), 1u);
    std::ostringstream printed;
    fresh.getStatement(0)->print(&fresh, printed);
    EXPECT_EQ(printed.str(), "q.");
  }
}

// Operands of a left-associative row can be combined as soon as they are read, so the row needs no
// depth in the parser, unlike the right operands nested by brackets in the test above.
TEST_F(LparseParserTest, RowsOfLeftAssociativeOperatorsAreNotNesting) {
  // Far longer than the nesting cap; each row is one term of its operator,
  // printed back fully parenthesised from the left.
  const int n = 5 * LparseParser::MAX_NESTING;
  // How one operator is written in the input, how it is printed, and whether the printer puts
  // brackets around its terms. Of the rows below only ".." prints without them.
  struct Row {
    const char* op;
    const char* printedOp;
    bool parenthesised;
  };
  // The blanks around mod are needed in the input: "1mod2" would be scanned as the number 1 and
  // the name mod2.
  const Row rows[] = {{";", "; ", true},  {"..", "..", false}, {"+", " + ", true},
                      {"-", " - ", true}, {"*", " * ", true},  {"/", " / ", true},
                      {" mod ", " mod ", true}, {"?", " ? ", true}, {"^", " ^ ", true},
                      {"&", " & ", true}};
  for (const Row& row : rows) {
    std::string text = "1";
    std::string expected = "1";
    for (int i = 2; i <= n; ++i) {
      text += row.op + std::to_string(i);
      // Everything so far becomes the left operand: for "+" the text grows from 1 to (1 + 2) to
      // ((1 + 2) + 3), while ".." gives 1..2..3.
      expected = (row.parenthesised ? "(" : "") + expected + row.printedOp + std::to_string(i) +
                 (row.parenthesised ? ")" : "");
    }
    Grounder fresh{GrounderOptions()};
    fresh.setCSPSolver(&csp);
    std::istringstream in("p(" + text + ").");
    std::ostringstream messages;
    LparseParser parser(&fresh, &in);
    parser.setErrorStream(&messages);
    // The messages are cut to 200 characters to keep a failure readable.
    EXPECT_TRUE(parser.parse(&output)) << row.op << ": " << messages.str().substr(0, 200);
    ASSERT_EQ(fresh.numStatements(), 1u);
    std::ostringstream printed;
    fresh.getStatement(0)->print(&fresh, printed);
    // Comparing inside EXPECT_TRUE keeps the two very long strings out of the failure output; only
    // the operator is shown.
    EXPECT_TRUE(printed.str() == "p(" + expected + ").") << row.op;
  }
}

// An unclosed comment is not a syntax error with recovery: the scanner's exception leaves parse()
// instead of turning into a message and a false result, so callers have to expect both ways of
// failing.
TEST_F(LparseParserTest, ScannerErrorsPassThrough) {
  try {
    parse("p. %* open");
    ADD_FAILURE() << "no exception";
  } catch (const MaltorException& e) {
    EXPECT_STREQ(e.what(), "error: unclosed block comment");
  }
}

}  // namespace
