// An answer-set checker for ASPils text, sharing no code with zorvane: a
// reader of the format that tests the shape of every line, and a brute
// force that computes the answer sets of what it read from the meaning of
// its lines.
//
// The format, as the reader takes it. The first line is 1 3 1 form 0 0, the
// last 0 0 0, and before it may come the closing list 1d k+2 v 1e k f1..fk 0
// of the disjunctions and optimize statements. Every other line reads
// code count u values... 0, count being the number of fields between it and
// the closing 0 and u the line's own number; numbers are drawn from one
// counter, so together the lines define 1..max, each once. A value that
// refers to a line names its number, negated for "not" of it, and the line
// it names comes earlier.
//   4 3 u text 1 0 / 4 2 u text 0   atom, shown / hidden
//   8 n+1 u s1..sn 0                 conjunction of atoms and aggregates
//   5 3 u head body 0                rule; head an atom, an aggregate or a
//                                    disjunction, body a conjunction
//   6 2 u head 0                     fact
//   7 2 u body 0                     integrity: body a conjunction or one
//                                    literal (compute statements)
//   9 n+1 u a1..an 0                 disjunction
//   d 3 d s w 0                      weighted element s = w
//   e n+1 u s1..sn 0                 count of the literals
//   b n+3 u L U s1..sn 0             L <= count <= U
//   c 2n+3 u L U s1..sn w1..wn 0     L <= sum <= U
//   f n+1 u d1..dn 0                 sum of the elements, or (when the
//                                    closing list names it) an optimize
//                                    statement: the sum to minimize
//   10 / 11 n+1 u d1..dn 0           max / min of the elements
//   1b 3 v u L 0 / 19 3 v u U 0      lower / upper bound of an e, f, 10
//                                    or 11 line (inclusive); a bound that
//                                    has no line is not there
//
// The meaning of an aggregate is the one the smodels conversion gives it.
// A bound of a count or sum holds when the weights of the holding literals
// add up to at least L (at most U). A max holds its lower bound L when some
// holding element weighs at least L and its upper bound U when none weighs
// more than U; a min holds U when some holding element weighs at most U and
// L when none weighs less than L (so the max of nothing is below and the
// min of nothing above every bound). A body aggregate's first bound (the
// lower one of count, sum and max, the upper one of min) is a monotone
// weight constraint over its literals, with a literal of negative weight w
// read as its complement of weight -w; its other bound, and a negated
// aggregate as a whole, are read in the candidate answer set. A head
// aggregate chooses its positive literals when its body holds, and then the
// aggregate must hold.
//
// The brute force takes a candidate set M, computes the least model of the
// reduct by M (Gelfond-Lifschitz) and keeps M when the two agree and M
// satisfies every integrity constraint and every head aggregate. The reduct
// depends on M only through the atoms that a rule with a head reads under
// "not", the atoms that head aggregates choose and the parts of aggregates
// read as a whole in M; those are guessed, every choice once. Disjunctive
// programs are not solved (their answer sets need minimal models).
#ifndef ZORVANE_TESTS_SUPPORT_ASPILS_CHECK_H
#define ZORVANE_TESTS_SUPPORT_ASPILS_CHECK_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zorvane_test {

struct AspilsLit {
  bool aggregate;  // else an atom
  uint32_t index;  // into atoms or aggregates
  bool negated;
};

struct AspilsAggregate {
  enum Kind { COUNT, SUM, MAX, MIN };
  Kind kind = COUNT;
  std::vector<AspilsLit> lits;   // atoms only
  std::vector<int64_t> weights;  // 1 for a count
  bool hasLower = false, hasUpper = false;
  int64_t lower = 0, upper = 0;
};

struct AspilsRule {
  enum Head { NONE, ATOM, AGGREGATE, DISJUNCTION };
  Head head = NONE;
  std::vector<uint32_t> heads;  // the atom, the aggregate or the disjunction's atoms
  std::vector<AspilsLit> body;
};

struct AspilsProgram {
  int normalForm = 0;
  std::vector<std::string> names;  // by atom index
  std::vector<bool> shown;
  std::vector<AspilsAggregate> aggregates;
  std::vector<AspilsRule> rules;
  // The optimize statements in the order of the closing list: literal
  // (an atom) and weight.
  std::vector<std::vector<std::pair<AspilsLit, int64_t>>> optimize;
};

