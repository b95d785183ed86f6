// The numeric Lparse reader: accepted inputs, statistics and every error
// message with its line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "logic_program/lparse_reader.h"
#include "logic_program/program_builder.h"
#include "logic_program/read_error.h"

namespace Plenk {
namespace {

// Closes an input after its rules: 0 ends the rules, 0 ends an empty symbol table, B+ and B- each
// open a list that the next 0 ends, and 1 is the number of models. Rule lines put in front of it
// make a complete input.
const char* const tail = "0\n0\nB+\n0\nB-\n0\n1\n";

struct Read {
  bool ok = false;
  int line = -1;
  std::string message;
  RuleStats stats;
  uint32_t atoms = 0;
};

// Each call reads into a fresh builder, so no atoms carry over from one input to the next.
// Statistics and atom count are taken after the catch and are therefore set for failed reads too.
Read readText(const std::string& text, int transExt = 3) {
  ProgramBuilder b;
  b.startProgram(nullptr, 5);
  LparseReader r;
  r.transExt = transExt;
  std::istringstream in(text);
  Read out;
  try {
    out.ok = r.read(in, b);
  } catch (const ReadError& e) {
    out.line = e.line;
    out.message = e.what();
  }
  out.stats = r.stats;
  out.atoms = b.numAtoms();
  return out;
}

TEST(LparseReader, SmallestInputIsAnEmptyProgram) {
  Read r = readText("0\n0\nB+\n0\nB-\n0\n1\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.stats.atoms, 0);
  EXPECT_EQ(r.stats.auxAtoms, 0);
  for (int t = 0; t < 7; ++t) EXPECT_EQ(r.stats.rules[t], 0);
}

TEST(LparseReader, BlankLinesLeadingBlanksAndTrailingText) {
  // Holds the rule 2 :- 3, names for 2 and 3, 2 in the B+ list and 3 in the B- list. Blanks may
  // precede the section markers but not follow them: "B+ " is among the malformed inputs below.
  Read r = readText("\n  1 2 1 0 3\n\t\n 0\n\n2 b \n3 c\n0\n  B+\n2\n0\nB-\n 3 \n0\n 1 trailing text");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.stats.rules[1], 1);
  // The highest id used is 3, so atom 1 counts although nothing mentions it.
  EXPECT_EQ(r.stats.atoms, 3);
  // No newline after the number of models.
  EXPECT_TRUE(readText("0\n0\nB+\n0\nB-\n0\n1").ok);
}

TEST(LparseReader, HeldBackRulesAreTransformedAfterReading) {
  // {2, 3} :- 4.  5 :- 2 [1 {not 3, 2}]. and a weight rule.
  const std::string program =
      "3 2 2 3 1 0 4\n"
      "2 5 2 1 1 3 2\n"
      "5 6 3 2 0 2 3 2 1\n"
      "1 1 1 1 6\n"
      "0\n2 a\n0\nB+\n0\nB-\n0\n1\n";
  // The constraint rule "2 5 2 1 1 3 2" has head 5, two literals, one of them negative, bound 1,
  // then the negative atom 3 before the positive 2. The weight rule "5 6 3 2 0 2 3 2 1" has its
  // bound 3 right after head 6, and its weights 2 and 1 follow the atoms 2 and 3.
  Read held = readText(program, 3);
  ASSERT_TRUE(held.ok) << held.message;
  EXPECT_EQ(held.stats.atoms, 6);
  // Rules are counted by the type they were read with; the one basic rule stays at 1 even though
  // the transformation adds to rules[0].
  EXPECT_EQ(held.stats.rules[1], 1);
  EXPECT_EQ(held.stats.rules[2], 1);
  EXPECT_EQ(held.stats.rules[3], 1);
  EXPECT_EQ(held.stats.rules[5], 1);
  EXPECT_GT(held.stats.rules[0], 0);
  // The builder's count includes atom 0, hence the + 1. The sum fits only if auxiliary atoms take
  // new ids directly after 6, the highest id read.
  EXPECT_EQ(static_cast<uint32_t>(held.stats.atoms + held.stats.auxAtoms + 1), held.atoms);

  Read direct = readText(program, 0);
  ASSERT_TRUE(direct.ok) << direct.message;
  EXPECT_EQ(direct.stats.rules[0], 0);
  EXPECT_EQ(direct.stats.auxAtoms, 0);
}

TEST(LparseReader, BoundsAndWeightsOfZeroAreAccepted) {
  // The constraint rule gives its bound 0 after the two counts, the weight rule right after its
  // head; the last two zeros are the weights of atoms 2 and 3.
  EXPECT_TRUE(readText("2 1 1 0 0 2\n5 1 0 2 0 2 3 0 0\n" + std::string(tail)).ok);
}

TEST(LparseReader, NamesKeepTheirBlanksUpTo1023Characters) {
  std::string ok = "0\n1 " + std::string(1023, 'x') + "\n0\nB+\n0\nB-\n0\n1\n";
  EXPECT_TRUE(readText(ok).ok);
  std::string tooLong = "0\n1 " + std::string(1024, 'x') + "\n0\nB+\n0\nB-\n0\n1\n";
  Read r = readText(tooLong);
  EXPECT_EQ(r.message, "Symbol Table: Atom name too long or end of file!");
  EXPECT_EQ(r.line, 2);
  ProgramBuilder b;
  b.startProgram(nullptr, 5);
  LparseReader reader;
  // Only the blank after the id separates; the inner and the two trailing blanks belong to the
  // name.
  std::istringstream in("0\n1 a b  \n0\nB+\n0\nB-\n0\n1\n");
  ASSERT_TRUE(reader.read(in, b));
  // Entries are indexed by atom id, so name(1) needs at least two; the assertion stops the test
  // before an access past the end.
  ASSERT_GE(b.symbols.entries.size(), 2u);
  EXPECT_EQ(b.symbols.name(1), "a b  ");
}

// The text is a std::string because one case contains a NUL; that case passes its length, 11,
// since a plain literal would end at the NUL.
struct BadInput {
  const char* name;
  std::string text;
  int line;
  const char* message;
};

TEST(LparseReader, MalformedInputsGiveTheirMessageAndLine) {
  const std::string t(tail);
  const BadInput cases[] = {
      {"empty input", "", 1, "Rule type expected!"},
      {"rule type not a number", "x\n", 1, "Rule type expected!"},
      {"type 4", "4 1 0 0\n" + t, 1, "Unsupported rule type!"},
      {"type 7", "\n7 1 0 0\n" + t, 2, "Unsupported rule type!"},
      {"negative type", "-1 1 0 0\n" + t, 1, "Unsupported rule type!"},
      {"head 0", "1 0 0 0\n" + t, 1, "Atom out of bounds"},
      {"head -1", "1 -1 0 0\n" + t, 1, "Atom id expected!"},
      {"head missing", "1\n" + t, 1, "Atom id expected!"},
      {"head 2^30", "1 1073741824 0 0\n" + t, 1, "Atom out of bounds"},
      {"head beyond 32 bits", "1 4294967297 0 0\n" + t, 1, "Atom id expected!"},
      {"head smallest int", "1 -2147483648 0 0\n" + t, 1, "Atom out of bounds"},
      {"n missing", "1 1\n" + t, 1, "Number of body literals expected!"},
      {"n negative", "1 1 -1 0\n" + t, 1, "Number of body literals expected!"},
      {"neg above n", "1 1 1 2 3\n" + t, 1, "Illegal negative body size!"},
      {"neg negative", "1 1 1 -1 3\n" + t, 1, "Illegal negative body size!"},
      {"one atom too many", "1 1 1 0 2 3\n" + t, 1, "Too many atoms!"},
      {"carriage return", "1 1 1 0 2\r\n" + t, 1, "Too many atoms!"},
      {"carriage return, no rules", "0\r\n0\nB+\n0\nB-\n0\n1\n", 1, "Symbol table expected!"},
      {"choice without heads", "3 0 0 0\n" + t, 1, "Choicerule: To few heads"},
      {"choice head count missing", "3\n" + t, 1, "Choicerule: To few heads"},
      {"minimize without 0", "6 1 1 0 2 1\n" + t, 1, "Minimize rule: 0 expected!"},
      {"weight rule negative bound", "5 1 -1 1 0 2 1\n" + t, 1, "Weightrule: Positive weight expected!"},
      {"constraint negative bound", "2 1 1 0 -2 2\n" + t, 1, "Constraint rule: Positive bound expected!"},
      {"negative weight", "5 1 1 1 0 2 -1\n" + t, 1, "Weight Rule: bad or missing weight!"},
      {"missing weight", "5 1 1 2 0 2 3 1\n" + t, 1, "Weight Rule: bad or missing weight!"},
      {"weight sum beyond 32 bits", "5 1 1 2 0 2 3 2147483647 1\n" + t, 1,
       "Weight Rule: bad or missing weight!"},
      {"minimize weight sum beyond 32 bits", "6 0 2 0 2 3 2000000000 2000000000\n" + t, 1,
       "Weight Rule: bad or missing weight!"},
      {"symbol id missing", "0\nx a\n0\nB+\n0\nB-\n0\n1\n", 2, "Symbol Table: Atom id expected!"},
      {"symbol id negative", "0\n-3 a\n0\nB+\n0\nB-\n0\n1\n", 2, "Symbol Table: Atom id out of bounds!"},
      {"symbol id too large", "0\n1073741824 a\n0\nB+\n0\nB-\n0\n1\n", 2,
       "Symbol Table: Atom id out of bounds!"},
      {"symbol name at end of file", "0\n1 a", 2, "Symbol Table: Atom name too long or end of file!"},
      {"symbol table end not alone", "0\n0 1\nB+\n0\nB-\n0\n1\n", 2, "Compute Statement expected!"},
      {"B+ missing", "0\n0\nB-\n0\nB-\n0\n1\n", 4, "B+ expected!"},
      {"B+ with a blank", "0\n0\nB+ \n0\nB-\n0\n1\n", 3, "B+ expected!"},
      {"compute id not a number", "0\n0\nB+\nx\n0\nB-\n0\n1\n", 4,
       "Compute Statement: Atom id or 0 expected!"},
      {"compute id negative", "0\n0\nB+\n-1\n0\nB-\n0\n1\n", 4, "Compute Statement: Atom out of bounds"},
      {"compute id too large", "0\n0\nB+\n1073741824\n0\nB-\n0\n1\n", 4,
       "Compute Statement: Atom out of bounds"},
      {"two ids on a line", "0\n0\nB+\n1 2\n0\nB-\n0\n1\n", 4, "Newline expected!"},
      {"first list end not alone", "0\n0\nB+\n0 0\nB-\n0\n1\n", 4, "B- expected!"},
      {"B- missing", "0\n0\nB+\n0\nB+\n0\n1\n", 6, "B- expected!"},
      {"second list end not alone", "0\n0\nB+\n0\nB-\n0 1\n", 6, "Number of models expected!"},
      {"models missing", "0\n0\nB+\n0\nB-\n0\n", 7, "Number of models expected!"},
      {"models negative", "0\n0\nB+\n0\nB-\n0\n-1\n", 7, "Number of models expected!"},
      {"embedded NUL", std::string("1 1 1 0 2\0\n", 11) + t, 1, "Too many atoms!"},
  };
  for (const BadInput& c : cases) {
    Read r = readText(c.text);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.message, c.message) << c.name;
    EXPECT_EQ(r.line, c.line) << c.name;
  }
}

TEST(LparseReader, FailedStreamIsAnError) {
  ProgramBuilder b;
  b.startProgram(nullptr, 5);
  LparseReader r;
  std::istringstream in("0\n0\nB+\n0\nB-\n0\n1\n");
  in.setstate(std::ios::failbit);
  try {
    r.read(in, b);
    FAIL() << "no error";
  } catch (const ReadError& e) {
    EXPECT_EQ(e.line, 0);
    EXPECT_STREQ(e.what(), "Could not read from stream!");
  }
}

}  // namespace
}  // namespace Plenk
