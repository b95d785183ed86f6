// The one owning list of the grounder's object trees: a vector of owners.
// Whatever leaves it by release() or by moving an element out is the
// receiver's; whatever stays is deleted with the list, on every way out.
#ifndef ZORVANE_GROUNDER_BASE_OWNER_LIST_H
#define ZORVANE_GROUNDER_BASE_OWNER_LIST_H

#include <memory>
#include <vector>

namespace NS_MALTOR {

template <class T>
using OwnerList = std::vector<std::unique_ptr<T>>;

// A list of clones (T::clone() gives an owner) of every element, in order.
template <class T>
OwnerList<T> cloneAll(const OwnerList<T>& list) {
  OwnerList<T> copy;
  copy.reserve(list.size());
  for (const std::unique_ptr<T>& item : list) copy.push_back(item->clone());
  return copy;
}

// The list with its elements moved to the end of into, in order; list is
// left empty.
template <class T>
void appendAll(OwnerList<T>& into, OwnerList<T>&& list) {
  into.reserve(into.size() + list.size());
  for (std::unique_ptr<T>& item : list) into.push_back(std::move(item));
  list.clear();
}

}  // namespace NS_MALTOR

#endif