namespace aspils_detail {

// What a number names.
struct Def {
  enum Kind { ATOM, CONJUNCTION, RULE, DISJUNCTION, ELEMENT, AGGREGATE, BOUND, OTHER };
  Kind kind;
  uint32_t index;  // atoms, conjunctions, disjunctions, elements or aggregates
};

inline bool toInt(const std::string& s, int64_t* v) {
  if (s.empty() || s.size() > 19) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t j = i; j < s.size(); ++j) {
    if (s[j] < '0' || s[j] > '9') return false;
  }
  if (s.size() > i + 1 && s[i] == '0') return false;
  *v = std::stoll(s);
  return true;
}

// Splits at single blanks; an empty field (two blanks, a blank at either
// end) makes the line malformed.
inline bool fields(const std::string& line, std::vector<std::string>* out) {
  out->clear();
  size_t start = 0;
  for (;;) {
    const size_t blank = line.find(' ', start);
    out->push_back(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
    if (out->back().empty()) return false;
    if (blank == std::string::npos) return true;
    start = blank + 1;
  }
}

class Reader {
 public:
  explicit Reader(AspilsProgram* p) : p_(*p) {}

  std::string read(const std::string& text) {
    if (text.empty() || text.back() != '\n') return "the text does not end with a newline";
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool ended = false, closed = false;
    while (std::getline(in, line)) {
      ++lineNo;
      std::string error;
      if (ended) {
        error = "a line after 0 0 0";
      } else if (lineNo == 1) {
        error = header(line);
      } else if (line == "0 0 0") {
        ended = true;
      } else if (closed) {
        error = "a line after the closing list";
      } else if (line.rfind("1d ", 0) == 0) {
        error = closing(line);
        closed = true;
      } else {
        error = statement(line);
      }
      if (!error.empty()) return "line " + std::to_string(lineNo) + " (" + line + "): " + error;
    }
    if (!ended) return "no last line 0 0 0";
    return finish();
  }

 private:
  std::string header(const std::string& line) {
    if (line.size() != 11 || line.compare(0, 6, "1 3 1 ") != 0 || line.compare(7, 4, " 0 0") != 0 ||
        line[6] < '1' || line[6] > '7') {
      return "not a header 1 3 1 form 0 0";
    }
    p_.normalForm = line[6] - '0';
    return "";
  }

  // Enters the line's own number.
  std::string define(int64_t u, Def def) {
    if (u <= 0) return "number " + std::to_string(u) + " is not positive";
    if (!defs_.emplace(u, def).second) return "number " + std::to_string(u) + " written twice";
    return "";
  }

  // The definition a signed reference names, or null.
  const Def* ref(int64_t s) const {
    auto it = defs_.find(s < 0 ? -s : s);
    return it == defs_.end() ? nullptr : &it->second;
  }

  // A literal: an atom, or with aggregates allowed an aggregate line.
  std::string literal(int64_t s, bool aggregates, AspilsLit* lit) {
    const Def* d = ref(s);
    if (d == nullptr) return "refers to " + std::to_string(s) + ", not written before";
    if (d->kind == Def::ATOM) {
      *lit = {false, d->index, s < 0};
      return "";
    }
    if (aggregates && d->kind == Def::AGGREGATE) {
      *lit = {true, d->index, s < 0};
      used_[d->index] = true;
      return "";
    }
    return "refers to " + std::to_string(s) + ", which is no literal here";
  }

  std::string atomLine(const std::vector<std::string>& f) {
    // The text may hold blanks; the fields after it tell the kind.
    int64_t u;
    const bool shown = f[1] == "3";
    if ((!shown && f[1] != "2") || f.size() < (shown ? 6u : 5u) || !toInt(f[2], &u) || f.back() != "0" ||
        (shown && f[f.size() - 2] != "1")) {
      return "not an atom line";
    }
    std::string name = f[3];
    for (size_t i = 4; i + (shown ? 2 : 1) < f.size(); ++i) name += " " + f[i];
    const std::string error = define(u, {Def::ATOM, static_cast<uint32_t>(p_.names.size())});
    if (!error.empty()) return error;
    if (!names_.insert(name).second) return "atom " + name + " written twice";
    p_.names.push_back(name);
    p_.shown.push_back(shown);
    return "";
  }

  std::string statement(const std::string& line) {
    std::vector<std::string> f;
    if (!fields(line, &f) || f.size() < 3) return "malformed";
    const std::string& code = f[0];
    if (!allowed(code)) return "no such line in normal form " + std::to_string(p_.normalForm);
    if (code == "4") return atomLine(f);
    int64_t count;
    if (!toInt(f[1], &count) || count < 1 || static_cast<size_t>(count) + 3 != f.size() || f.back() != "0") {
      return "count or closing 0 wrong";
    }
    std::vector<int64_t> v;  // the values after the count, the own number first
    for (size_t i = 2; i + 1 < f.size(); ++i) {
      int64_t x;
      if (!toInt(f[i], &x)) return "not a number: " + f[i];
      v.push_back(x);
    }
    const int64_t u = v[0];
    const size_t n = v.size() - 1;  // values after the own number
    std::string error;
    if (code == "8") {
      std::vector<AspilsLit> lits(n);
      for (size_t i = 0; i < n && error.empty(); ++i) error = literal(v[i + 1], true, &lits[i]);
      if (error.empty()) error = define(u, {Def::CONJUNCTION, static_cast<uint32_t>(bodies_.size())});
      bodies_.push_back(lits);
    } else if (code == "5" || code == "6") {
      if (n != (code == "5" ? 2u : 1u)) return "wrong count";
      AspilsRule r;
      error = head(v[1], &r);
      if (error.empty() && code == "5") error = conjunction(v[2], &r.body);
      if (error.empty()) error = define(u, {Def::RULE, 0});
      p_.rules.push_back(r);
    } else if (code == "7") {
      if (n != 1) return "wrong count";
      AspilsRule r;
      const Def* d = ref(v[1]);
      if (d != nullptr && d->kind == Def::CONJUNCTION) {
        error = conjunction(v[1], &r.body);
      } else {
        r.body.resize(1);
        error = literal(v[1], true, &r.body[0]);
      }
      if (error.empty()) error = define(u, {Def::RULE, 0});
      p_.rules.push_back(r);
    } else if (code == "9") {
      std::vector<uint32_t> atoms;
      for (size_t i = 0; i < n && error.empty(); ++i) {
        AspilsLit l;
        error = literal(v[i + 1], false, &l);
        if (error.empty() && l.negated) error = "a negated atom in a disjunction";
        atoms.push_back(l.index);
      }
      if (error.empty()) error = define(u, {Def::DISJUNCTION, static_cast<uint32_t>(disjunctions_.size())});
      disjunctions_.push_back(atoms);
    } else if (code == "d") {
      if (n != 2) return "wrong count";
      AspilsLit l;
      error = literal(v[1], false, &l);
      if (error.empty()) error = define(u, {Def::ELEMENT, static_cast<uint32_t>(elements_.size())});
      elements_.push_back({l, v[2]});
    } else if (code == "e" || code == "b" || code == "c") {
      AspilsAggregate a;
      a.kind = code == "c" ? AspilsAggregate::SUM : AspilsAggregate::COUNT;
      size_t first = 1, lits = n;
      if (code != "e") {
        if (n < 2 || (code == "c" && n % 2 != 0)) return "wrong count";
        a.hasLower = a.hasUpper = true;
        a.lower = v[1];
        a.upper = v[2];
        first = 3;
        lits = code == "c" ? (n - 2) / 2 : n - 2;
      }
      for (size_t i = 0; i < lits && error.empty(); ++i) {
        AspilsLit l;
        error = literal(v[first + i], false, &l);
        a.lits.push_back(l);
        a.weights.push_back(code == "c" ? v[first + lits + i] : 1);
      }
      if (error.empty()) error = aggregate(u, a, code == "e");
    } else if (code == "f" || code == "10" || code == "11") {
      AspilsAggregate a;
      a.kind = code == "f"    ? AspilsAggregate::SUM
               : code == "10" ? AspilsAggregate::MAX
                              : AspilsAggregate::MIN;
      for (size_t i = 0; i < n && error.empty(); ++i) {
        const Def* d = ref(v[i + 1]);
        if (d == nullptr || d->kind != Def::ELEMENT || v[i + 1] < 0) {
          error = "refers to " + std::to_string(v[i + 1]) + ", which is no element line";
        } else {
          a.lits.push_back(elements_[d->index].first);
          a.weights.push_back(elements_[d->index].second);
        }
      }
      if (error.empty()) error = aggregate(u, a, true);
      if (error.empty() && code == "f") sums_[u] = static_cast<uint32_t>(p_.aggregates.size() - 1);
    } else if (code == "1b" || code == "19") {
      if (n != 2) return "wrong count";
      const Def* d = ref(v[1]);
      if (d == nullptr || d->kind != Def::AGGREGATE || v[1] < 0 || !boundable_[d->index]) {
        return "refers to " + std::to_string(v[1]) + ", which takes no bound line";
      }
      AspilsAggregate& a = p_.aggregates[d->index];
      bool& has = code == "1b" ? a.hasLower : a.hasUpper;
      if (has) return "a second bound of the same kind";
      if (code == "1b" && a.hasUpper) return "the lower bound after the upper one";
      has = true;
      (code == "1b" ? a.lower : a.upper) = v[2];
      used_[d->index] = true;
      error = define(u, {Def::BOUND, 0});
    }
    return error;
  }

  // The lines of each normal form: forms 1 and 2 have no aggregates and
  // no optimize statements, 1 and 3 no disjunctions; in forms 3 to 5 a
  // count or sum with a bound is a b or c line and one without an e or f
  // line, and there are no max and min; forms 6 and 7 write every
  // aggregate with bound lines.
  bool allowed(const std::string& code) const {
    const int nf = p_.normalForm;
    if (code == "4" || code == "5" || code == "6" || code == "7" || code == "8") return true;
    if (code == "9") return nf != 1 && nf != 3;
    if (code == "d" || code == "e" || code == "f") return nf >= 3;
    if (code == "b" || code == "c") return nf >= 3 && nf <= 5;
    if (code == "10" || code == "11" || code == "1b" || code == "19") return nf >= 6;
    return false;
  }

  std::string aggregate(int64_t u, const AspilsAggregate& a, bool boundable) {
    const std::string error = define(u, {Def::AGGREGATE, static_cast<uint32_t>(p_.aggregates.size())});
    p_.aggregates.push_back(a);
    boundable_.push_back(boundable);
    used_.push_back(false);
    return error;
  }

  std::string head(int64_t s, AspilsRule* r) {
    const Def* d = ref(s);
    if (d == nullptr) return "refers to " + std::to_string(s) + ", not written before";
    if (s < 0) return "a negated head";
    switch (d->kind) {
      case Def::ATOM:
        r->head = AspilsRule::ATOM;
        r->heads = {d->index};
        return "";
      case Def::AGGREGATE:
        r->head = AspilsRule::AGGREGATE;
        r->heads = {d->index};
        used_[d->index] = true;
        return "";
      case Def::DISJUNCTION:
        r->head = AspilsRule::DISJUNCTION;
        r->heads = disjunctions_[d->index];
        inRule_.insert(s);
        return "";
      default:
        return "refers to " + std::to_string(s) + ", which is no head";
    }
  }

  std::string conjunction(int64_t s, std::vector<AspilsLit>* body) {
    const Def* d = ref(s);
    if (d == nullptr || d->kind != Def::CONJUNCTION || s < 0) {
      return "refers to " + std::to_string(s) + ", which is no body";
    }
    *body = bodies_[d->index];
    return "";
  }

  std::string closing(const std::string& line) {
    std::vector<std::string> f;
    int64_t count, v, k;
    if (!fields(line, &f) || f.size() < 6 || !toInt(f[1], &count) || !toInt(f[2], &v) || f[3] != "1e" ||
        !toInt(f[4], &k) || k < 1 || static_cast<size_t>(k) + 6 != f.size() || count != k + 2 ||
        f.back() != "0") {
      return "not a closing list 1d k+2 v 1e k f1..fk 0";
    }
    std::string error = define(v, {Def::OTHER, 0});
    for (size_t i = 5; i + 1 < f.size() && error.empty(); ++i) {
      int64_t x;
      if (!toInt(f[i], &x)) return "not a number: " + f[i];
      const Def* d = ref(x);
      if (d != nullptr && d->kind == Def::DISJUNCTION && x > 0) {
        listed_.insert(x);
      } else if (x > 0 && sums_.count(x) != 0 && !used_[sums_[x]]) {
        // An optimize statement: its f line is no aggregate.
        std::vector<std::pair<AspilsLit, int64_t>> statement;
        const AspilsAggregate& a = p_.aggregates[sums_[x]];
        for (size_t j = 0; j < a.lits.size(); ++j) statement.push_back({a.lits[j], a.weights[j]});
        p_.optimize.push_back(statement);
        optimizeRefs_.insert(sums_[x]);
        sums_.erase(x);
      } else {
        error = "lists " + std::to_string(x) + ", which is no disjunction or optimize statement";
      }
    }
    return error;
  }

  std::string finish() {
    int64_t expect = 1;
    for (const auto& entry : defs_) {
      if (entry.first != expect) return "number " + std::to_string(expect) + " never written";
      ++expect;
    }
    if (listed_ != inRule_) return "the closing list and the disjunctive rules differ";
    // An f line that is an optimize statement leaves the aggregates: the
    // indexes of those after it move down.
    if (!optimizeRefs_.empty()) {
      std::vector<uint32_t> newIndex(p_.aggregates.size());
      std::vector<AspilsAggregate> kept;
      for (uint32_t i = 0; i < p_.aggregates.size(); ++i) {
        newIndex[i] = static_cast<uint32_t>(kept.size());
        if (optimizeRefs_.count(i) == 0) kept.push_back(p_.aggregates[i]);
      }
      p_.aggregates = kept;
      for (AspilsRule& r : p_.rules) {
        if (r.head == AspilsRule::AGGREGATE) r.heads[0] = newIndex[r.heads[0]];
        for (AspilsLit& l : r.body) {
          if (l.aggregate) l.index = newIndex[l.index];
        }
      }
    }
    return "";
  }

  AspilsProgram& p_;
  std::map<int64_t, Def> defs_;
  std::set<std::string> names_;
  std::vector<std::vector<AspilsLit>> bodies_;
  std::vector<std::vector<uint32_t>> disjunctions_;
  std::vector<std::pair<AspilsLit, int64_t>> elements_;
  std::vector<bool> boundable_;        // by aggregate: an e, f, 10 or 11 line
  std::vector<bool> used_;             // by aggregate: named by a rule, a body or a bound line
  std::map<int64_t, uint32_t> sums_;   // f lines not yet known as optimize statements
  std::set<uint32_t> optimizeRefs_;    // aggregate indexes that are optimize statements
  std::set<int64_t> listed_, inRule_;  // disjunctions in the closing list, in rule heads
};

// Truth of a literal's atom: read in the least model x, or under "not" in
// the candidate m.
inline bool atomHolds(const AspilsLit& l, const std::vector<char>& x, const std::vector<char>& m) {
  return l.negated ? m[l.index] == 0 : x[l.index] != 0;
}

// The bound that is monotone in the literals' atoms (lower for count, sum
// and max, upper for min), with positive atoms in x and "not" in m.
inline bool monotonePart(const AspilsAggregate& a, const std::vector<char>& x, const std::vector<char>& m) {
  switch (a.kind) {
    case AspilsAggregate::COUNT:
    case AspilsAggregate::SUM: {
      if (!a.hasLower) return true;
      // A negative weight w counts -w for the complement of its literal.
      int64_t sum = 0, raise = 0;
      for (size_t i = 0; i < a.lits.size(); ++i) {
        const int64_t w = a.weights[i];
        if (w >= 0) {
          if (atomHolds(a.lits[i], x, m)) sum += w;
        } else {
          raise -= w;
          AspilsLit complement = a.lits[i];
          complement.negated = !complement.negated;
          if (atomHolds(complement, x, m)) sum -= w;
        }
      }
      return sum >= a.lower + raise;
    }
    case AspilsAggregate::MAX:
    case AspilsAggregate::MIN: {
      const bool isMax = a.kind == AspilsAggregate::MAX;
      if (!(isMax ? a.hasLower : a.hasUpper)) return true;
      for (size_t i = 0; i < a.lits.size(); ++i) {
        const bool reaches = isMax ? a.weights[i] >= a.lower : a.weights[i] <= a.upper;
        if (reaches && atomHolds(a.lits[i], x, m)) return true;
      }
      return false;
    }
  }
  return false;
}

// The other bound, all in one set s.
inline bool otherPart(const AspilsAggregate& a, const std::vector<char>& s) {
  switch (a.kind) {
    case AspilsAggregate::COUNT:
    case AspilsAggregate::SUM: {
      if (!a.hasUpper) return true;
      int64_t sum = 0;
      for (size_t i = 0; i < a.lits.size(); ++i) {
        if (atomHolds(a.lits[i], s, s)) sum += a.weights[i];
      }
      return sum <= a.upper;
    }
    case AspilsAggregate::MAX:
    case AspilsAggregate::MIN: {
      const bool isMax = a.kind == AspilsAggregate::MAX;
      if (!(isMax ? a.hasUpper : a.hasLower)) return true;
      for (size_t i = 0; i < a.lits.size(); ++i) {
        const bool breaks = isMax ? a.weights[i] > a.upper : a.weights[i] < a.lower;
        if (breaks && atomHolds(a.lits[i], s, s)) return false;
      }
      return true;
    }
  }
  return false;
}

inline bool holdsIn(const AspilsAggregate& a, const std::vector<char>& s) {
  return monotonePart(a, s, s) && otherPart(a, s);
}

inline bool bodyHoldsIn(const AspilsProgram& p, const AspilsRule& r, const std::vector<char>& s) {
  for (const AspilsLit& l : r.body) {
    const bool v = l.aggregate ? holdsIn(p.aggregates[l.index], s) : s[l.index] != 0;
    if (v == l.negated) return false;
  }
  return true;
}

}  // namespace aspils_detail

