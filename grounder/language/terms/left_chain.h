// Left chains: the shape of a row of left-associative operators.
//
// The parser builds a row such as 1+2+3+4 or a;b;c as a binary tree that
// leans left: ((1+2)+3)+4. The tree is as deep as the row is long, and rows
// of a hundred thousand pool alternatives or summands are ordinary input
// (generated fact lists), while real nesting (parentheses, arguments,
// prefix operators) stays within the parser's cap. So the classes of such
// operators (FunctionTerm, MultipleArgsTerm, RangeTerm) walk the left
// operands of nodes of their own class in a loop, the links of the chain,
// and recurse only into the right operands and into the chain's bottom,
// the first left operand of another class. Deleting a chain unlinks it
// node by node instead of letting each destructor delete the next.
//
// ChainLinks collects the links of one chain from the top down: the first
// few in place, longer chains on the heap.
#ifndef ZORVANE_GROUNDER_LANGUAGE_TERMS_LEFT_CHAIN_H
#define ZORVANE_GROUNDER_LANGUAGE_TERMS_LEFT_CHAIN_H

#include <cassert>
#include <cstddef>
#include <vector>

namespace NS_MALTOR {

template <class Node>
class ChainLinks {
 public:
  ChainLinks() = default;
  ChainLinks(const ChainLinks&) = delete;
  ChainLinks& operator=(const ChainLinks&) = delete;

  void push(Node* node) {
    if (size_ < IN_PLACE) {
      inPlace_[size_] = node;
    } else {
      spilled_.push_back(node);
    }
    ++size_;
  }
  size_t size() const { return size_; }
  // i = 0 is the top of the chain, size() - 1 the link above its bottom.
  Node* operator[](size_t i) const {
    assert(i < size_);
    return i < IN_PLACE ? inPlace_[i] : spilled_[i - IN_PLACE];
  }
  Node* last() const { return (*this)[size_ - 1]; }

 private:
  static constexpr size_t IN_PLACE = 8;
  Node* inPlace_[IN_PLACE];
  std::vector<Node*> spilled_;
  size_t size_ = 0;
};

}  // namespace NS_MALTOR

#endif
