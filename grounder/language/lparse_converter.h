// LparseConverter: reads already ground plain rule text straight into an
// Output, with no grounding.
//
// Input: "#show"/"#hide" lines, then ground statements (rules with atom,
// disjunctive or aggregate heads, facts, integrity constraints, compute,
// minimize and maximize statements). Every input stream is read, in list
// order, as one token sequence (a statement may begin in one stream and end
// in the next; line numbers restart with every stream). A hand-written
// parser, reading one token ahead, builds each statement as an Object tree,
// prints it at once and deletes it, so statements are written in input
// order while the text is read.
//
// Order of effects: the Output is initialized exactly once, behind the
// last directive (at the first token that is neither "#show" nor "#hide",
// or at the end of input), with an empty signature table; finalize(true)
// always ends a parse that was not stopped by an exception. Predicates are
// numbered by first use: createPred appends each new (name, arity) to the
// signature table and registers it with the Output, which takes its
// visibility from the directives. No Domains are made.
//
// Numbers are taken modulo 2^32. Function terms are read without recursion,
// so every term the grounder can build and a writer can write, of any
// depth, reads back.
//
// Syntax errors: the rejected token is reported (unless another error was
// reported fewer than three consumed tokens before), dropped, and the next
// token is tried at the same point of the grammar. An input that ends
// inside a statement or directive is reported a second time; the
// unfinished statement is dropped. Later statements are still printed;
// parse answers false.
//
// min and max aggregates are read with braces and with square brackets,
// so the text writer's output reads back; times aggregates and delta
// markers are syntax errors.
#ifndef ZORVANE_GROUNDER_LANGUAGE_LPARSE_CONVERTER_H
#define ZORVANE_GROUNDER_LANGUAGE_LPARSE_CONVERTER_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "grounder/base/global_storage.h"
#include "grounder/base/hash_table.h"
#include "grounder/language/maltor_parser.h"
#include "grounder/language/plain_lparse_lexer.h"

namespace NS_MALTOR {

class LparseConverter : public MaltorParser, public GlobalStorage {
 public:
  // The streams stay the caller's; the list is copied.
  explicit LparseConverter(const std::vector<std::istream*>& streams);
  explicit LparseConverter(std::istream* stream);
  ~LparseConverter() override;

  MaltorLexer* getLexer() override { return lexer_.get(); }
  // Reads every stream into output (not owned). false after a syntax
  // error. The lexer's MaltorException and the Output's exceptions pass
  // through, and the Output is then not finalized.
  bool parse(NS_OUTPUT::Output* output) override;

  // The predicate index of (name string index, arity); a new one is
  // appended to the signature table and registered with the Output.
  int createPred(int name, int arity);
  NS_OUTPUT::Output* getOutput() const { return output_; }

 private:
  struct SignatureTraits {
    static uint32_t hash(const Signature& s) {
      return static_cast<uint32_t>(s.first) + static_cast<uint32_t>(s.second);
    }
    static bool equal(const Signature& stored, const Signature& s) { return stored == s; }
  };

  std::unique_ptr<PlainLparseLexer> lexer_;
  NS_OUTPUT::Output* output_ = nullptr;  // not owned
  std::vector<std::istream*> streams_;   // the streams are not owned
  ChainedHashTable<Signature, int32_t, SignatureTraits> predicateIndex_;
};

}  // namespace NS_MALTOR

#endif