// Reads ASPils text into p; "" or what is wrong, with the line.
inline std::string readAspils(const std::string& text, AspilsProgram* p) {
  *p = AspilsProgram();
  return aspils_detail::Reader(p).read(text);
}

// Every answer set by its shown atoms' texts, with the values of the
// optimize statements, the statement listed last first (as the solver
// prints them).
struct AspilsAnswers {
  std::vector<std::set<std::string>> answers;
  std::vector<std::vector<int64_t>> values;
};

// The answer sets of p; false (and why) for a disjunctive program or when
// more than maxGuessed atoms and aggregate parts must be guessed.
inline bool aspilsAnswerSets(const AspilsProgram& p, uint32_t maxGuessed, AspilsAnswers* out,
                             std::string* why) {
  *out = AspilsAnswers();
  const size_t numAtoms = p.names.size(), numAggs = p.aggregates.size();
  // What the reduct reads of the candidate.
  std::vector<char> guessAtom(numAtoms, 0), guessOther(numAggs, 0), guessWhole(numAggs, 0);
  for (const AspilsRule& r : p.rules) {
    if (r.head == AspilsRule::DISJUNCTION) {
      *why = "a disjunctive program";
      return false;
    }
    if (r.head == AspilsRule::NONE) continue;  // checked in the answer set itself
    if (r.head == AspilsRule::AGGREGATE) {
      for (const AspilsLit& l : p.aggregates[r.heads[0]].lits) {
        if (!l.negated) guessAtom[l.index] = 1;
      }
    }
    for (const AspilsLit& l : r.body) {
      if (!l.aggregate) {
        if (l.negated) guessAtom[l.index] = 1;
      } else if (l.negated) {
        guessWhole[l.index] = 1;
      } else {
        const AspilsAggregate& a = p.aggregates[l.index];
        const bool isMin = a.kind == AspilsAggregate::MIN;
        if (isMin ? a.hasLower : a.hasUpper) guessOther[l.index] = 1;
        if (!(isMin ? a.hasUpper : a.hasLower)) continue;
        for (size_t i = 0; i < a.lits.size(); ++i) {
          const bool complement = a.kind <= AspilsAggregate::SUM && a.weights[i] < 0;
          if (a.lits[i].negated != complement) guessAtom[a.lits[i].index] = 1;
        }
      }
    }
  }
  // Guessed items: atoms, then other parts, then whole aggregates.
  std::vector<uint32_t> atoms, others, wholes;
  for (uint32_t i = 0; i < numAtoms; ++i) {
    if (guessAtom[i]) atoms.push_back(i);
  }
  for (uint32_t i = 0; i < numAggs; ++i) {
    if (guessOther[i]) others.push_back(i);
    if (guessWhole[i]) wholes.push_back(i);
  }
  const size_t guessed = atoms.size() + others.size() + wholes.size();
  if (guessed > maxGuessed || guessed > 30) {
    *why = std::to_string(guessed) + " guessed atoms and aggregate parts";
    return false;
  }
  std::vector<char> m(numAtoms, 0), x(numAtoms, 0), other(numAggs, 0), whole(numAggs, 0);
  for (uint64_t bits = 0; bits < (uint64_t{1} << guessed); ++bits) {
    size_t bit = 0;
    for (uint32_t a : atoms) m[a] = (bits >> bit++) & 1u;
    for (uint32_t a : others) other[a] = (bits >> bit++) & 1u;
    for (uint32_t a : wholes) whole[a] = (bits >> bit++) & 1u;
    // The least model of the reduct.
    std::fill(x.begin(), x.end(), 0);
    for (bool changed = true; changed;) {
      changed = false;
      for (const AspilsRule& r : p.rules) {
        if (r.head == AspilsRule::NONE) continue;
        bool holds = true;
        for (const AspilsLit& l : r.body) {
          if (!l.aggregate) {
            holds = aspils_detail::atomHolds(l, x, m);
          } else if (l.negated) {
            holds = whole[l.index] == 0;
          } else {
            holds = (!guessOther[l.index] || other[l.index] != 0) &&
                    aspils_detail::monotonePart(p.aggregates[l.index], x, m);
          }
          if (!holds) break;
        }
        if (!holds) continue;
        if (r.head == AspilsRule::ATOM) {
          if (!x[r.heads[0]]) {
            x[r.heads[0]] = 1;
            changed = true;
          }
        } else {
          for (const AspilsLit& l : p.aggregates[r.heads[0]].lits) {
            if (!l.negated && m[l.index] && !x[l.index]) {
              x[l.index] = 1;
              changed = true;
            }
          }
        }
      }
    }
    // The guess must be what it reads.
    bool stable = true;
    for (uint32_t a : atoms) stable = stable && x[a] == m[a];
    for (uint32_t a : others)
      stable = stable && (other[a] != 0) == aspils_detail::otherPart(p.aggregates[a], x);
    for (uint32_t a : wholes)
      stable = stable && (whole[a] != 0) == aspils_detail::holdsIn(p.aggregates[a], x);
    for (size_t i = 0; i < p.rules.size() && stable; ++i) {
      const AspilsRule& r = p.rules[i];
      if (r.head == AspilsRule::NONE) stable = !aspils_detail::bodyHoldsIn(p, r, x);
      if (r.head == AspilsRule::AGGREGATE)
        stable = !aspils_detail::bodyHoldsIn(p, r, x) || aspils_detail::holdsIn(p.aggregates[r.heads[0]], x);
    }
    if (!stable) continue;
    std::set<std::string> shown;
    for (uint32_t a = 0; a < numAtoms; ++a) {
      if (x[a] && p.shown[a]) shown.insert(p.names[a]);
    }
    out->answers.push_back(shown);
    std::vector<int64_t> values;
    for (auto st = p.optimize.rbegin(); st != p.optimize.rend(); ++st) {
      int64_t v = 0;
      for (const auto& e : *st) {
        if ((x[e.first.index] != 0) != e.first.negated) v += e.second;
      }
      values.push_back(v);
    }
    out->values.push_back(values);
  }
  return true;
}

