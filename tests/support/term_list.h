// A term list built from new terms, which it takes over.
#ifndef ZORVANE_TESTS_SUPPORT_TERM_LIST_H
#define ZORVANE_TESTS_SUPPORT_TERM_LIST_H

#include <memory>
#include <vector>

#include "grounder/engine/interfaces.h"

inline NS_MALTOR::TermVector termList(const std::vector<NS_MALTOR::Term*>& terms) {
  NS_MALTOR::TermVector list;
  list.reserve(terms.size());
  for (NS_MALTOR::Term* term : terms) list.emplace_back(term);
  return list;
}

#endif
