/*
 * Builds, copies and renders constraint-expression trees. Rendering recurses through the operator
 * nodes into one shared string, and each leaf hands its value to appendValueText, which uses the
 * node's Grounder to look up names. That Grounder is not owned and must outlive the tree's use for
 * text.
 */
#include "grounder/language/terms/cterm.h"

#include <vector>

#include "grounder/engine/grounder.h"

namespace NS_MALTOR {

CTerm::CTerm(Grounder* grounder, const Value& value) : grounder_(grounder), value_(value) {}

CTerm::CTerm(Grounder* grounder, int op, const CTerm& left, const CTerm& right)
    : grounder_(grounder),
      op_(op),
      left_(std::make_unique<CTerm>(left)),
      right_(std::make_unique<CTerm>(right)) {}

CTerm::CTerm(Grounder* grounder, int op, const CTerm& operand)
    : grounder_(grounder), op_(op), left_(std::make_unique<CTerm>(operand)) {}

CTerm::CTerm(const CTerm& other)
    : grounder_(other.grounder_),
      op_(other.op_),
      value_(other.value_),
      left_(other.left_ ? std::make_unique<CTerm>(*other.left_) : nullptr),
      right_(other.right_ ? std::make_unique<CTerm>(*other.right_) : nullptr) {}

CTerm& CTerm::operator=(const CTerm& other) {
  if (this != &other) {
    // The copy is complete before this tree changes, so a failed allocation leaves the tree as it
    // was.
    CTerm copy(other);  // other may lie inside this tree
    *this = std::move(copy);
  }
  return *this;
}

CTerm::~CTerm() = default;

std::string CTerm::toString() const {
  std::string text;
  appendText(text);
  return text;
}

// Since no parentheses are written, different trees can give the same text: (1+2)*3 and 1+(2*3)
// both render as 1+2*3.
void CTerm::appendText(std::string& out) const {
  if (isLeaf()) {
    appendValueText(grounder_, value_, out);
    return;
  }
  switch (op_) {
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE: {
      static const char* const texts[] = {"+", "-", "*", "/"};
      left_->appendText(out);
      // Indexed by the operator code, so the texts must stay in the order of PLUS to DIVIDE, 0 to
      // 3.
      out += texts[op_];
      if (right_) right_->appendText(out);
      return;
    }
    case ABS:
      out += "abs(";
      left_->appendText(out);
      out += ')';
      return;
    default: return;
  }
}

void CTerm::appendValueText(const Grounder* grounder, const Value& value, std::string& out) {
  // Nested function symbols are walked with an explicit stack, so that a
  // deeply nested value cannot exhaust the call stack.
  struct Frame {
    const FuncSymbol* symbol;
    size_t next;  // the next argument to write
  };
  std::vector<Frame> stack;
  // Writes one value without recursing: a function symbol with arguments only opens its
  // parenthesis and pushes a frame for the loop below. For f(1,g(a)) the loop writes 1, a comma
  // and "g(", then finishes g's frame before it returns to f's and closes it.
  auto appendOne = [&](const Value& v) {
    switch (v.kind) {
      case Value::INT: out += std::to_string(v.payload); break;
      case Value::STRING: out += grounder->getString(v.payload); break;
      case Value::UNDEF: break;
      case Value::FUNCSYMBOL: {
        const FuncSymbol* f = grounder->getFuncSymbol(v.payload);
        out += grounder->getString(f->getName());
        if (!f->getValues().empty()) {
          out += '(';
          stack.push_back(Frame{f, 0});
        }
        break;
      }
    }
  };
  appendOne(value);
  while (!stack.empty()) {
    Frame& top = stack.back();
    ValueSpan args = top.symbol->getValues();
    if (top.next == args.size()) {
      out += ')';
      stack.pop_back();
      continue;
    }
    if (top.next > 0) out += ',';
    // next is advanced before the call runs, so the frame is already up to date if a push moves
    // the stack's storage.
    appendOne(args[top.next++]);  // may push, invalidating top
  }
}

}  // namespace NS_MALTOR