// Whether the writer refuses, in normal form nf, the program read in form
// 7 (where every aggregate shows its bounds as they are).
inline bool aspilsRefuses(const AspilsProgram& p7, int nf) {
  for (const AspilsRule& r : p7.rules) {
    if (r.head == AspilsRule::DISJUNCTION && (nf == 1 || nf == 3)) return true;
  }
  if (!p7.optimize.empty() && nf <= 2) return true;
  for (const AspilsAggregate& a : p7.aggregates) {
    const bool negativeWeight =
        std::any_of(a.weights.begin(), a.weights.end(), [](int64_t w) { return w < 0; });
    const bool boundTroubles = a.hasUpper || (a.hasLower && a.lower < 0);
    switch (a.kind) {
      case AspilsAggregate::COUNT:
        if (nf <= 2 || ((nf == 3 || nf == 4) && boundTroubles)) return true;
        break;
      case AspilsAggregate::SUM:
        if (nf <= 2 || ((nf == 3 || nf == 4) && (boundTroubles || negativeWeight)) ||
            (nf == 6 && negativeWeight)) {
          return true;
        }
        break;
      default:
        if (nf <= 5 || (nf == 6 && negativeWeight)) return true;
        break;
    }
  }
  return false;
}

}  // namespace zorvane_test

#endif
