// Opening the input of the readers that take one stream.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "app/application.h"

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

}  // namespace
