// Output: the base of every writer of ground programs.
//
// The grounder hands each ground statement to print as a tree of Objects
// (objects.h). The base keeps what all writers share:
// - atom numbering: every distinct atom gets one uid, from 1 upward (uid 0
//   is never handed out); newUid is virtual so that a writer can take its
//   numbers from elsewhere;
// - one atom table per predicate index, argument tuple -> uid. The tables
//   are ChainedHashTables under the search-first rule: a registered atom
//   costs one hash and one chain walk, and only a new atom copies its tuple
//   (into the entry itself when it is short, ValueTuple) and may grow its
//   table. Writers that list atoms walk a table in its walk
//   order, so that order is part of the output;
// - the "#hide"/"#show" choices, turned into one visibility bit per
//   predicate when the predicate is registered (initialize, addSignature,
//   or the first atom of a predicate that joined the signature table later).
//   Choices made after a predicate's registration do not change its bit;
// - the statistics counters that the application prints after grounding.
//
// The stream, the storage and the signature table are not owned.
#ifndef ZORVANE_GROUNDER_OUTPUT_OUTPUT_H
#define ZORVANE_GROUNDER_OUTPUT_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "grounder/base/global_storage.h"
#include "grounder/base/hash_table.h"
#include "grounder/base/value.h"

namespace NS_MALTOR {
namespace NS_OUTPUT {

class Object;
class Atom;

// Argument tuple -> uid.
using AtomTable = ChainedHashTable<ValueTuple, int32_t, ValueTupleTraits>;

class Output {
 public:
  // Values of outputKind.
  enum Kind : int32_t { PLENK = 0, SMODELS = 1, LPARSE = 2, PILS = 3 };

  explicit Output(std::ostream* out);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Stores both pointers and registers every predicate of the signature
  // table in order. Visibility bits are rebuilt from the current choices;
  // the atom tables are brought to exactly the table's length (tables that
  // stay keep their atoms). Every writer's initialize calls this one first.
  virtual void initialize(GlobalStorage* storage, const SignatureVector* predicates);
  // Start of every incremental step after the first; does nothing here.
  virtual void reinitialize();
  // Throws MaltorException: no writer supports incremental delta atoms.
  virtual int getIncUid();
  // Writes or converts one statement; the tree stays the caller's.
  virtual void print(Object* statement) = 0;
  // last: grounding ends (false: one incremental step ends).
  virtual void finalize(bool last) = 0;
  // Gives the atom its uid; true when the atom is new. Throws
  // MaltorException for a predicate outside the signature table.
  virtual bool addAtom(Atom* atom);
  virtual int newUid();
  virtual ~Output();

  void hideAll() { allHidden_ = true; }
  // Enters or overwrites the choice for name/arity; show false hides it.
  void setVisible(int name, int arity, bool show);
  // The predicate's visibility bit; for a predicate not registered yet, the
  // bit it would get now.
  bool isVisible(int predicate) const;
  // Registers the pair last appended to the signature table.
  void addSignature();
  // name or name(arg1,...,argn) without blanks; arguments as Value::print.
  std::string atomToString(int predicate, const ValueVector& args) const;
  // The same text, written to out in one piece.
  void writeAtom(std::ostream& out, int predicate, const ValueVector& args) const;
  // The same text, appended to out.
  void appendAtom(std::string& out, int predicate, const ValueVector& args) const {
    appendAtom(out, predicate, args.data(), args.data() + args.size());
  }
  void appendAtom(std::string& out, int predicate, const ValueTuple& args) const {
    appendAtom(out, predicate, args.begin(), args.end());
  }
  void appendAtom(std::string& out, int predicate, const Value* first, const Value* last) const;

  GlobalStorage* getStorage() const { return storage_; }
  std::ostream* getStream() const { return out_; }
  const SignatureVector* getPredicates() const { return predicates_; }
  bool isAllHidden() const { return allHidden_; }
  // Ordered by name string index, then arity; true = show.
  const std::map<Signature, bool>& getShowChoices() const { return showChoices_; }
  int getNextUid() const { return nextUid_; }
  // Registered predicates; atom tables and visibility bits by predicate index.
  int numRegistered() const { return static_cast<int>(atomTables_.size()); }
  const AtomTable& getAtomTable(int predicate) const {
    return atomTables_[static_cast<size_t>(predicate)];
  }

  // Which writer this is; set by the writer's constructor.
  int32_t outputKind = PLENK;
  // Statistics, added to by the writers (atoms by addAtom) and read by the
  // application after finalize.
  uint32_t rules = 0;
  uint32_t atoms = 0;
  uint32_t auxAtoms = 0;
  uint32_t countAggregates = 0;
  uint32_t sumAggregates = 0;
  uint32_t maxAggregates = 0;
  uint32_t minAggregates = 0;
  uint32_t computeStatements = 0;
  uint32_t optimizeStatements = 0;

 protected:
  int32_t nextUid_ = 1;
  std::ostream* out_;  // not owned; the base never writes to it

 private:
  // Appends the visibility bit and an empty atom table of the signature at
  // position visible_.size() of the signature table.
  void registerNext();
  bool choiceFor(const Signature& s) const;

  uint64_t serial_;                            // this output's claim on the Domains' words
  std::vector<AtomTable> atomTables_;         // by predicate index
  const SignatureVector* predicates_ = nullptr;  // not owned
  bool allHidden_ = false;
  std::map<Signature, bool> showChoices_;
  std::vector<bool> visible_;                  // by predicate index
  GlobalStorage* storage_ = nullptr;           // not owned
  // writeAtom's text before it goes out; reused, so that writing an atom
  // allocates nothing once it has room.
  mutable std::string atomText_;
};

}  // namespace NS_OUTPUT
}  // namespace NS_MALTOR

#endif
