// NestingLevel: the depth guard of the recursive-descent rule-language
// parser.
// A parser keeps one depth counter; each level of term nesting it enters
// holds a NestingLevel on it, so deep input is refused before the stack
// runs out.
#ifndef ZORVANE_GROUNDER_LANGUAGE_NESTING_LEVEL_H
#define ZORVANE_GROUNDER_LANGUAGE_NESTING_LEVEL_H

namespace NS_MALTOR {

// Thrown when terms nest deeper than the parser allows.
struct NestingTooDeep {};

// Counts one level of nesting while it lives; throws NestingTooDeep
// instead of going beyond MAX levels.
template <int MAX>
class NestingLevel {
 public:
  explicit NestingLevel(int& depth) : depth_(depth) {
    if (depth_ >= MAX) throw NestingTooDeep();
    ++depth_;
  }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;
  ~NestingLevel() { --depth_; }

 private:
  int& depth_;
};

}  // namespace NS_MALTOR

#endif
