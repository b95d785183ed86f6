// Random small rule-language programs of every statement form, for tests
// that hold the roads of the system against each other: domain facts
// written as intervals, pools or single facts (with a #const bound at
// times), normal rules with negation and classical negation, arithmetic
// arguments, comparisons and assignments, integrity constraints, choice
// heads with and without bounds and with conditional elements, weight and
// min/max heads, conditional body literals, count, sum, min and max body
// aggregates with bounds, negation, negative weights and assigned
// variables, pools and intervals in heads, compute statements, minimize and
// maximize statements over sets and weighted lists, #show/#hide choices,
// #domain declarations and incremental sections.
//
// Every program ranges over the domain d = {1, 2}: the unary predicates p,
// q, r and the hidden h, the atoms a, b, c, s/1 over function terms and a
// quoted string, v/1 for the values of assigned aggregates, and st/1 and
// u/1 over the steps of incremental programs. Every rule variable is bound
// by d, an interval or an assignment, and every local variable of an
// element by a d condition (conditions name only d, which is solved), so
// each program is safe and its ground program small. Arithmetic keeps the
// arguments in the domain.
#ifndef ZORVANE_TESTS_SUPPORT_RANDOM_RULE_PROGRAM_H
#define ZORVANE_TESTS_SUPPORT_RANDOM_RULE_PROGRAM_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zorvane_test {

struct RuleProgramShape {
  // Random statements after the domain facts and the first choice.
  uint32_t minStatements = 2, maxStatements = 6;
  // Whether min and max aggregates may occur (the plain ground-text reader
  // does not read them back).
  bool minMax = true;
  uint32_t optimizePercent = 35;
  uint32_t maxOptimizeStatements = 2;
  uint32_t computePercent = 15;
  uint32_t classicalPercent = 25;
  uint32_t domainDeclarationPercent = 10;
  // Programs in incremental sections: the statements in #base, then
  // #cumulative and #volatile rules over the step t, ground for one or two
  // steps. Such programs have no optimize or compute statements.
  uint32_t incrementalPercent = 0;
  // Body literals that are aggregates over and above the generator's own
  // mix (0 keeps the mix, and the programs drawn, as they are).
  uint32_t extraAggregatePercent = 0;
};

struct RuleProgramText {
  std::string text;
  bool minMax = false;    // has a min or max aggregate
  bool optimize = false;  // has a minimize or maximize statement
  int steps = -1;         // incremental: the fixed number of steps to ground
};

class RuleProgramGenerator {
 public:
  RuleProgramGenerator(std::mt19937& rng, const RuleProgramShape& shape) : rng_(rng), shape_(shape) {}

  RuleProgramText next() {
    out_ = RuleProgramText();
    usesConst_ = percent(30);
    classical_ = percent(shape_.classicalPercent);
    std::string& t = out_.text;
    const bool incremental = percent(shape_.incrementalPercent);
    if (incremental) {
      out_.steps = static_cast<int>(pick(1, 2));
      t += "#base.\n";
    }
    if (usesConst_) t += "#const k = 2.\n";
    switch (pick(0, 3)) {
      case 0: t += "d(1..2).\n"; break;
      case 1: t += "d(1;2).\n"; break;
      case 2: t += "d(1). d(2).\n"; break;
      default: t += usesConst_ ? "d(1..k).\n" : "d(2;1..1).\n"; break;
    }
    if (percent(shape_.domainDeclarationPercent)) t += "#domain d(X).\n";
    t += firstChoice();
    if (percent(40)) t += firstChoice();
    for (uint32_t n = pick(shape_.minStatements, shape_.maxStatements); n != 0; --n) t += statement();
    if (incremental) {
      t += "#cumulative t.\n";
      for (uint32_t n = pick(1, 3); n != 0; --n) t += cumulativeRule();
      if (percent(70)) t += "#volatile t.\n" + volatileRule();
    } else if (percent(shape_.computePercent)) {
      t += compute();
    }
    if (!incremental && percent(shape_.optimizePercent)) {
      out_.optimize = true;
      for (uint32_t n = pick(1, shape_.maxOptimizeStatements); n != 0; --n) t += optimize();
    }
    t += visibility();
    return out_;
  }

 private:
  // The variables a rule has bound so far.
  using Vars = std::vector<std::string>;

