// Splits the time of a --lparse run into grounding and writing:
//
//   ground_phase_bench [--bindersplit=no] [--runs=N] FILE...
//
// Parses, prepares and grounds the rule-language files N times (default 2)
// into each of two outputs, alternating, each time in a fresh Grounder as
// the application does: an output that drops every statement (the
// grounder's own work) and the numeric Lparse writer over a stream that
// counts the bytes and drops them (grounding plus writing). Prints one line
// "parse_s null_s lparse_s write_s bytes": process seconds of parsing and
// preparing, of the fastest grounding into the dropping output and into the
// writer, their difference (the time of writing the Lparse text, atom
// numbering and the smodels conversion of aggregates included; timer and
// machine noise where writing is cheap, so it may then be negative), and
// the size of the Lparse text in bytes.
// Errors are reported as the application does and give exit code 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#include "extension/nerif_solver.h"
#include "grounder/engine/grounder.h"
#include "grounder/engine/maltor_exception.h"
#include "grounder/language/lparse_parser.h"
#include "grounder/output/lparse_writer.h"
#include "grounder/output/output.h"

namespace {

// Counts the bytes written and keeps none of them.
class CountingBuffer : public std::streambuf {
 public:
  long long count() const { return count_; }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++count_;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count_ += n;
    return n;
  }

 private:
  long long count_ = 0;
};

class DroppingOutput : public NS_MALTOR::NS_OUTPUT::Output {
 public:
  DroppingOutput() : Output(nullptr) {}
  void print(NS_MALTOR::NS_OUTPUT::Object*) override {}
  void finalize(bool) override {}
};

double processSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

struct Times {
  double parse = 0;
  double ground = 0;
};

Times groundInto(NS_MALTOR::NS_OUTPUT::Output* out, const std::vector<std::string>& files,
                 const GrounderOptions& options) {
  using namespace NS_MALTOR;
  std::vector<std::unique_ptr<std::ifstream>> inputs;
  std::vector<std::istream*> streams;
  for (const std::string& name : files) {
    inputs.push_back(std::make_unique<std::ifstream>(name));
    if (!inputs.back()->is_open()) throw MaltorException("Error: could not open file: " + name);
    streams.push_back(inputs.back().get());
  }
  Times t;
  const double start = processSeconds();
  auto grounder = std::make_unique<Grounder>(options);
  Plenk::NerifSolver csp(true, false, true, -1, false);
  grounder->setCSPSolver(&csp);
  auto parser = std::make_unique<LparseParser>(grounder.get(), streams);
  if (!parser->parse(out)) throw MaltorException("Error: Parsing failed.");
  grounder->prepare(false);
  const double prepared = processSeconds();
  grounder->ground();
  t.parse = prepared - start;
  t.ground = processSeconds() - prepared;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  GrounderOptions options;
  std::vector<std::string> files;
  int runs = 2;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bindersplit=no") == 0) {
      options.bindersplit = false;
    } else if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      runs = std::atoi(argv[i] + 7);
      if (runs < 1) runs = 1;
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "ground_phase_bench: unknown option %s\n", argv[i]);
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: ground_phase_bench [--bindersplit=no] [--runs=N] FILE...\n");
    return 2;
  }
  try {
    // Alternating runs, the fastest of each kind: the first run of a
    // process also pays for growing the heap.
    Times dropped, written;
    long long bytes = 0;
    for (int run = 0; run < runs; ++run) {
      DroppingOutput dropping;
      const Times d = groundInto(&dropping, files, options);
      CountingBuffer counter;
      std::ostream counted(&counter);
      NS_MALTOR::NS_OUTPUT::SmodelsOutput writer(&counted);
      const Times w = groundInto(&writer, files, options);
      bytes = counter.count();
      if (run == 0 || d.ground < dropped.ground) dropped = d;
      if (run == 0 || w.ground < written.ground) written = w;
    }
    std::printf("%.3f %.3f %.3f %.3f %lld\n", dropped.parse, dropped.ground, written.ground,
                written.ground - dropped.ground, bytes);
  } catch (const MaltorException& e) {
    std::cerr << "\nmaltor " << e.what() << std::endl;
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "\nplenk ERROR: out of memory" << std::endl;
    return 107;
  }
  return 0;
}
