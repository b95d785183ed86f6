// Phase timers and the statistics blocks of a solving run, written to
// standard error after the search: the block of a logic-program run with the
// program's counts, and the "c " comment block of a DIMACS run.
#include <cassert>
#include <cstdint>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>

#include "app/application.h"

namespace {

// The value's text padded with blanks to `width` columns, left- or
// right-aligned; a longer text stays whole.
template <class T>
std::string aligned(const T& value, std::size_t width, bool left) {
  // The value is formatted in a stream of its own, so number formats set on the output stream do
  // not reach it.
  std::ostringstream text;
  text << value;
  std::string s = text.str();
  // The blanks go at the end for left alignment and at the front for right alignment: 42 in width
  // 6 gives "42" and four blanks, or four blanks and "42". The size test also keeps the unsigned
  // subtraction from wrapping.
  if (s.size() < width) s.insert(left ? s.size() : 0, width - s.size(), ' ');
  return s;
}

template <class T>
std::string leftIn(const T& value, std::size_t width) {
  return aligned(value, width, true);
}

// The label left-aligned in 12 columns, then ": ".
std::ostream& label(std::ostream& out, const char* text) { return out << leftIn(text, 12) << ": "; }

// A percentage with one decimal, right-aligned in 4 columns.
std::string share(double percent) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(1) << percent;
  return aligned(text.str(), 4, false);
}

// Binary, ternary and other shares of n constraints, as one line.
void constraintLine(std::ostream& out, const char* name, uint32_t n, uint32_t binary,
                    uint32_t ternary) {
  double b = 0.0;
  double t = 0.0;
  double o = 0.0;
  // With no constraints the shares stay 0.0 instead of dividing by zero. For n = 8 with 2 binary
  // and 4 ternary the line shows 25.0, 50.0 and 25.0.
  if (n != 0) {
    b = static_cast<double>(binary) / n * 100.0;
    t = static_cast<double>(ternary) / n * 100.0;
    // Converting n first makes the subtraction run in double, not in unsigned arithmetic.
    o = (static_cast<double>(n) - binary - ternary) / n * 100.0;
  }
  label(out, name) << leftIn(n, 6) << "(Binary: " << share(b) << "% Ternary: " << share(t)
                   << "% Other: " << share(o) << "%)\n";
}

void averageLine(std::ostream& out, const char* name, uint64_t count, uint64_t lits) {
  // An empty count gives 0 rather than a division by zero; 10 literals in 4 nogoods give 2.5. The
  // number of decimals comes from the format that printStats sets on the stream.
  const double average =
      count != 0 && lits != 0 ? static_cast<double>(lits) / static_cast<double>(count) : 0.0;
  label(out, name) << leftIn(count, 6) << "(Average Length: " << average << ")\n";
}

}  // namespace

// Each event acts on one timer. Since stop adds to what the timer already holds, repeated start
// and stop pairs of a phase accumulate. The total time is not handled here but by runSolver.
void Application::phaseTimer(PhaseEvent event) {
  switch (event) {
    case START_READING: readTimer.start(); break;
    case START_GROUNDING: groundTimer.start(); break;
    case START_PREPRO: preproTimer.start(); break;
    case START_SOLVING: solveTimer.start(); break;
    case STOP_READING: readTimer.stop(); break;
    case STOP_GROUNDING: groundTimer.stop(); break;
    case STOP_PREPRO: preproTimer.stop(); break;
    case STOP_SOLVING: solveTimer.stop(); break;
    default: break;  // no event: nothing to do
  }
}

void Application::printStats(bool moreModels, std::ostream& out) {
  const Plenk::SolverStats& st = solver.stats();
  // This format stays on the stream after the call, and the averages printed further down depend
  // on it.
  out << std::fixed << std::setprecision(1) << '\n';
  // An enumerator may count differently from the solver. If it reports 1 while the solver passed
  // through 4 models, the line shows 1 and, with statistics on, "(Enumerated: 4)".
  const uint64_t m = enumerator ? enumerator->numModels(solver) : st.models;
  label(out, "Models");
  if (moreModels) {
    // The plus sign is joined to the number before padding, so "3+" still fills the six columns
    // and what follows stays aligned.
    out << leftIn(std::to_string(m) + "+", 6);
  } else {
    out << leftIn(m, 6);
  }
  if (m != st.models && stats) out << "(Enumerated: " << st.models << ")";
  out << '\n';
  label(out, "Time") << leftIn(totalTimer.toString(), 6) << '\n';
  if (!stats) {
    out.flush();
    return;
  }

  out << "  Reading   : " << readTimer.toString() << '\n';
  // The grounding time appears only when neither plenkMode nor groundInput is set.
  if (!plenkMode && !groundInput) out << "  Grounding : " << groundTimer.toString() << '\n';
  out << "  Prepro.   : " << preproTimer.toString() << '\n';
  out << "  Solving   : " << solveTimer.toString() << '\n';
  label(out, "Choices") << st.choices << '\n';
  label(out, "Conflicts") << st.conflicts << '\n';
  label(out, "Restarts") << st.restarts << '\n';

  out << '\n';
  printProgramStats(out);
  out << '\n';

  label(out, "Variables") << leftIn(solver.numVars(), 6) << "(Eliminated: "
                          << aligned(solver.numEliminated(), 4, false) << ")\n";
  constraintLine(out, "Constraints", st.constraints, st.binary, st.ternary);
  constraintLine(out, "Lemmas", st.learnts, st.learntBinary, st.learntTernary);
  // Learnt nogoods include those from loops, so the conflict ones are the difference: 10 learnt
  // with 3 loops leaves 7. The counts are unsigned, and the test turns a would-be wrap into 0.
  const uint64_t conflictNogoods = st.learnts >= st.loops ? st.learnts - st.loops : 0;
  averageLine(out, "  Conflicts", conflictNogoods, st.learntLits[0]);
  averageLine(out, "  Loops", st.loops, st.learntLits[1]);
  out << std::endl;
}

