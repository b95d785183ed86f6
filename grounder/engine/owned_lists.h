// Owning handles for the term and literal lists of the rule classes.
//
// A TermVector or LiteralVector owns the objects it points to; these
// handles delete the list together with its contents, so a list under
// construction (a clone, a list handed to a constructor) is freed on every
// way out. Cloning is exception-safe: a copy that fails part-way deletes
// what it had made.
#ifndef ZORVANE_GROUNDER_ENGINE_OWNED_LISTS_H
#define ZORVANE_GROUNDER_ENGINE_OWNED_LISTS_H

#include <cassert>
#include <memory>
#include <type_traits>

#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

struct TermListDeleter {
  void operator()(TermVector* list) const {
    for (Term* term : *list) delete term;
    delete list;
  }
};
using OwnedTermList = std::unique_ptr<TermVector, TermListDeleter>;

// A term list held in place (no list object of its own) that owns its
// terms.
class TermListValue {
 public:
  TermListValue() = default;
  TermListValue(const TermListValue&) = delete;
  TermListValue& operator=(const TermListValue&) = delete;
  ~TermListValue() {
    for (Term* term : terms_) delete term;
  }
  // Takes the contents of list over and deletes the list object.
  void adopt(OwnedTermList list) { adopt(std::move(*list)); }
  // Takes the terms over, leaving terms empty.
  void adopt(TermVector&& terms) {
    assert(terms_.empty());
    terms_.swap(terms);
  }
  TermVector& terms() { return terms_; }
  const TermVector& terms() const { return terms_; }

 private:
  TermVector terms_;
};

struct LiteralListDeleter {
  void operator()(LiteralVector* list) const {
    for (Literal* literal : *list) delete literal;
    delete list;
  }
};
using OwnedLiteralList = std::unique_ptr<LiteralVector, LiteralListDeleter>;

namespace owned_lists_detail {
template <class Owned, class List>
Owned cloneItems(const List& list) {
  Owned copy(new List());
  copy->reserve(list.size());
  for (const auto* item : list) {
    std::unique_ptr<std::remove_const_t<std::remove_pointer_t<decltype(item)>>> clone(item->clone());
    copy->push_back(clone.get());
    clone.release();
  }
  return copy;
}
}  // namespace owned_lists_detail

// New lists of clones of every object, in order.
inline OwnedTermList cloneList(const TermVector& list) {
  return owned_lists_detail::cloneItems<OwnedTermList>(list);
}
inline OwnedLiteralList cloneList(const LiteralVector& list) {
  return owned_lists_detail::cloneItems<OwnedLiteralList>(list);
}

}  // namespace NS_MALTOR

#endif
