/*
 * Orders ground values, converts them to integers and writes them as text. The text paths for
 * function symbols meet in appendValue, which reads names and arguments from the GlobalStorage by
 * index and adds to a string; the stream versions build that string first and write it in one go,
 * while plain numbers, strings and UNDEF go straight to the stream. Comparison and integer
 * conversion take the cases that the inline versions in the header leave over, and throw
 * MaltorException where a kind has no order or no number.
 */
#include "grounder/base/value.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "grounder/base/global_storage.h"
#include "grounder/base/maltor_exception.h"

namespace NS_MALTOR {

namespace {

// The two text forms differ only in UNDEF's text and in whether a function
// symbol without arguments keeps its parentheses.
enum class TextForm { PRINTED, SYMBOL_NAME };

void appendInt(int32_t n, std::string& out) {
  // The longest int32_t text, -2147483648, has 11 characters, so to_chars cannot run out of room
  // and its error code needs no test.
  char digits[16];
  std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, static_cast<size_t>(r.ptr - digits));
}

void appendLeaf(const GlobalStorage* storage, Value v, TextForm form, std::string& out) {
  switch (v.kind) {
    case Value::INT: appendInt(v.payload, out); break;
    case Value::STRING: out += storage->getString(v.payload); break;
    case Value::UNDEF: out += form == TextForm::PRINTED ? "undef" : "UNDEF"; break;
    case Value::FUNCSYMBOL: break;  // handled by the caller
  }
}

// Writes v, nested function symbols included, with an explicit stack so that
// deeply nested terms cannot exhaust the call stack.
void appendValue(const GlobalStorage* storage, Value v, TextForm form, std::string& out) {
  if (v.kind != Value::FUNCSYMBOL) {
    appendLeaf(storage, v, form, out);
    return;
  }
  struct Frame {
    const FuncSymbol* symbol;
    size_t next;  // index of the next argument to write
    bool parens;
  };
  // The frames of shallow terms stay in place; deeper ones go to the heap.
  constexpr size_t IN_PLACE = 8;
  Frame shallow[IN_PLACE];
  size_t depth = 0;
  std::vector<Frame> deep;
  // The frame at depth 8 is shallow[7], the one at depth 9 is the first in deep. open tests the
  // depth before raising it and close before lowering it, so all three agree on where a frame
  // lives.
  auto top = [&]() -> Frame& { return depth <= IN_PLACE ? shallow[depth - 1] : deep.back(); };
  auto open = [&](int32_t index) {
    const FuncSymbol* f = storage->getFuncSymbol(index);
    out += storage->getString(f->getName());
    // For f without arguments PRINTED gives f() and SYMBOL_NAME gives f; the frame keeps the
    // choice so that the closing parenthesis matches.
    bool parens = form == TextForm::PRINTED || !f->getValues().empty();
    if (parens) out += '(';
    Frame frame{f, 0, parens};
    if (depth < IN_PLACE) {
      shallow[depth] = frame;
    } else {
      deep.push_back(frame);
    }
    ++depth;
  };
  auto close = [&] {
    if (depth > IN_PLACE) deep.pop_back();
    --depth;
  };
  open(v.payload);
  while (depth > 0) {
    Frame& frame = top();
    ValueSpan args = frame.symbol->getValues();
    if (frame.next == args.size()) {
      if (frame.parens) out += ')';
      close();
      continue;
    }
    if (frame.next > 0) out += ',';
    // next moves on before open runs, because a push to deep may reallocate it and leave frame
    // dangling.
    Value arg = args[frame.next++];
    if (arg.kind == Value::FUNCSYMBOL) {
      open(arg.payload);  // may invalidate frame
    } else {
      appendLeaf(storage, arg, form, out);
    }
  }
}

}  // namespace

int Value::compareSlow(const GlobalStorage* storage, const Value& other) const {
  if (kind != other.kind) throw MaltorException("error: comparing different types");
  switch (kind) {
    case FUNCSYMBOL: throw MaltorException("error: comparing function symbols");
    case INT: return payload < other.payload ? -1 : (payload > other.payload ? 1 : 0);
    case STRING: {
      // Strings are interned, so equal indices mean equal texts and the table need not be read.
      if (payload == other.payload) return 0;
      const std::string& a = storage->getString(payload);
      const std::string& b = storage->getString(other.payload);
      size_t common = a.size() < b.size() ? a.size() : b.size();
      // Only the sign of the result counts. For ab against abc the two common bytes are equal, so
      // the lengths decide and the shorter text comes first with -1.
      int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
      if (c != 0) return c;
      return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    }
    case UNDEF: return 0;
  }
  return 0;
}

int Value::toIntSlow() const {
  switch (kind) {
    case INT: return payload;
    case STRING: throw MaltorException("error trying to convert string to int");
    case FUNCSYMBOL: throw MaltorException("error trying to convert functionsymbol to int");
    case UNDEF: return 0;
  }
  return 0;
}

void Value::print(const GlobalStorage* storage, std::ostream& out) const {
  switch (kind) {
    case INT: {
      // The decimal form of operator<<, without the stream's number
      // formatting on every atom argument.
      char digits[16];
      std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, payload);
      out.write(digits, r.ptr - digits);
      return;
    }
    case STRING: out << storage->getString(payload); return;
    case UNDEF: out << "undef"; return;
    case FUNCSYMBOL: break;
  }
  std::string text;
  appendValue(storage, *this, TextForm::PRINTED, text);
  out << text;
}

void Value::appendTo(const GlobalStorage* storage, std::string& out) const {
  appendValue(storage, *this, TextForm::PRINTED, out);
}

std::string Value::toString(const GlobalStorage* storage) const {
  std::string text;
  appendValue(storage, *this, TextForm::SYMBOL_NAME, text);
  return text;
}

FuncSymbol::FuncSymbol(int name, const ValueVector& args)
    : name_(name), size_(static_cast<uint32_t>(args.size())), args_(nullptr) {
  if (!args.empty()) {
    // args_ points into owned_; without arguments it stays null, and size_ 0 keeps it from being
    // read.
    owned_.reset(new Value[args.size()]);
    std::copy(args.begin(), args.end(), owned_.get());
    args_ = owned_.get();
  }
}

void FuncSymbol::print(const GlobalStorage* storage, std::ostream& out) const {
  std::string text = storage->getString(name_);
  text += '(';
  for (size_t i = 0; i < size_; ++i) {
    if (i > 0) text += ',';
    appendValue(storage, args_[i], TextForm::PRINTED, text);
  }
  text += ')';
  out << text;
}

}  // namespace NS_MALTOR