void Application::printProgramStats(std::ostream& out) {
  // The assertion stops a debug build; with NDEBUG the next line leaves the block out instead.
  // Both objects are created by setupLogicProgram, so it must have run first.
  assert(ruleStats && symbolTable);
  if (!ruleStats || !symbolTable) return;
  const Plenk::RuleStats& rs = *ruleStats;
  const Plenk::SymbolTable& table = *symbolTable;
  const int32_t* rules = rs.rules;

  // Summed in 64 bits, since several 32-bit counts together may exceed the range of one.
  int64_t total = 0;
  if (rules[0] == 0) {
    for (int t = 1; t <= 6; ++t) total += rules[t];
  } else {
    total = int64_t(rules[0]) + rules[1] + rules[6];
  }

  label(out, "Atoms") << leftIn(int64_t(rs.atoms) + rs.auxAtoms, 6);
  if (rs.auxAtoms != 0) {
    out << "(Original: " << rs.atoms << " Auxiliary: " << rs.auxAtoms << ")";
  }
  out << '\n';

  label(out, "Rules") << leftIn(total, 6) << "(";
  for (int t = 1; t <= 5; ++t) {
    if (rules[t] == 0) continue;
    if (t != 1) out << ' ';
    out << t << ": " << rules[t];
    // A zero rules[0] means there is no second figure to show, so only the count read is printed.
    if (rules[0] == 0) continue;
    // The figure after the slash defaults to the count itself, which is what type 4 always shows.
    // With rules[0] = 10 and rules[1] = 5, type 1 prints "1: 5/15".
    int64_t after = rules[t];
    if (t == 1) {
      after = int64_t(rules[0]) + rules[1];
    } else if (t == 3) {
      // Bit 1 of transExt covers type 3 and bit 2 covers types 2 and 5; a covered type shows 0
      // after the slash. With transExt = 1, four rules of type 3 print "3: 4/0", while four of
      // type 2 print "2: 4/4".
      after = (transExt & 1) != 0 ? 0 : rules[3];
    } else if (t == 2 || t == 5) {
      after = (transExt & 2) != 0 ? 0 : rules[t];
    }
    out << '/' << after;
  }
  // Type 6 stands outside the loop because it has no second figure.
  if (rules[6] != 0) out << ' ' << 6 << ": " << rules[6];
  out << ")\n";

  label(out, "Bodies") << table.bodies << '\n';
  if (table.atomEqs != 0 || table.bodyEqs != 0 || table.otherEqs != 0) {
    label(out, "Equivalences") << leftIn(int64_t(table.atomEqs) + table.bodyEqs + table.otherEqs, 6)
                               << "(Atom=Atom: " << table.atomEqs << " Body=Body: " << table.bodyEqs
                               << " Other: " << table.otherEqs << ")\n";
  }
  label(out, "Tight");
  // Supported models are computed without an unfounded-set check, so tightness is not reported.
  // Otherwise no SCC means tight, and 2 SCCs with 7 nodes print "No" followed by both numbers.
  if (suppModels) {
    out << "N/A";
  } else if (table.sccs == 0) {
    out << "Yes";
  } else {
    out << leftIn("No", 6) << "(SCCs: " << table.sccs << " Nodes: " << table.ufsNodes << ")";
  }
  out << '\n';
}

void Application::printDimacsStats(std::ostream& out) {
  const Plenk::SolverStats& st = solver.stats();
  out << "c Models       : " << st.models << '\n';
  out << "c Time         : " << totalTimer.toString() << "s(Solve: " << solveTimer.toString()
      << "s)\n";
  if (stats) {
    out << "c Choices      : " << st.choices << '\n';
    out << "c Conflicts    : " << st.conflicts << '\n';
    out << "c Restarts     : " << st.restarts << '\n';
    out << "c Variables    : " << solver.numVars() << "(Eliminated: " << solver.numEliminated()
        << ")\n";
    out << "c Clauses      : " << st.constraints << '\n';
    out << "c   Binary     : " << st.binary << '\n';
    out << "c   Ternary    : " << st.ternary << '\n';
    out << "c Lemmas       : " << st.learnts << '\n';
    out << "c   Binary     : " << st.learntBinary << '\n';
    out << "c   Ternary    : " << st.learntTernary << '\n';
  }
  out.flush();
}
