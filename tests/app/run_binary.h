// Runs the built zorvane binary on a command line and collects its standard
// output, standard error and exit code, for end-to-end tests.
#ifndef ZORVANE_TESTS_APP_RUN_BINARY_H
#define ZORVANE_TESTS_APP_RUN_BINARY_H

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zorvane_test {

struct RunResult {
  std::string out;
  std::string err;
  int exitCode = -1;
};

inline std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch directory removed with the object.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/zorvane-test-XXXXXX";
    const char* made = mkdtemp(tmpl);
    path_ = made != nullptr ? made : "";
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string write(const std::string& name, const std::string& content) const {
    std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  std::string path_;
};

// Runs the binary with the arguments (no shell: each word is passed as it
// is) and, when given, the text on standard input.
inline RunResult runZorvane(const std::vector<std::string>& args, const std::string* input = nullptr) {
  TempDir dir;
  const std::string outPath = dir.path() + "/out", errPath = dir.path() + "/err";
  const std::string inPath = dir.write("in", input != nullptr ? *input : std::string());
  RunResult r;
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen(inPath.c_str(), "rb", stdin);
    std::freopen(outPath.c_str(), "wb", stdout);
    std::freopen(errPath.c_str(), "wb", stderr);
    std::vector<char*> argv;
    std::string bin = ZORVANE_BINARY;
    argv.push_back(const_cast<char*>(bin.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = readWhole(outPath);
  r.err = readWhole(errPath);
  return r;
}

using AnswerSet = std::set<std::string>;

// Answer sets one a line, "{ a b }", in the order given.
inline std::string showAnswerSets(const std::vector<AnswerSet>& sets) {
  std::string s;
  for (const AnswerSet& a : sets) {
    s += "{";
    for (const std::string& x : a) s += " " + x;
    s += " }\n";
  }
  return s;
}

// Every "Answer: n" block's atoms, in the order printed.
inline std::vector<AnswerSet> printedAnswers(const std::string& out) {
  std::vector<AnswerSet> result;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Answer: ", 0) != 0) continue;
    std::string atoms;
    std::getline(in, atoms);
    std::istringstream as(atoms);
    AnswerSet set;
    for (std::string a; as >> a;) set.insert(a);
    result.push_back(set);
  }
  return result;
}

// The printed answers sorted, so that two runs that find the same answers
// in another order compare equal.
inline std::vector<AnswerSet> sortedAnswers(const std::string& out) {
  std::vector<AnswerSet> result = printedAnswers(out);
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace zorvane_test

#endif
