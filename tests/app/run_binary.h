// Runs the built zorvane binary on a command line and collects its standard
// output, standard error and exit code, for end-to-end tests.
#ifndef ZORVANE_TESTS_APP_RUN_BINARY_H
#define ZORVANE_TESTS_APP_RUN_BINARY_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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

}  // namespace zorvane_test

#endif
