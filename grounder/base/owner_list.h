// The owning list of the grounder's objects: a vector of owners. Whatever
// leaves it by release() or by moving an element out is the receiver's;
// whatever stays is deleted with the list, on every way out.
#ifndef ZORVANE_GROUNDER_BASE_OWNER_LIST_H
#define ZORVANE_GROUNDER_BASE_OWNER_LIST_H

#include <memory>
#include <vector>

namespace NS_MALTOR {

template <class T>
using OwnerList = std::vector<std::unique_ptr<T>>;

// The list with its elements moved to the end of into, in order; list is
// left empty.
template <class T>
void appendAll(OwnerList<T>& into, OwnerList<T>&& list) {
  into.reserve(into.size() + list.size());
  for (std::unique_ptr<T>& item : list) into.push_back(std::move(item));
  list.clear();
}

// A new list of clones of every element (T::clone() gives an owner), in
// order. A copy that fails part-way frees what it had made.
template <class T>
OwnerList<T> cloneList(const OwnerList<T>& list) {
  OwnerList<T> copy;
  copy.reserve(list.size());
  for (const std::unique_ptr<T>& item : list) copy.push_back(std::unique_ptr<T>(item->clone()));
  return copy;
}

}  // namespace NS_MALTOR

#endif
