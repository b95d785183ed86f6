// Splits the time of a --lparse run into grounding and writing:
//
//   ground_phase_bench [--bindersplit=no] [--runs=N] [--bridge-only] FILE...
//
// Parses, prepares and grounds the rule-language files N times (default 2)
// into each of four outputs, alternating, each time in a fresh Grounder as
// the application does: an output that drops every statement (the
// grounder's own work), the numeric Lparse writer over a stream that counts
// the bytes and drops them (grounding plus writing), an output that
// records a copy of every statement, and the solve run's bridge into a
// fresh program builder started as a solve run with default options starts
// it (grounding plus handing the program over: the "Grounding" of a solve
// run's statistics). The recorded program is then handed to
// a fresh Lparse writer alone, statement by statement as the grounder hands
// it, and only that is timed: the writing, atom numbering and the smodels
// conversion of aggregates included, measured by itself rather than as a
// difference of two groundings, so it stays meaningful under load.
// Prints one line "parse_s null_s lparse_s write_s bytes bridge_s": process
// seconds of parsing and preparing, of the fastest grounding into the
// dropping output and into the writer, of the fastest writing of the
// recorded program, the size of the Lparse text in bytes, and the process
// seconds of the fastest grounding into the bridge. With --bridge-only the
// files are ground into the bridge alone, N times, and only "bridge_s" is
// printed: the run to profile the hand-over with. The recorded program
// must give as many bytes as the grounding into the writer, or the run
// fails.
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
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/run_setup.h"
#include "extension/nerif_solver.h"
#include "grounder/engine/grounder.h"
#include "grounder/base/maltor_exception.h"
#include "grounder/output/lparse_writer.h"
#include "grounder/output/objects.h"
#include "grounder/output/output.h"
#include "grounder/output/solver_bridge.h"
#include "logic_program/program_builder.h"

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

namespace out = NS_MALTOR::NS_OUTPUT;

// A deep copy of a statement tree; uids and Domain pointers as they are.
out::Object* copy(const out::Object* o);

out::Atom* copyAtom(const out::Atom* a) {
  out::Atom* c;
  if (typeid(*a) == typeid(out::CSPAtom)) {
    c = new out::CSPAtom(a->negated, a->domain, a->predicate, a->args,
                         static_cast<const out::CSPAtom*>(a)->expression);
  } else {
    c = new out::Atom(a->negated, a->domain, a->predicate, a->args);
  }
  c->uid = a->uid;
  return c;
}

NS_MALTOR::OwnerList<out::Object> copyAll(const NS_MALTOR::OwnerList<out::Object>& objects) {
  NS_MALTOR::OwnerList<out::Object> copies;
  copies.reserve(objects.size());
  for (const std::unique_ptr<out::Object>& o : objects) copies.emplace_back(copy(o.get()));
  return copies;
}

out::Conjunction* copyConjunction(const out::Conjunction* c) {
  if (c == nullptr) return nullptr;
  auto* copied = new out::Conjunction();
  copied->literals = copyAll(c->literals);
  return copied;
}

out::Object* copy(const out::Object* o) {
  if (o == nullptr) return nullptr;
  const std::type_info& type = typeid(*o);
  out::Object* c = nullptr;
  if (type == typeid(out::Atom) || type == typeid(out::CSPAtom)) {
    return copyAtom(static_cast<const out::Atom*>(o));
  } else if (type == typeid(out::Conjunction)) {
    c = copyConjunction(static_cast<const out::Conjunction*>(o));
  } else if (type == typeid(out::Disjunction)) {
    std::vector<out::Atom*> atoms;
    for (const std::unique_ptr<out::Atom>& a : static_cast<const out::Disjunction*>(o)->atoms)
      atoms.push_back(copyAtom(a.get()));
    c = new out::Disjunction(atoms);
  } else if (type == typeid(out::Aggregate)) {
    const auto* a = static_cast<const out::Aggregate*>(o);
    auto* g = new out::Aggregate(a->negated, a->type);
    g->literals = copyAll(a->literals);
    g->weights = a->weights;
    g->bounds = a->bounds;
    g->lower = a->lower;
    g->upper = a->upper;
    c = g;
  } else if (type == typeid(out::Rule)) {
    const auto* r = static_cast<const out::Rule*>(o);
    c = new out::Rule(copy(r->head.get()), copyConjunction(r->body.get()));
  } else if (type == typeid(out::Fact)) {
    c = new out::Fact(copy(static_cast<const out::Fact*>(o)->head.get()));
  } else if (type == typeid(out::Integrity)) {
    c = new out::Integrity(copyConjunction(static_cast<const out::Integrity*>(o)->body.get()));
  } else if (type == typeid(out::Compute)) {
    const auto* m = static_cast<const out::Compute*>(o);
    out::ObjectVector none;
    auto* compute = new out::Compute(none, m->models);
    compute->literals = copyAll(m->literals);
    c = compute;
  } else if (type == typeid(out::Optimize)) {
    const auto* m = static_cast<const out::Optimize*>(o);
    out::ObjectVector none;
    std::vector<int> weights = m->weights;
    auto* optimize = new out::Optimize(m->type, none, weights);
    optimize->literals = copyAll(m->literals);
    c = optimize;
  } else if (type == typeid(out::DeltaObject)) {
    c = new out::DeltaObject();
  } else {
    throw MaltorException(std::string("Error: cannot record a ground ") + type.name());
  }
  c->negated = o->negated;
  c->uid = o->uid;
  return c;
}

