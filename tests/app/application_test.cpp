// Opening the input of the readers that take one stream, and the lifetime
// of the extension the application owns.
#include <gtest/gtest.h>

#include "tests/support/stub_extension.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "app/application.h"
#include "logic_program/read_error.h"

namespace {

std::string errorOf(Application& app) {
  try {
    app.getInput();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

std::string tempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/zorvane_input_" + std::to_string(getpid()) +
         "_" + name;
}

TEST(GetInput, StandardInputWithoutFiles) {
  Application app;
  EXPECT_EQ(&app.getInput(), &std::cin);
}

TEST(GetInput, FirstFileOnceAndOnlyIt) {
  const std::string first = tempPath("a.lp");
  const std::string second = tempPath("b.lp");
  std::ofstream(first) << "1 2 0 0\n0\n";
  std::ofstream(second) << "other\n";
  Application app;
  app.files = {first, second};
  std::istream& in = app.getInput();
  std::string word;
  in >> word;
  EXPECT_EQ(word, "1");
  // A later call continues the same stream.
  std::istream& again = app.getInput();
  EXPECT_EQ(&again, &in);
  again >> word;
  EXPECT_EQ(word, "2");
  std::remove(first.c_str());
  std::remove(second.c_str());
}

TEST(GetInput, EmptyFileIsAGoodStream) {
  const std::string path = tempPath("empty.lp");
  std::ofstream{path};
  Application app;
  app.files = {path};
  std::istream& in = app.getInput();
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.get(), std::char_traits<char>::eof());
  std::remove(path.c_str());
}

TEST(GetInput, UnreadableFirstFile) {
  Application app;
  app.files = {"/nonexistent/dir/x.lp"};
  EXPECT_EQ(errorOf(app), "Can not read from '/nonexistent/dir/x.lp'");
  // A directory opens but cannot be read.
  Application dir;
  dir.files = {"/"};
  EXPECT_EQ(errorOf(dir), "Can not read from '/'");
}

class CountedExtension : public zorvane_test::StubExtension {
 public:
  explicit CountedExtension(int& deleted) : deleted_(deleted) {}
  ~CountedExtension() override { ++deleted_; }

 private:
  int& deleted_;
};

// A solve run deletes the extension after its result output; a run ended
// by an error leaves it to the application, which deletes it with itself.
TEST(ApplicationExtension, DeletedAfterTheRunOrWithTheApplication) {
  struct Case {
    const char* program;
    bool raises;
  };
  const Case cases[] = {
      {"1 1 0 0\n0\n1 a\n0\nB+\n0\nB-\n0\n1\n", false},
      {"1 1 0 0\n0\n1 a\n0\nB+\n0\nB-\n0\nx\n", true},
  };
  const std::string path = tempPath("extension.lp");
  for (const Case& c : cases) {
    std::ofstream(path) << c.program;
    // Simple preprocessing: the equivalence passes sort with the nothrow
    // allocation, which this program's replacement of operator new (the
    // allocation failure test) does not pair with its delete.
    std::string words[] = {"zorvane", "--plenk", "--quiet", "--eq=0", path};
    char* argv[] = {&words[0][0], &words[1][0], &words[2][0], &words[3][0], &words[4][0], nullptr};
    int deleted = 0;
    {
      Application app;
      app.cspSolver.reset(new CountedExtension(deleted));
      bool raised = false;
      try {
        app.run(5, argv);
      } catch (const Plenk::ReadError&) {
        raised = true;
      }
      EXPECT_EQ(raised, c.raises);
      EXPECT_EQ(deleted, c.raises ? 0 : 1);
      EXPECT_EQ(app.solver.cspSolver(), nullptr);
    }
    EXPECT_EQ(deleted, 1) << c.program;
  }
  std::remove(path.c_str());
}

}  // namespace
