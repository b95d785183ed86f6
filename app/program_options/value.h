// Typed option values.
//
// A ValueBase is what the parsers and the store see of an option's value: a
// text goes in through parse, a default through applyDefault, and the flags
// tell how the option is given. Value<T> keeps the value in a storage that is
// either a field of the application (bound at construction) or allocated by
// the value object on first use and owned by it. Value objects are made with
// new and handed to the option adder, which takes ownership; from then on
// options and the value store share them.
#ifndef ZORVANE_APP_PROGRAM_OPTIONS_VALUE_H
#define ZORVANE_APP_PROGRAM_OPTIONS_VALUE_H

#include <memory>
#include <string>
#include <typeinfo>

#include "app/program_options/errors.h"
#include "app/program_options/value_parsers.h"

namespace ProgramOptions {

class ValueBase {
 public:
  virtual ~ValueBase() = 0;
  // A text was successfully parsed into the value.
  virtual bool hasParsedValue() const = 0;
  // A flag: the option takes no argument.
  virtual bool isImplicit() const = 0;
  // The option may occur several times, each text parsed into this value.
  virtual bool isComposing() const = 0;
  // The current value came from the default.
  virtual bool isDefaulted() const = 0;
  // Assigns the default, if there is one; returns whether there was.
  virtual bool applyDefault() = 0;
  // Parses the text into the value; returns the parser's answer.
  virtual bool parse(const std::string& text) = 0;
};

inline ValueBase::~ValueBase() {}

template <class T>
class Value;

// The only way to make an implicit value: a bool flag.
inline Value<bool>* flagValue(bool* storage = nullptr);

template <class T>
class Value : public ValueBase {
 public:
  // A custom parser gets the allocated storage and the default (or null).
  using Parser = bool (*)(const std::string& text, T& storage, const T* defaultValue);

  // Binds the value to storage; with null the value allocates its own.
  explicit Value(T* storage = nullptr) : storage_(storage) {}
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  Value* defaultValue(const T& value) {
    default_.reset(new T(value));
    return this;
  }
  Value* parser(Parser p) {
    parser_ = p;
    return this;
  }
  Value* composing() {
    composing_ = true;
    return this;
  }

  // Null until bound, parsed or defaulted.
  T* storage() const { return storage_; }
  bool ownsStorage() const { return ownedStorage_ != nullptr; }

  bool hasParsedValue() const override { return parsed_; }
  bool isImplicit() const override { return implicit_; }
  bool isComposing() const override { return composing_; }
  bool isDefaulted() const override { return defaulted_; }

  bool applyDefault() override {
    if (!default_) return false;
    if (storage_) {
      *storage_ = *default_;
    } else {
      allocateStorage(*default_);
    }
    defaulted_ = true;
    return true;
  }

  bool parse(const std::string& text) override {
    if (!storage_) allocateStorage(T());
    const bool ok = parser_ ? parser_(text, *storage_, default_.get()) : parseDefault(text, *storage_);
    if (ok) {
      defaulted_ = false;
      parsed_ = true;
    }
    return ok;
  }

 private:
  friend Value<bool>* flagValue(bool* storage);

  void allocateStorage(const T& initial) {
    ownedStorage_.reset(new T(initial));
    storage_ = ownedStorage_.get();
  }

  // Either the bound field or ownedStorage_.
  T* storage_;
  std::unique_ptr<T> ownedStorage_;
  std::unique_ptr<T> default_;
  Parser parser_ = nullptr;
  bool implicit_ = false;
  bool defaulted_ = false;
  bool composing_ = false;
  bool parsed_ = false;
};

// A new value object, owned by the caller until handed to the adder.
template <class T>
Value<T>* value(T* storage = nullptr) {
  return new Value<T>(storage);
}

inline Value<bool>* flagValue(bool* storage) {
  Value<bool>* flag = new Value<bool>(storage);
  flag->implicit_ = true;
  return flag;
}

// The value's storage. Raises BadValue when the object is null or of another
// type ("value is not an " and the type's run-time name), or has no storage
// yet ("no value").
template <class T>
T* valueCast(ValueBase* value) {
  Value<T>* typed = dynamic_cast<Value<T>*>(value);
  if (!typed) throw BadValue(std::string("value is not an ") + typeid(T).name());
  if (!typed->storage()) throw BadValue("no value");
  return typed->storage();
}

template <class T>
T* valueCast(const std::shared_ptr<ValueBase>& value) {
  return valueCast<T>(value.get());
}

}  // namespace ProgramOptions

#endif  // ZORVANE_APP_PROGRAM_OPTIONS_VALUE_H
