// Building and simplifying one rule.
//
// Simplification settles in one pass what a rule can never do or always
// does: a bound that is reached by every or by no assignment, repeated body
// literals (dropped, or merged into a weight), a literal together with its
// complement, and heads that could only be derived when they already hold
// (those stay under supported-model semantics, where they support
// themselves).
// Sums of weights are taken in 64 bits, so large weights cannot overflow;
// merged weights saturate at the int32 limits.
#include <algorithm>
#include <cassert>

#include "logic_program/program_builder.h"

namespace Plenk {

namespace {

bool hasWeights(RuleType t) { return t == weightRule || t == minimizeRule; }
bool isAggregate(RuleType t) { return t == constraintRule || t == weightRule; }

void growMarks(PodVector<uint8_t>& marks, uint32_t atom) {
  if (atom >= marks.size()) marks.resize(atom + 1, 0);
}

// The kept entry with literal x among the first n entries of body.
WeightLiteral& keptEntry(WeightLitVec& body, uint32_t n, Literal x) {
  for (uint32_t j = 0; j != n; ++j) {
    if (body[j].lit == x) return body[j];
  }
  assert(false && "a marked literal is among the kept entries");
  return body[0];
}

}  // namespace

BuilderRule& BuilderRule::clear() {
  heads.clear();
  body.clear();
  bound = 0;
  type = noRule;
  return *this;
}

BuilderRule& BuilderRule::addHead(uint32_t atom) {
  assert(atom <= maxAtomId);
  heads.push_back(atom);
  return *this;
}

BuilderRule& BuilderRule::addToBody(uint32_t atom, bool positive, int32_t weight) {
  body.push_back(WeightLiteral{atomLiteral(atom, positive), hasWeights(type) ? weight : 1});
  return *this;
}

int32_t BuilderRule::getWeight(uint32_t atom, bool positive) const {
  if (!hasWeights(type)) return 1;
  const Literal x = atomLiteral(atom, positive);
  for (const WeightLiteral& wl : body) {
    if (wl.lit == x) return wl.weight;
  }
  assert(false && "getWeight is asked only for body literals");
  return 1;
}

RuleSummary BuilderRule::simplify(PodVector<uint8_t>& marks, bool suppModels) {
  RuleSummary summary{0, 0, 0, 0};
  if (type == weightRule) {
    // A literal of weight 0 counts for nothing; kept, it would become
    // mandatory once the total equals the bound and the rule turns basic.
    uint32_t n = 0;
    for (const WeightLiteral& wl : body) {
      if (wl.weight != 0) body[n++] = wl;
    }
    body.shrink(n);
  }
  int64_t total = 0;
  if (hasWeights(type)) {
    for (const WeightLiteral& wl : body) total += wl.weight;
  } else {
    total = body.size();
  }
  if (!isAggregate(type)) bound = static_cast<int32_t>(body.size());
  uint32_t value = 0;
  if (bound < 1) {
    body.clear();
    if (isAggregate(type)) type = basicRule;
    value = value_true;
  }
  if (type != minimizeRule && total < bound) {
    type = noRule;
    body.clear();
    summary.total = saturateToInt32(total);
    summary.value = value_false;
    return summary;
  }
  if (total == bound && isAggregate(type)) {
    // Every literal of positive weight is needed; those of weight 0 are not.
    if (type == weightRule) {
      const WeightLiteral* end = std::remove_if(
          body.begin(), body.end(), [](const WeightLiteral& wl) { return wl.weight == 0; });
      body.shrink(static_cast<uint32_t>(end - body.begin()));
    }
    type = basicRule;
    total = body.size();
  }

  // Body pass: the first occurrence of each literal is kept, in order.
  uint32_t kept = 0;
  uint32_t positives = 0;
  for (uint32_t i = 0, n = body.size(); i != n; ++i) {
    const WeightLiteral wl = body[i];
    const uint32_t a = varOf(wl.lit);
    const uint8_t sign = signMark(wl.lit);
    const uint8_t other = sign ^ (positiveMark | negativeMark);
    growMarks(marks, a);
    if ((marks[a] & sign) != 0) {
      if (type == constraintRule) type = weightRule;
      if (hasWeights(type)) {
        WeightLiteral& first = keptEntry(body, kept, wl.lit);
        first.weight = saturateToInt32(int64_t{first.weight} + wl.weight);
      }
    } else {
      marks[a] |= sign;
      if (sign == positiveMark) ++positives;
      summary.hash += literalHash(wl.lit);
      body[kept++] = wl;
    }
    if ((marks[a] & other) != 0) {
      if (type == basicRule || type == choiceRule) {
        type = noRule;
        break;
      }
      if (type == weightRule) {
        const int32_t w = keptEntry(body, kept, wl.lit ^ 2u).weight;
        if (total - std::min(w, wl.weight) < bound) {
          type = noRule;
          break;
        }
      }
    }
  }
  body.shrink(kept);
  if (!isAggregate(type)) {
    // Repeats are gone: the head pass counts distinct literals.
    bound = static_cast<int32_t>(kept);
    total = kept;
  }
  summary.total = saturateToInt32(total);
  summary.positives = positives;
  summary.value = value;
  if (type == noRule) return summary;

  // Head pass.
  uint32_t keptHeads = 0;
  for (uint32_t i = 0, n = heads.size(); i != n; ++i) {
    const uint32_t h = heads[i];
    growMarks(marks, h);
    const uint8_t m = marks[h];
    if ((m & headMark) != 0) continue;
    // A head needed in its own body could only be derived when already
    // true: no support for a stable model, but support all the same for a
    // supported one. A choice head in its own negative body can never be
    // true with that body under either semantics.
    if (type == choiceRule) {
      const uint8_t defeating = suppModels ? negativeMark : (positiveMark | negativeMark);
      if ((m & defeating) != 0) continue;
    } else if (!suppModels && (m & positiveMark) != 0 && bound > total - getWeight(h, true)) {
      continue;
    }
    marks[h] |= headMark;
    // h :- not h, B acts as the constraint :- B.
    if (type != choiceRule && (m & negativeMark) != 0 && bound > total - getWeight(h, false)) {
      summary.value = value_false;
    }
    heads[keptHeads++] = h;
  }
  heads.shrink(keptHeads);
  if (keptHeads == 0 && type != minimizeRule) type = noRule;
  return summary;
}

}  // namespace Plenk
