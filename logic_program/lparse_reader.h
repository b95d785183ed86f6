// LparseReader: ground logic programs in the numeric Lparse (smodels)
// format, read into a ProgramBuilder.
//
// The format has four sections: rule lines ended by 0, symbol-table lines
// (id and name) ended by 0, the compute statement ("B+" and "B-" lists,
// each ended by 0) and the number of models. Every problem raises ReadError
// with the current line. Choice, cardinality and weight rules may be held
// back (transExt) and rewritten into basic rules after the whole input is
// read, so that their auxiliary atoms get ids above every atom of the file.
#ifndef ZORVANE_LOGIC_PROGRAM_LPARSE_READER_H
#define ZORVANE_LOGIC_PROGRAM_LPARSE_READER_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "logic_program/program_builder.h"
#include "logic_program/rule_stats.h"

namespace Plenk {

class StreamSource;

class LparseReader {
 public:
  LparseReader();
  ~LparseReader();
  LparseReader(const LparseReader&) = delete;
  LparseReader& operator=(const LparseReader&) = delete;

  // Reads one whole program into b, which the caller has started; true.
  // Problems raise ReadError; what was handed to b stays there.
  bool read(std::istream& in, ProgramBuilder& b);
  void clear();

  RuleStats stats;
  // Bit 0 holds back choice rules, bit 1 constraint and weight rules.
  int transExt = 3;

 private:
  void readRules();
  void readRule(int type);
  uint32_t readAtom();
  void readBody(uint32_t n, uint32_t neg, bool weights);
  void readSymbolTable();
  void readComputeStatement();
  void readModels();
  void endParse();
  [[noreturn]] void fail(const char* message) const;

  std::vector<std::unique_ptr<BuilderRule>> pending_;
  BuilderRule rule_;
  StreamSource* source_ = nullptr;  // valid only during read
  ProgramBuilder* builder_ = nullptr;
};

}  // namespace Plenk

#endif
