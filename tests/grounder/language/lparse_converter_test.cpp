// The plain ground-text reader: reprints through the text writer, the
// numeric Lparse form, predicate numbering and visibility, the order of
// initialize and finalize, and the accepted and refused texts with the
// line of the first syntax error.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grounder/base/maltor_exception.h"
#include "grounder/language/lparse_converter.h"
#include "grounder/output/lparse_writer.h"
#include "grounder/output/objects.h"
#include "grounder/output/text_writer.h"

namespace {

using namespace NS_MALTOR;

struct Read {
  bool ok;
  std::string written;
  std::string errors;
};

// Reads the texts, as consecutive streams, into a fresh writer of type W.
template <class W>
Read readInto(const std::vector<std::string>& texts) {
  std::vector<std::unique_ptr<std::istringstream>> inputs;
  std::vector<std::istream*> streams;
  for (const std::string& text : texts) {
    inputs.emplace_back(new std::istringstream(text));
    streams.push_back(inputs.back().get());
  }
  std::ostringstream written;
  std::ostringstream errors;
  W output(&written);
  LparseConverter converter(streams);
  converter.setErrorStream(&errors);
  bool ok = converter.parse(&output);
  return Read{ok, written.str(), errors.str()};
}

Read readText(const std::string& text) {
  return readInto<NS_OUTPUT::LparseOutput>(std::vector<std::string>{text});
}

TEST(LparseConverterTest, TextWriterOutputReprintsUnchanged) {
  // Every statement form in the text writer's own layout, max and min in
  // its square brackets included.
  const std::string program =
      "#hide.\n"
      "#show p(X0, X1).\n"
      "#show -q.\n"
      "a.\n"
      "p(1,f(g(\"s\"),-2)) :- a, not b.\n"
      "a | b | -q :- not c.\n"
      "1 {a, b} 2 :- c.\n"
      " :- [a = 2, not b = 1] 3.\n"
      " :- .\n"
      " :- -1 max [a = 3, b = -1] , not  min [a = 1] 2.\n"
      "{} :- .\n"
      "compute 0 { a, not b }.\n"
      "minimize [ a = 2, not b = 1 ].\n"
      "maximize [  ].\n";
  // Blank runs inside the statements are the writer's own; only the
  // reprint of the same objects must match.
  Read first = readText(program);
  ASSERT_TRUE(first.ok) << first.errors;
  Read second = readText(first.written);
  ASSERT_TRUE(second.ok) << second.errors;
  EXPECT_EQ(first.written, second.written);
  EXPECT_EQ(first.written,
            "#hide.\n"
            "#show p(X0, X1).\n"
            "#show -q.\n"
            "a.\n"
            "p(1,f(g(\"s\"),-2)) :- a, not b.\n"
            "a | b | -q :- not c.\n"
            "1 {a, b} 2 :- c.\n"
            " :-  [a = 2, not b = 1] 3.\n"
            " :- .\n"
            " :- -1 max [a = 3, b = -1] , not  min [a = 1] 2.\n"
            " {} .\n"
            "compute 0 { a, not b }.\n"
            "minimize [ a = 2, not b = 1 ].\n"
            "maximize [  ].\n");
}

TEST(LparseConverterTest, ReadsEachFormAsTheWriterWouldBuildIt) {
  struct Case {
    const char* input;
    const char* printed;
  };
  const Case cases[] = {
      {"p :- .", "p.\n"},
      {":- .", " :- .\n"},
      {"a | b | c.", "a | b | c.\n"},
      {"[ a = 2, not b ] 3 :- c.", " [a = 2, not b = 1] 3 :- c.\n"},
      {"sum { a = -2 }.", " [a = -2] .\n"},
      {"count { a } 1.", " {a} 1.\n"},
      {"max { a = 3, b } :- min { a }.", " max [a = 3, b = 1]  :-  min [a = 1] .\n"},
      {"compute { a, not b }.", "compute 1 { a, not b }.\n"},
      {"#minimize { a, b }.", "minimize [ a = 1, b = 1 ].\n"},
      {"x :- Not not_a, NOT b.", "x :- not not_a, not b.\n"},
      {"p(a, \"a\").", "p(a,\"a\").\n"},
      {"p(4294967297).", "p(1).\n"},  // numbers modulo 2^32
      {"% c\n%* n %* ested *% *%a.", "a.\n"},
  };
  for (const Case& c : cases) {
    Read r = readText(c.input);
    EXPECT_TRUE(r.ok) << c.input << "\n" << r.errors;
    EXPECT_EQ(r.written, c.printed) << c.input;
  }
}

// The line of the first syntax error, 0 when the text is accepted.
int firstErrorLine(const std::string& errors) {
  const std::string lead = "syntax error on line ";
  size_t at = errors.find(lead);
  if (at == std::string::npos) return 0;
  return std::stoi(errors.substr(at + lead.size()));
}

TEST(LparseConverterTest, AcceptedAndRefusedTexts) {
  struct Case {
    const char* input;
    int errorLine;  // 0: accepted
  };
  const Case cases[] = {
      {"p(7).", 0},
      {"p(\n007).", 2},  // 0, 0, 7
      {"max [ a = 1 ].", 0},
      {"min [ a ] :- max { b }.", 0},
      {"max [ a } .", 1},
      {"a.\n#show a.", 2},  // directives only before the statements
      {"#show a\n", 2},  // ends inside the directives
      {"times [ a = 1 ].", 1},
      {"a :- delta(1).", 0},  // an ordinary atom here
      {"a :- b < c.", 1},
      {"p(X).", 1},
      {"a.\nb\n", 3},  // ends inside a statement
      {"#show p/2.\n#hide q(X,Y), -r.\n#hide.\np.", 0},
      {"#foo.", 1},
      {"a :- \"b\".", 1},
      {"\"x.\na.", 1},
  };
  for (const Case& c : cases) {
    Read r = readText(c.input);
    EXPECT_EQ(r.ok, c.errorLine == 0) << c.input;
    EXPECT_EQ(firstErrorLine(r.errors), c.errorLine) << c.input << "\n" << r.errors;
  }
}

TEST(LparseConverterTest, LaterStatementsAreReadAfterAnError) {
  Read r = readText("a.\nb :- ; c.\nd.\ne :- + .\nf.\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.written, "a.\nb :- c.\nd.\ne.\nf.\n");
  EXPECT_EQ(r.errors,
            "syntax error on line 2 column 6 unexpected token: ;\n"
            "syntax error on line 4 column 6 unexpected token: +\n");
}

// After a reported error, the next one is reported only once three tokens
// have been consumed since the last error, reported or not.
TEST(LparseConverterTest, ErrorReportedAgainAfterThreeConsumedTokens) {
  struct Case {
    const char* input;
    const char* errors;
  };
  const Case cases[] = {
      // ")" consumed, then "c": silent.
      {"p(a b) c.\nd.", "syntax error on line 1 column 5 unexpected token: b\n"},
      // ")", "." and "c" consumed, then "d": reported.
      {"p(a b). c d.", "syntax error on line 1 column 5 unexpected token: b\n"
                       "syntax error on line 1 column 11 unexpected token: d\n"},
      // The silent error at "c" starts the count anew: "e" is silent.
      {"p(a b) c. d e.", "syntax error on line 1 column 5 unexpected token: b\n"},
  };
  for (const Case& c : cases) {
    Read r = readText(c.input);
    EXPECT_FALSE(r.ok) << c.input;
    EXPECT_EQ(r.errors, c.errors) << c.input;
  }
}

TEST(LparseConverterTest, StatementMaySpanStreams) {
  Read r = readInto<NS_OUTPUT::LparseOutput>({"a :- ", "b.\nc", "."});
  EXPECT_TRUE(r.ok) << r.errors;
  EXPECT_EQ(r.written, "a :- b.\nc.\n");
}

TEST(LparseConverterTest, DeepFunctionTermsReadBack) {
  // As deep as grounding can build by substitution, with arguments before
  // and behind the nested one; written back as read.
  const int depth = 200000;
  std::string deep;
  for (int i = 0; i < depth; ++i) deep += "f(a,";
  deep += "g(\"s\",-1)";
  for (int i = 0; i < depth; ++i) deep += ",2)";
  Read r = readText("p(" + deep + ") :- q(" + deep + ").\nq(" + deep + ").\n");
  EXPECT_TRUE(r.ok) << r.errors.substr(0, 200);
  EXPECT_TRUE(r.written == "p(" + deep + ") :- q(" + deep + ").\nq(" + deep + ").\n");

  // A stray token deep inside is reported and dropped, and reading goes
  // on; an input that ends inside a deep term is reported at its end.
  r = readText("p(" + deep.substr(0, deep.size() / 2) + "+" + deep.substr(deep.size() / 2) +
               ").\nq.\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(firstErrorLine(r.errors), 1);
  EXPECT_TRUE(r.written == "p(" + deep + ").\nq.\n");
  r = readText("p(" + deep.substr(0, deep.size() / 2));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.written, "");
}

TEST(LparseConverterTest, UnclosedBlockCommentThrows) {
  std::istringstream in("a.\n%* open");
  LparseConverter converter(&in);
  std::ostringstream out;
  NS_OUTPUT::LparseOutput output(&out);
  EXPECT_THROW(converter.parse(&output), MaltorException);
}

// Records the calls the reader makes on its Output.
class RecordingOutput : public NS_OUTPUT::Output {
 public:
  RecordingOutput() : Output(nullptr) {}
  void initialize(GlobalStorage* storage, const SignatureVector* predicates) override {
    Output::initialize(storage, predicates);
    calls += "init(" + std::to_string(predicates->size()) + ")";
  }
  void print(NS_OUTPUT::Object*) override { calls += "print"; }
  void finalize(bool last) override { calls += last ? "final" : "step"; }
  std::string calls;
};

TEST(LparseConverterTest, InitializesOnceBeforeFinalizing) {
  struct Case {
    const char* input;
    const char* calls;
  };
  const Case cases[] = {
      {"", "init(0)final"},
      {"#hide.\n", "init(0)final"},
      {"#show a", "init(0)final"},  // ends inside the directives
      {"a. b :- a.", "init(0)printprintfinal"},
      {"a :- ", "init(0)final"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream errors;
    LparseConverter converter(&in);
    converter.setErrorStream(&errors);
    RecordingOutput output;
    converter.parse(&output);
    EXPECT_EQ(output.calls, c.calls) << c.input;
  }
}

TEST(LparseConverterTest, PredicatesNumberedByFirstUseWithDirectiveVisibility) {
  std::istringstream in(
      "#hide.\n#show p/2.\n#show -q.\n"
      "r(1) :- p(1,2), p(1), -q, q, p(3,4).\n");
  LparseConverter converter(&in);
  RecordingOutput output;
  ASSERT_TRUE(converter.parse(&output));
  const SignatureVector& table = *converter.getPredicates();
  ASSERT_EQ(table.size(), 5u);
  const char* names[] = {"r", "p", "p", "-q", "q"};
  const int arities[] = {1, 2, 1, 0, 0};
  const bool visible[] = {false, true, false, true, false};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(converter.getString(table[i].first), names[i]) << i;
    EXPECT_EQ(table[i].second, arities[i]) << i;
    EXPECT_EQ(output.isVisible(i), visible[i]) << i;
  }
  EXPECT_EQ(converter.createPred(table[4].first, 0), 4);
}

TEST(LparseConverterTest, NumericLparseForm) {
  Read r = readInto<NS_OUTPUT::SmodelsOutput>({"a.\nb :- a, not c.\n1 {c, d} :- b.\n"});
  ASSERT_TRUE(r.ok) << r.errors;
  EXPECT_EQ(r.written,
            "1 2 0 0\n"
            "1 4 2 1 3 2\n"
            "2 6 2 0 1 3 5\n"
            "1 1 2 1 6 4\n"
            "3 2 3 5 1 0 4\n"
            "0\n2 a\n4 b\n3 c\n5 d\n0\nB+\n0\nB-\n1\n0\n1\n");
}

}  // namespace
