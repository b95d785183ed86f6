// LparseOutput: writes the ground program as plain rule text.
//
// One statement per line in the notation of the rule language: initialize
// writes the "#hide"/"#show" lines (each flushed), then every print writes
// its statement at once through the objects' printPlain forms
// (text_writer.cpp); finalize writes nothing. The writer numbers no atoms:
// it never calls addAtom, and the application sets `atoms` itself.
#ifndef ZORVANE_GROUNDER_OUTPUT_TEXT_WRITER_H
#define ZORVANE_GROUNDER_OUTPUT_TEXT_WRITER_H

#include <iosfwd>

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
};

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR

#endif