// Keeps a copy of every statement, in order.
class RecordingOutput : public out::Output {
 public:
  RecordingOutput() : Output(nullptr) {}
  ~RecordingOutput() override {
    for (out::Object* o : statements_) delete o;
  }
  void print(out::Object* statement) override {
    std::unique_ptr<out::Object> c(copy(statement));
    statements_.push_back(c.get());
    c.release();
  }
  void finalize(bool) override {}

  // Hands the recorded program to writer as the grounder handed it, with
  // the same show choices, storage and signature table; process seconds.
  double replay(out::Output* writer, NS_MALTOR::GlobalStorage* storage) const {
    if (isAllHidden()) writer->hideAll();
    for (const auto& choice : getShowChoices())
      writer->setVisible(choice.first.first, choice.first.second, choice.second);
    const double start = processSeconds();
    writer->initialize(storage, getPredicates());
    for (out::Object* o : statements_) writer->print(o);
    writer->finalize(true);
    return processSeconds() - start;
  }

 private:
  out::ObjectVector statements_;  // owned
};

struct Times {
  double parse = 0;
  double ground = 0;
};

// Grounds the files into out; the Grounder is kept in grounder when given.
Times groundInto(NS_MALTOR::NS_OUTPUT::Output* out, const std::vector<std::string>& files,
                 const GrounderOptions& options,
                 std::unique_ptr<NS_MALTOR::Grounder>* kept = nullptr) {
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
  Plenk::NerifSolver csp(true, false, true, -1, false);
  GroundingPhase phase(options, &csp);
  if (!phase.read(streams, out)) throw MaltorException("Error: Parsing failed.");
  const double prepared = processSeconds();
  phase.ground();
  t.parse = prepared - start;
  t.ground = processSeconds() - prepared;
  if (kept != nullptr) *kept = phase.release();
  return t;
}

// Grounds the files into the solve run's bridge over a fresh builder;
// process seconds of grounding.
double groundIntoBridge(const std::vector<std::string>& files, const GrounderOptions& options) {
  Plenk::ProgramBuilder builder;
  startProgram(builder, ProgramSetup());
  NS_MALTOR::NS_OUTPUT::PlenkOutput bridge(&builder, 0);
  return groundInto(&bridge, files, options).ground;
}

}  // namespace

int main(int argc, char** argv) {
  GrounderOptions options;
  std::vector<std::string> files;
  int runs = 2;
  bool bridgeOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bindersplit=no") == 0) {
      options.bindersplit = false;
    } else if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      runs = std::atoi(argv[i] + 7);
      if (runs < 1) runs = 1;
    } else if (std::strcmp(argv[i], "--bridge-only") == 0) {
      bridgeOnly = true;
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "ground_phase_bench: unknown option %s\n", argv[i]);
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: ground_phase_bench [--bindersplit=no] [--runs=N] [--bridge-only] FILE...\n");
    return 2;
  }
  try {
    if (bridgeOnly) {
      double bridged = 0;
      for (int run = 0; run < runs; ++run) {
        const double b = groundIntoBridge(files, options);
        if (run == 0 || b < bridged) bridged = b;
      }
      std::printf("%.3f\n", bridged);
      return 0;
    }
    // Alternating runs, the fastest of each kind: the first run of a
    // process also pays for growing the heap.
    Times dropped, written;
    double writing = 0;
    double bridged = 0;
    long long bytes = 0;
    for (int run = 0; run < runs; ++run) {
      DroppingOutput dropping;
      const Times d = groundInto(&dropping, files, options);
      CountingBuffer counter;
      std::ostream counted(&counter);
      NS_MALTOR::NS_OUTPUT::SmodelsOutput writer(&counted);
      const Times w = groundInto(&writer, files, options);
      bytes = counter.count();
      double replayed = 0;
      long long replayedBytes = 0;
      {
        RecordingOutput recording;
        std::unique_ptr<NS_MALTOR::Grounder> grounder;
        groundInto(&recording, files, options, &grounder);
        CountingBuffer replayCounter;
        std::ostream replayStream(&replayCounter);
        NS_MALTOR::NS_OUTPUT::SmodelsOutput replayWriter(&replayStream);
        replayed = recording.replay(&replayWriter, grounder.get());
        replayedBytes = replayCounter.count();
      }
      if (replayedBytes != bytes) {
        throw MaltorException("Error: the recorded program wrote " + std::to_string(replayedBytes) +
                              " bytes, the grounding " + std::to_string(bytes));
      }
      const double b = groundIntoBridge(files, options);
      if (run == 0 || b < bridged) bridged = b;
      if (run == 0 || d.ground < dropped.ground) dropped = d;
      if (run == 0 || w.ground < written.ground) written = w;
      if (run == 0 || replayed < writing) writing = replayed;
    }
    std::printf("%.3f %.3f %.3f %.3f %lld %.3f\n", dropped.parse, dropped.ground, written.ground,
                writing, bytes, bridged);
  } catch (const MaltorException& e) {
    std::cerr << "\nmaltor " << e.what() << std::endl;
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "\nplenk ERROR: out of memory" << std::endl;
    return 107;
  }
  return 0;
}
