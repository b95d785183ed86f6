// Owning handles for the term and literal lists of the rule classes.
//
// A TermVector holds its terms by owners. A LiteralVector owns the objects
// it points to; its handle deletes the list together with its contents, so
// a list under construction (a clone, a list handed to a constructor) is
// freed on every way out. Cloning is exception-safe: a copy that fails
// part-way deletes what it had made.
#ifndef ZORVANE_GROUNDER_ENGINE_OWNED_LISTS_H
#define ZORVANE_GROUNDER_ENGINE_OWNED_LISTS_H

#include <cassert>
#include <memory>
#include <type_traits>

#include "grounder/engine/interfaces.h"

namespace NS_MALTOR {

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
inline TermVector cloneList(const TermVector& list) {
  TermVector copy;
  copy.reserve(list.size());
  for (const std::unique_ptr<Term>& term : list) copy.push_back(term->clone());
  return copy;
}
inline OwnedLiteralList cloneList(const LiteralVector& list) {
  return owned_lists_detail::cloneItems<OwnedLiteralList>(list);
}

}  // namespace NS_MALTOR

#endif