  int64_t draw(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng_); }
  uint32_t pick(int64_t lo, int64_t hi) { return static_cast<uint32_t>(draw(lo, hi)); }
  bool percent(uint32_t p) { return p != 0 && pick(0, 99) < p; }
  template <size_t N>
  const char* oneOf(const char* const (&names)[N]) {
    return names[pick(0, N - 1)];
  }

  std::string two() { return usesConst_ && percent(40) ? "k" : "2"; }

  // A term with a value in the domain, over the bound variables.
  std::string domainTerm(const Vars& vars) {
    if (vars.empty() || percent(30)) return percent(50) ? "1" : two();
    const std::string x = vars[pick(0, vars.size() - 1)];
    switch (pick(0, 11)) {
      case 0: return "3-" + x;
      case 1: return "abs(" + x + "-3)";
      case 2: return x + " mod 2+1";
      case 3: return x + "*2-" + x;
      case 4: return x + " ^ 3";
      case 5: return "(" + x + "+1)/2";
      case 6: return x + " & 3";
      case 7: return "-(-" + x + ")";
      case 8: return x + " ? 0";
      default: return x;
    }
  }

  std::string unaryName() { return oneOf({"p", "q", "r", "h"}); }

  // An atom over the bound variables, classically negated at times; in a
  // body at times a d atom (never in a head: d must stay a domain).
  std::string atom(const Vars& vars, bool body = false) {
    const std::string minus = classical_ && percent(15) ? "-" : "";
    if (percent(30)) return minus + oneOf({"a", "b", "c"});
    if (body && minus.empty() && percent(8)) return "d(" + domainTerm(vars) + ")";
    if (percent(6)) {
      // Function terms and quoted strings as arguments.
      switch (pick(0, 2)) {
        case 0: return "s(f(" + domainTerm(vars) + "))";
        case 1: return "s(\"x\")";
        default: return "s(g(" + domainTerm(vars) + ",a))";
      }
    }
    return minus + unaryName() + "(" + domainTerm(vars) + ")";
  }

  std::string negation() { return percent(35) ? "not " : ""; }

  // A comparison of bound terms.
  std::string comparison(const Vars& vars) {
    const std::string x = vars[pick(0, vars.size() - 1)];
    const std::string y = vars.size() > 1 && percent(60) ? vars[pick(0, vars.size() - 1)] : domainTerm({});
    return x + oneOf({" < ", " <= ", " > ", " >= ", " == ", " != "}) + (percent(30) ? y + "+1" : y);
  }

  // One element of an aggregate or an optimize statement: an atom over the
  // rule's variables or over a local variable Z bound by d(Z), with a
  // weight when weighted.
  std::string element(const Vars& vars, bool weighted, bool negativeWeights, bool head) {
    std::string e = head && percent(85) ? "" : negation();
    Vars local = vars;
    const bool conditional = percent(50);
    if (conditional) local.push_back("Z");
    std::string a = atom(conditional && percent(80) ? Vars{"Z"} : local, !head);
    e += a;
    if (conditional) {
      e += " : d(Z)";
      if (percent(25)) e += percent(50) ? " : d(3-Z)" : " : not d(Z+1)";
      if (percent(15)) e += " : " + comparison(local);
    }
    if (weighted && percent(80)) {
      if (conditional && percent(30)) {
        e += " = Z";
      } else {
        e += " = " + std::to_string(draw(negativeWeights ? -2 : 0, 3));
      }
    }
    return e;
  }

  std::string elements(const Vars& vars, bool weighted, bool negativeWeights, bool head, uint32_t most,
                       uint32_t least = 0) {
    std::string list;
    for (uint32_t n = pick(head ? 1 : least, most); n != 0; --n) {
      list += (list.empty() ? "" : ", ") + element(vars, weighted, negativeWeights, head);
    }
    return list;
  }

  std::string bound(const Vars& vars) {
    if (!vars.empty() && percent(20)) return vars[pick(0, vars.size() - 1)];
    if (usesConst_ && percent(20)) return "k";
    return std::to_string(draw(percent(10) ? -2 : 0, 3));
  }

  // An aggregate with its function, elements and bounds; min and max only
  // when the shape allows them.
  std::string aggregate(const Vars& vars, bool head) {
    const uint32_t kinds = shape_.minMax ? 4 : 2;
    const uint32_t kind = pick(0, kinds - 1);
    std::string body;
    switch (kind) {
      case 0:
        body = std::string(percent(50) ? "count " : "") + "{" + elements(vars, false, false, head, 3) + "}";
        break;
      case 1:
        body = std::string(percent(50) ? "sum " : "") + "[" + elements(vars, true, true, head, 3) + "]";
        break;
      default:
        out_.minMax = true;
        body = std::string(kind == 2 ? "min" : "max") + " [" + elements(vars, true, true, head, 3) + "]";
        break;
    }
    const std::string lower = percent(55) ? bound(vars) + " " : "";
    const std::string upper = percent(45) ? " " + bound(vars) : "";
    return lower + body + upper;
  }

  // A body literal over the bound variables; a variable it binds (an
  // assignment) joins them.
  std::string bodyLiteral(Vars& vars, bool allowAggregates) {
    if (allowAggregates && percent(shape_.extraAggregatePercent)) {
      return (percent(25) ? "not " : "") + aggregate(vars, false);
    }
    const uint32_t kind = pick(0, allowAggregates ? 9 : 5);
    if (kind <= 2) return negation() + atom(vars, true);
    if (kind == 3 && !vars.empty()) return comparison(vars);
    if (kind == 4 && !vars.empty() && vars.size() < 2) {
      const std::string y = "Y";
      const std::string lit = y + " = " + domainTerm(vars);
      vars.push_back(y);
      return lit;
    }
    if (kind == 5) {
      // A conditional literal over a local variable.
      std::string lit = negation() + unaryName() + "(Z) : d(Z)";
      if (percent(30)) lit += percent(50) ? " : d(Z * 1)" : " : not d(Z-1)";
      if (!vars.empty() && percent(20)) lit += " : Z != " + vars[0];
      return lit;
    }
    if (kind >= 6) return (percent(25) ? "not " : "") + aggregate(vars, false);
    return negation() + atom(vars);
  }

  // The binder of the rule variable X: the domain or an interval. (A
  // derived predicate binds only once its domain is complete, which a
  // recursive rule prevents.)
  std::string binder() { return percent(75) ? "d(X)" : "X = 1..2"; }

  // A body of one to three literals; vars holds the rule's variables.
  std::string body(Vars& vars, bool allowAggregates) {
    std::string b;
    if (percent(55)) {
      vars.push_back("X");
      b = binder();
    }
    for (uint32_t n = pick(b.empty() ? 1 : 0, 2); n != 0; --n) {
      b += (b.empty() ? "" : ", ") + bodyLiteral(vars, allowAggregates);
    }
    return b;
  }

  std::string rule(const std::string& head, const std::string& b) {
    return b.empty() ? head + ".\n" : head + " :- " + b + ".\n";
  }

  // Freedom for the answer sets: choices and even loops.
  std::string firstChoice() {
    switch (pick(0, 4)) {
      case 0: return "{ p(Z) : d(Z) }.\n";
      case 1: return "{ a, q(1), q(2) }.\n";
      case 2: return "p(X) :- d(X), not h(X).\nh(X) :- d(X), not p(X).\n";
      case 3: return "1 { q(Z) : d(Z) } 1 :- not a.\n{ a }.\n";
      default: return "{ p(1), r(X) : d(X) } 2.\n";
    }
  }

  std::string statement() {
    Vars vars;
    const uint32_t kind = pick(0, 13);
    if (kind <= 3) {
      // A normal rule.
      const std::string b = body(vars, true);
      return rule(atom(vars), b);
    }
    if (kind == 4) {
      // An integrity constraint; a positive atom keeps it from cutting
      // every answer set.
      std::string b = body(vars, true);
      return rule("", b + ", " + atom(vars));
    }
    if (kind <= 6) {
      // A choice head, bounded at times, with conditional elements.
      const std::string b = percent(50) ? body(vars, false) : "";
      std::string head = "{" + elements(vars, false, false, true, 3) + "}";
      if (percent(40)) head = (percent(70) ? std::string("1") : bound(vars)) + " " + head;
      if (percent(30)) head += " " + (percent(50) ? two() : bound(vars));
      return rule(head, b);
    }
    if (kind == 7) {
      // A weight head or (with min and max) an extremum head.
      const std::string b = percent(50) ? body(vars, false) : "";
      std::string head;
      if (shape_.minMax && percent(30)) {
        out_.minMax = true;
        head = std::string(percent(50) ? "max" : "min") + " [" + elements(vars, true, true, true, 3) + "]";
      } else {
        head = "[" + elements(vars, true, true, true, 3) + "]";
      }
      head = (percent(70) ? bound(vars) + " " : "") + head + (percent(40) ? " " + bound(vars) : "");
      return rule(head, b);
    }
    if (kind == 8) {
      // An assigned aggregate: v takes its values. Its variable is bound by
      // its elements, so it has at least one.
      vars.push_back("X");
      std::string b = percent(50) ? "d(X), " : "";
      if (b.empty()) vars.clear();
      // At times N is bound before: the aggregate is then a test of N.
      if (percent(20)) b += "N = 0..3, ";
      const uint32_t kinds = shape_.minMax ? 4 : 2;
      const uint32_t agg = pick(0, kinds - 1);
      if (agg >= 2) out_.minMax = true;
      const char* const open[] = {"count {", "sum [", "min [", "max ["};
      const char* const close[] = {"}", "]", "]", "]"};
      b += std::string("N = ") + open[agg] + elements(vars, agg != 0, agg != 0, false, 3, 1) + close[agg];
      return rule("v(N)", b);
    }
    if (kind == 9) {
      // A pool or an interval in the head.
      const std::string b = percent(60) ? body(vars, false) : "";
      const std::string x = vars.empty() ? "1" : vars[0];
      const std::string pred = std::string(oneOf({"p", "q", "r"}));
      switch (pick(0, 2)) {
        case 0: return rule(pred + "(" + x + ";3-" + x + ")", b);
        case 1: return rule(pred + "(1.." + two() + ")", b);
        default: return rule(pred + "(1;" + x + ")", b);
      }
    }
    if (kind == 10) {
      // A fact.
      return rule(atom({}), "");
    }
    // A normal rule whose body is a conditional literal or an aggregate.
    const std::string b = body(vars, true);
    return rule(atom(vars), b);
  }

  // A rule of the #cumulative section over the step t and the one before.
  std::string cumulativeRule() {
    Vars vars;
    switch (pick(0, 3)) {
      case 0: {
        const std::string b = body(vars, true);
        return rule("st(t)", b + ", not st(t-1)");
      }
      case 1: return "{ u(t) } :- st(t).\n";
      case 2: return "u(t) :- 1 { p(Z) : d(Z) }, not u(t-1).\n";
      default: {
        vars.push_back("X");
        return rule(std::string(oneOf({"st", "u"})) + "(t)", "d(X), u(t-1), " + bodyLiteral(vars, true));
      }
    }
  }

  // An integrity constraint of the #volatile section: only the last step.
  std::string volatileRule() {
    Vars vars;
    return percent(50) ? ":- not st(t), not u(t).\n" : rule("", "u(t), " + negation() + atom(vars, true));
  }

  std::string compute() {
    const std::string models = percent(30) ? std::to_string(pick(0, 2)) + " " : "";
    return "compute " + models + "{ " + elements({}, false, false, false, 2) + " }.\n";
  }

  std::string optimize() {
    const bool set = percent(40);
    const std::string kind = percent(60) ? "minimize " : "maximize ";
    const std::string list = elements({}, !set, percent(20), false, 3);
    return kind + (set ? "{ " + list + " }" : "[ " + list + " ]") + ".\n";
  }

  std::string visibility() {
    switch (pick(0, 5)) {
      case 0: return "#hide h/1.\n";
      case 1: return "#hide. #show p/1, a, q(X).\n";
      case 2: return "#hide d/1, h(X).\n";
      case 3: return classical_ ? "#hide -p/1.\n" : "#hide r/1.\n";
      default: return "#hide d/1.\n";
    }
  }

  std::mt19937& rng_;
  RuleProgramShape shape_;
  RuleProgramText out_;
  bool usesConst_ = false;
  bool classical_ = false;
};

inline RuleProgramText randomRuleProgram(std::mt19937& rng, const RuleProgramShape& shape) {
  return RuleProgramGenerator(rng, shape).next();
}

}  // namespace zorvane_test

#endif
