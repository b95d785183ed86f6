/*
 * Reads a numeric ground program section by section and passes it to the builder: rules first,
 * then atom names, compute literals and the model count. Each rule is assembled in the one scratch
 * object rule_, then either added at once or parked in pending_, as transExt decides. endParse
 * rewrites the parked rules last, when the input's atoms are known to the builder. The section
 * readers share source_, which points to a local of read(), and they rely on being called in file
 * order.
 */
#include "logic_program/lparse_reader.h"

#include <cstring>
#include <istream>

#include "logic_program/read_error.h"
#include "logic_program/stream_source.h"

namespace Plenk {

LparseReader::LparseReader() = default;

LparseReader::~LparseReader() { clear(); }

// transExt is a setting of the caller and survives, although read() starts with this call.
void LparseReader::clear() {
  rule_.clear();
  pending_.clear();
  stats = RuleStats();
  builder_ = nullptr;
}

void LparseReader::fail(const char* message) const { throw ReadError(source_->line(), message); }

bool LparseReader::read(std::istream& in, ProgramBuilder& b) {
  clear();
  builder_ = &b;
  // Thrown directly because fail() asks source_ for the line, and source_ is not set yet.
  if (in.fail()) throw ReadError(0, "Could not read from stream!");
  StreamSource source(in);
  source_ = &source;
  try {
    readRules();
    readSymbolTable();
    readComputeStatement();
    readModels();
    endParse();
  } catch (...) {
    // The source dies with this call, so the pointer must not outlive it on either way out.
    source_ = nullptr;
    throw;
  }
  source_ = nullptr;
  return true;
}

void LparseReader::readRules() {
  StreamSource& in = *source_;
  for (;;) {
    in.skipAllWhite();
    int type;
    if (!in.parseInt(type)) fail("Rule type expected!");
    if (type == 0) break;
    readRule(type);
  }
  if (!in.matchEol()) fail("Symbol table expected!");
  in.skipAllWhite();
}

void LparseReader::readRule(int type) {
  StreamSource& in = *source_;
  if (type < 1 || type > 6 || type == 4) fail("Unsupported rule type!");
  // Counting comes after the type check, which keeps the index within 1 to 6.
  ++stats.rules[type];
  rule_.clear();
  rule_.type = static_cast<RuleType>(type);
  int bound = 0;
  if (type == basicRule || type == constraintRule) {
    rule_.addHead(readAtom());
  } else if (type == weightRule) {
    rule_.addHead(readAtom());
    if (!in.parseInt(bound) || bound < 0) fail("Weightrule: Positive weight expected!");
  } else if (type == choiceRule) {
    int k;
    if (!in.parseInt(k) || k <= 0) fail("Choicerule: To few heads");
    for (int i = 0; i != k; ++i) rule_.addHead(readAtom());
  } else {
    int zero;
    if (!in.parseInt(zero) || zero != 0) fail("Minimize rule: 0 expected!");
  }
  int n, neg;
  // Both counts precede the atoms, but the bound's place differs: a weight rule has it before
  // them, a constraint rule after. For a constraint rule, "2 1 1 3 4" after the head means n = 2,
  // neg = 1, bound = 1 and the body not 3, 4.
  if (!in.parseInt(n) || n < 0) fail("Number of body literals expected!");
  if (!in.parseInt(neg) || neg < 0 || neg > n) fail("Illegal negative body size!");
  if (type == constraintRule) {
    if (!in.parseInt(bound) || bound < 0) fail("Constraint rule: Positive bound expected!");
  }
  rule_.bound = bound;
  readBody(static_cast<uint32_t>(n), static_cast<uint32_t>(neg),
           type == weightRule || type == minimizeRule);
}

uint32_t LparseReader::readAtom() {
  int id;
  if (!source_->parseInt(id) || id == -1) fail("Atom id expected!");
  // The sign is tested first, so a negative id never reaches the unsigned comparison.
  if (id < 1 || static_cast<uint32_t>(id) > maxAtomId) fail("Atom out of bounds");
  return static_cast<uint32_t>(id);
}

void LparseReader::readBody(uint32_t n, uint32_t neg, bool weights) {
  StreamSource& in = *source_;
  // The body grows with the data read; n itself reserves nothing.
  for (uint32_t i = 0; i != n; ++i) rule_.addToBody(readAtom(), i >= neg, 1);
  if (weights && n > 0) {
    int64_t sum = 0;
    for (uint32_t i = 0; i != n; ++i) {
      int w;
      if (!in.parseInt(w) || w < 0) fail("Weight Rule: bad or missing weight!");
      sum += w;
      // Checked after every addition, so the 64-bit sum cannot overflow and the total of an
      // accepted body fits an int32_t. Weights 2147483647 and 1 are refused at the second one.
      if (sum > INT32_MAX) fail("Weight Rule: bad or missing weight!");
      rule_.body[i].weight = w;
    }
  }
  const int type = rule_.type;
  if (((transExt & 2) != 0 && (type == constraintRule || type == weightRule)) ||
      ((transExt & 1) != 0 && type == choiceRule)) {
    // The rule's atoms exist from now on: the auxiliary atoms of the
    // transformation, made after the whole input, must not take their ids.
    builder_->resolveRuleAtoms(rule_);
    pending_.push_back(std::unique_ptr<BuilderRule>(new BuilderRule()));
    // Swapping moves the body without copying it and leaves rule_ with the fresh, empty rule.
    std::swap(*pending_.back(), rule_);
  } else {
    builder_->addRule(rule_);
  }
  rule_.clear();
  // The rule has already been handed over or parked when surplus input on its line is noticed.
  if (!in.matchEol()) fail("Too many atoms!");
}

void LparseReader::readSymbolTable() {
  StreamSource& in = *source_;
  char name[1024];
  for (;;) {
    int id;
    if (!in.parseInt(id)) fail("Symbol Table: Atom id expected!");
    if (id == 0) break;
    if (id < 0 || static_cast<uint32_t>(id) > maxAtomId) fail("Symbol Table: Atom id out of bounds!");
    in.skipWhite();
    if (!in.readLine(name, sizeof(name))) fail("Symbol Table: Atom name too long or end of file!");
    builder_->setAtomName(static_cast<uint32_t>(id), name);
    in.skipAllWhite();
  }
  if (!in.matchEol()) fail("Compute Statement expected!");
  in.skipAllWhite();
}

void LparseReader::readComputeStatement() {
  StreamSource& in = *source_;
  const char* const heading[2] = {"B+", "B-"};
  const char* const expected[2] = {"B+ expected!", "B- expected!"};
  const char* const after[2] = {"B- expected!", "Number of models expected!"};
  for (int section = 0; section != 2; ++section) {
    const bool value = section == 0;
    in.skipAllWhite();
    // Room for the two characters of a heading and the terminator that strcmp needs.
    char line[3];
    if (!in.readLine(line, sizeof(line)) || std::strcmp(line, heading[section]) != 0) {
      fail(expected[section]);
    }
    in.skipAllWhite();
    for (;;) {
      int id;
      if (!in.parseInt(id)) fail("Compute Statement: Atom id or 0 expected!");
      if (id == 0) break;
      if (id < 0 || static_cast<uint32_t>(id) > maxAtomId) {
        fail("Compute Statement: Atom out of bounds");
      }
      builder_->setCompute(static_cast<uint32_t>(id), value);
      if (!in.matchEol()) fail("Newline expected!");
      in.skipAllWhite();
    }
    if (!in.matchEol()) fail(after[section]);
  }
  in.skipAllWhite();
}

void LparseReader::readModels() {
  int models;
  // The number is checked but neither stored nor passed on.
  if (!source_->parseInt(models) || models < 0) fail("Number of models expected!");
  source_->skipAllWhite();
}

void LparseReader::endParse() {
  // Atom ids start at 1, hence the minus one. The count must be taken before the loop: if
  // numAtoms() is 11 here and 14 afterwards, atoms is 10 and auxAtoms is 3.
  stats.atoms = static_cast<int32_t>(builder_->numAtoms()) - 1;
  for (std::unique_ptr<BuilderRule>& r : pending_) {
    stats.rules[0] += builder_->addTransformedRule(*r, 0);
    // Frees each rule once rewritten, so parked rules and their replacements do not all occupy
    // memory together.
    r.reset();
  }
  pending_.clear();
  stats.auxAtoms = static_cast<int32_t>(builder_->numAtoms()) - 1 - stats.atoms;
}

}  // namespace Plenk
