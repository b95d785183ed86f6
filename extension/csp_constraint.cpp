#include "extension/csp_constraint.h"

#include <cassert>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// Frees a whole tree without recursion: right rotations at the current root
// until it has no left child, then the root is freed and its right child
// becomes the root. Each freed node has no children left, so its destructor
// does nothing further.
void destroyTree(CSPConstraint* n) {
  while (n != nullptr) {
    if (n->left != nullptr) {
      CSPConstraint* l = n->left;
      n->left = l->right;
      l->right = n;
      n = l;
    } else {
      CSPConstraint* r = n->right;
      n->right = nullptr;
      delete n;
      n = r;
    }
  }
}

void copyScalars(CSPConstraint& to, const CSPConstraint& from) {
  to.type = from.type;
  to.value = from.value;
  to.size = from.size;
  to.isFTerm = from.isFTerm;
  to.shown = from.shown;
  to.hidden = from.hidden;
}

// Deep copies of src's children, into l and r (null where src has none).
// If an allocation fails, the copies made so far are freed.
void copyChildren(const CSPConstraint& src, CSPConstraint*& l, CSPConstraint*& r) {
  struct Pending {
    const CSPConstraint* from;
    CSPConstraint** to;  // the slot that receives the copy of `from`
  };
  CSPConstraint* newLeft = nullptr;
  CSPConstraint* newRight = nullptr;
  std::vector<Pending> pending;
  try {
    if (src.right != nullptr) pending.push_back({src.right, &newRight});
    if (src.left != nullptr) pending.push_back({src.left, &newLeft});
    while (!pending.empty()) {
      Pending p = pending.back();
      pending.pop_back();
      CSPConstraint* n = new CSPConstraint;
      copyScalars(*n, *p.from);
      *p.to = n;
      if (p.from->right != nullptr) pending.push_back({p.from->right, &n->right});
      if (p.from->left != nullptr) pending.push_back({p.from->left, &n->left});
    }
  } catch (...) {
    destroyTree(newLeft);
    destroyTree(newRight);
    throw;
  }
  l = newLeft;
  r = newRight;
}

// Installs l and r as n's children; former children that are not among them
// are freed.
void replaceChildren(CSPConstraint& n, CSPConstraint* l, CSPConstraint* r) {
  assert(l != &n && r != &n);
  assert(l == nullptr || l != r);
  CSPConstraint* oldLeft = n.left;
  CSPConstraint* oldRight = n.right;
  n.left = l;
  n.right = r;
  if (oldLeft != l && oldLeft != r) destroyTree(oldLeft);
  if (oldRight != l && oldRight != r) destroyTree(oldRight);
}

int sizeOf(const CSPConstraint* n) { return n != nullptr ? n->size : 0; }

bool isIntegerLeaf(const CSPConstraint* n) {
  return n != nullptr && n->type == CSPConstraint::INTEGER;
}

// Sum of two sizes, saturating instead of overflowing.
int32_t addSizes(int32_t a, int32_t b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

const char* const operatorTexts[] = {"abs", "+", "-", "*", "/"};
const char* const relationTexts[] = {"=", "!=", "<=", "<", ">=", ">"};

}  // namespace

CSPConstraint::CSPConstraint(const CSPConstraint& other) {
  copyChildren(other, left, right);
  copyScalars(*this, other);
}

CSPConstraint::CSPConstraint(CSPConstraint&& other) noexcept
    : left(other.left), right(other.right) {
  copyScalars(*this, other);
  other.left = other.right = nullptr;
  copyScalars(other, CSPConstraint());
}

CSPConstraint CSPConstraint::operator=(const CSPConstraint& other) {
  if (this != &other) {
    // Copy before freeing: other may lie inside this node's tree.
    CSPConstraint* l = nullptr;
    CSPConstraint* r = nullptr;
    copyChildren(other, l, r);
    copyScalars(*this, other);
    CSPConstraint* oldLeft = left;
    CSPConstraint* oldRight = right;
    left = l;
    right = r;
    destroyTree(oldLeft);
    destroyTree(oldRight);
  }
  return *this;
}

CSPConstraint::~CSPConstraint() {
  destroyTree(left);
  destroyTree(right);
  left = right = nullptr;
}

void CSPConstraint::setSymbol(int symbolId) {
  type = SYMBOL;
  value = symbolId;
  size = 1;
}

void CSPConstraint::setInteger(int n) {
  type = INTEGER;
  value = n;
  size = 1;
}

void CSPConstraint::setOperator(int op, CSPConstraint* l, CSPConstraint* r) {
  type = OPERATOR;
  value = op;
  replaceChildren(*this, l, r);
  switch (op) {
    case PLUS:
    case MINUS:
      size = addSizes(sizeOf(l), sizeOf(r));
      break;
    case ABS:
      size = 1;
      break;
    case TIMES:
    case DIVIDE:
      // A constant factor does not change the number of summands.
      if (isIntegerLeaf(l)) {
        size = sizeOf(r);
      } else if (isIntegerLeaf(r)) {
        size = sizeOf(l);
      } else {
        size = 1;
      }
      break;
    default:
      break;
  }
}

void CSPConstraint::setRelation(int relation, CSPConstraint* l, CSPConstraint* r) {
  type = RELATION;
  value = relation;
  replaceChildren(*this, l, r);
  size = addSizes(sizeOf(l), sizeOf(r));
}

int CSPConstraint::getOperator(CSPConstraint*& l, CSPConstraint*& r) const {
  l = left;
  r = right;
  return value;
}

int CSPConstraint::getRelation(CSPConstraint*& l, CSPConstraint*& r) const {
  l = left;
  r = right;
  return value;
}

std::vector<int> CSPConstraint::collectSymbols() const {
  std::vector<int> ids;
  std::vector<const CSPConstraint*> pending{this};
  while (!pending.empty()) {
    const CSPConstraint* n = pending.back();
    pending.pop_back();
    if (n->type == SYMBOL) ids.push_back(n->value);
    if (n->right != nullptr) pending.push_back(n->right);
    if (n->left != nullptr) pending.push_back(n->left);
  }
  return ids;
}

const char* CSPConstraint::operatorText(int op) {
  if (op < 0 || op >= static_cast<int>(std::size(operatorTexts))) return "";
  return operatorTexts[op];
}

const char* CSPConstraint::relationText(int relation) {
  if (relation < 0 || relation >= static_cast<int>(std::size(relationTexts))) return "";
  return relationTexts[relation];
}
