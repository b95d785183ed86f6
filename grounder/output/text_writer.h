// LparseOutput: writes the ground program as plain rule text.
//
// One statement per line in the notation of the rule language: initialize
// writes the "#hide"/"#show" lines (each flushed), then every print writes
// its statement at once through the objects' printPlain forms
// (text_writer.cpp); finalize writes nothing. The writer numbers no atoms:
// it never calls addAtom, and the application sets `atoms` itself.
//
// A statement's text is collected in a buffer the writer reuses and goes to
// the target stream as one block when print returns (the part written
// before an exception too), so the stream sees the same characters in the
// same order as from printing object by object, at one stream call per
// statement.
#ifndef ZORVANE_GROUNDER_OUTPUT_TEXT_WRITER_H
#define ZORVANE_GROUNDER_OUTPUT_TEXT_WRITER_H

#include <ostream>
#include <streambuf>
#include <string>

#include "grounder/output/output.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

class LparseOutput : public Output {
 public:
  explicit LparseOutput(std::ostream* out);

  // The base initialize, then "#hide." when everything is hidden and one
  // line for each choice that differs from the default, in key order.
  void initialize(GlobalStorage* storage, const SignatureVector* predicates) override;
  void print(Object* statement) override;
  void finalize(bool last) override;

 private:
  // A stream buffer that appends to a string; never fails.
  class TextBuffer : public std::streambuf {
   public:
    std::string text;

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
  };

  void writeStatement();

  TextBuffer statementText_;
  std::ostream statementStream_;  // over statementText_
};

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR

#endif
