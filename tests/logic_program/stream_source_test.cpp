// StreamSource: number fields and their range, lines, blanks, chunk
// boundaries, NUL bytes and streams that fail.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "logic_program/read_error.h"
#include "logic_program/stream_source.h"
#include "tests/logic_program/breaking_stream.h"

namespace Plenk {
namespace {

using namespace std::string_literals;

// The characters left in the source, up to the end of input.
std::string rest(StreamSource& src) {
  // The loop tests atEnd() and not a '\0' from get(), since get() returns '\0' both for a real NUL
  // and at the end; a NUL in the input therefore stays in the result. Reading through get() also
  // moves the line count.
  std::string out;
  while (!src.atEnd()) out += src.get();
  return out;
}

struct IntCase {
  std::string text;
  bool ok;
  int value;  // when ok; otherwise the out-argument must keep its value
  // What must stay unread after the call, on failure too: "+-5" loses its plus and leaves "-5",
  // while "x1" is left whole.
  std::string left;
};

// Blanks and tabs before a number are skipped but line ends are not, so "\n5" fails untouched. The
// accepted "-+5" and the refused "+-5" pin down the one order in which two signs may meet. The
// smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
TEST(StreamSourceParseInt, FieldsSignsAndRange) {
  const IntCase cases[] = {
      {"0", true, 0, ""},
      {"42 7", true, 42, " 7"},
      {" \t-7\n", true, -7, "\n"},
      {"+5", true, 5, ""},
      {"-+5", true, -5, ""},
      {"007x", true, 7, "x"},
      {"2147483647", true, 2147483647, ""},
      {"-2147483648 ", true, -2147483647 - 1, " "},
      {"+-5", false, 0, "-5"},
      {"- 5", false, 0, " 5"},
      {"x1", false, 0, "x1"},
      {"", false, 0, ""},
      {"\n5", false, 0, "\n5"},
      {"\r5", false, 0, "\r5"},
      {"\0"s "5", false, 0, "\0"s "5"},
      // Outside the 32-bit range: refused, never wrapped; digits consumed.
      {"2147483648 1", false, 0, " 1"},
      {"-2147483649", false, 0, ""},
      {"4294967297", false, 0, ""},
      {"-4294967295", false, 0, ""},
      {"184467440737095516170 2", false, 0, " 2"},
      {"00000000000000000000000000000009", true, 9, ""},
  };
  for (const IntCase& c : cases) {
    std::istringstream in(c.text);
    StreamSource src(in);
    // A value no case expects, so that a write on failure shows up.
    int out = 12345;
    EXPECT_EQ(src.parseInt(out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.value : 12345) << c.text;
    EXPECT_EQ(rest(src), c.left) << c.text;
  }
}

TEST(StreamSourceParseInt, NumbersAcrossChunkBoundaries) {
  // Every split of a long number between two chunks.
  for (uint32_t pad = StreamSource::bufferSize - 12; pad != StreamSource::bufferSize + 2; ++pad) {
    // A chunk holds bufferSize - 1 characters. With the smallest pad, the 11 characters of
    // -1234567890 just fill the first chunk; with pad bufferSize - 1 the minus sign opens the
    // second, and the pads between cut the number at each position.
    std::istringstream in(std::string(pad, ' ') + "-1234567890 -0042\n");
    StreamSource src(in);
    int a = 0;
    int b = 0;
    ASSERT_TRUE(src.parseInt(a)) << pad;
    ASSERT_TRUE(src.parseInt(b)) << pad;
    EXPECT_EQ(a, -1234567890);
    EXPECT_EQ(b, -42);
    EXPECT_TRUE(src.matchEol());
    EXPECT_TRUE(src.atEnd());
    EXPECT_EQ(src.line(), 2);
  }
}

TEST(StreamSource, NulByteIsACharacterNotTheEndOfInput) {
  // A NUL as the first character of the second chunk and inside the first.
  const uint32_t chunk = StreamSource::bufferSize - 1;
  // "\0" and "1" are separate literals because "\01" would be read as a single octal escape.
  std::string text = std::string(chunk, ' ') + "\0"s "1\n" "a\0b\n"s;
  std::istringstream in(text);
  StreamSource src(in);
  src.skipWhite();
  EXPECT_FALSE(src.atEnd());
  EXPECT_EQ(src.peek(), '\0');
  int x = 0;
  // Neither parseInt nor matchEol may consume the NUL: the get() after them still has to return
  // it.
  EXPECT_FALSE(src.parseInt(x));
  EXPECT_FALSE(src.matchEol());
  EXPECT_EQ(src.get(), '\0');
  EXPECT_TRUE(src.parseInt(x));
  EXPECT_EQ(x, 1);
  EXPECT_TRUE(src.matchEol());
  char name[16];
  EXPECT_FALSE(src.readLine(name, sizeof name));  // would be cut at the NUL
  EXPECT_STREQ(name, "a");
  // The failed readLine consumed the NUL itself, so reading resumes at b.
  EXPECT_EQ(rest(src), "b\n");
  EXPECT_EQ(src.line(), 3);
}

TEST(StreamSource, EndOfInputStaysPut) {
  std::istringstream in("a");
  StreamSource src(in);
  EXPECT_EQ(src.get(), 'a');
  for (int i = 0; i != 3; ++i) {
    EXPECT_TRUE(src.atEnd());
    EXPECT_EQ(src.peek(), '\0');
    EXPECT_EQ(src.get(), '\0');
  }
  EXPECT_EQ(src.line(), 1);
}

TEST(StreamSource, LinesCountEveryConsumedNewline) {
  // Newlines passed: two before x, one each after x, y and the comment, and one for the empty
  // line, which takes the count from 1 to 7.
  std::istringstream in(" \t\n\n  x\ny \t\nc comment\n\nlast");
  StreamSource src(in);
  src.skipAllWhite();
  EXPECT_EQ(src.line(), 3);
  EXPECT_EQ(src.get(), 'x');
  EXPECT_TRUE(src.matchEol());
  EXPECT_EQ(src.line(), 4);
  EXPECT_EQ(src.get(), 'y');
  EXPECT_TRUE(src.matchEol());
  EXPECT_EQ(src.peek(), 'c');
  src.skipLine();
  EXPECT_EQ(src.line(), 6);
  src.skipAllWhite();
  EXPECT_EQ(src.line(), 7);
  src.skipLine();  // no newline before the end
  EXPECT_TRUE(src.atEnd());
  EXPECT_EQ(src.line(), 7);
}

TEST(StreamSource, MatchEol) {
  struct Case {
    const char* text;
    bool match;
    const char* left;
  } cases[] = {
      {"\n", true, ""},      {" \t \nx", true, "x"}, {"", false, ""},
      {"  ", false, ""},     {" x\n", false, "x\n"}, {"\r\n", false, "\r\n"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    StreamSource src(in);
    EXPECT_EQ(src.matchEol(), c.match) << c.text;
    // Leading blanks are consumed even when no line end follows: "  " leaves nothing and " x\n"
    // leaves "x\n".
    EXPECT_EQ(rest(src), c.left) << c.text;
  }
}

TEST(StreamSource, ReadLine) {
  struct Case {
    std::string text;
    // Room including the terminating NUL, so "abc" needs 4 and an empty line needs 1.
    uint32_t size;
    bool ok;
    const char* stored;
    std::string left;
  } cases[] = {
      {"abc\nz", 4, true, "abc", "z"},
      {"a c \n", 5, true, "a c ", ""},
      {"\n", 1, true, "", ""},
      {"abcd\nz", 4, false, "abc", "\nz"},  // one character beyond the room is consumed
      {"B+ \n", 3, false, "B+", "\n"},
      {"ab", 8, false, "ab", ""},
      {"", 8, false, "", ""},
      {"a\0b\n"s, 8, false, "a", "b\n"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    StreamSource src(in);
    // Old contents make a missing terminator visible, also in the cases that return false.
    char out[16] = "garbage";
    EXPECT_EQ(src.readLine(out, c.size), c.ok) << c.text;
    EXPECT_STREQ(out, c.stored) << c.text;
    EXPECT_EQ(rest(src), c.left) << c.text;
  }
  std::istringstream in("abc\n");
  StreamSource src(in);
  char none[1] = {'x'};
  // With size 0 there is no room even for the terminator, so nothing is written and no input is
  // consumed.
  EXPECT_FALSE(src.readLine(none, 0));
  EXPECT_EQ(none[0], 'x');
  EXPECT_EQ(rest(src), "abc\n");
}

TEST(StreamSource, ReadLineKeepsLongNames) {
  // 1023 characters and the terminator fill out exactly; the second line is one character longer
  // and must be refused. The blanks inside and at the end have to survive.
  std::string name(1023, 'n');
  name[5] = ' ';
  name.back() = ' ';
  std::istringstream in(name + "\n" + name + "x\n");
  StreamSource src(in);
  char out[1024];
  ASSERT_TRUE(src.readLine(out, sizeof out));
  EXPECT_EQ(std::string(out), name);
  EXPECT_EQ(src.line(), 2);
  EXPECT_FALSE(src.readLine(out, sizeof out));
}

TEST(StreamSource, FailingStreamsRaiseReadErrors) {
  std::istringstream failed("1 2 3");
  failed.setstate(std::ios::failbit);
  try {
    StreamSource src(failed);
    FAIL() << "no error";
  } catch (const ReadError& e) {
    EXPECT_STREQ(e.what(), "Could not read from stream!");
    EXPECT_EQ(e.line, 0);
  }

  // The first chunk arrives whole; the stream breaks while the second is read.
  std::string data;
  while (data.size() < StreamSource::bufferSize + 100) data += "1 2\n";
  int expectedLine = 1;
  // Only newlines in the first chunk count, because the error is raised when the source needs the
  // second one.
  for (uint32_t i = 0; i != StreamSource::bufferSize - 1; ++i) expectedLine += data[i] == '\n';
  zorvane_test::BreakingBuffer buf(data);
  std::istream in(&buf);
  StreamSource src(in);
  try {
    // Only the ReadError ends this loop normally. If the failure were taken for the end of input,
    // parseInt would return false and the assertion would stop the test.
    for (;;) {
      src.skipAllWhite();
      int x;
      ASSERT_TRUE(src.parseInt(x));
    }
  } catch (const ReadError& e) {
    EXPECT_STREQ(e.what(), "Could not read from stream!");
    EXPECT_EQ(e.line, expectedLine);
  }
}

}  // namespace
}  // namespace Plenk
