// Model reporting: the enumerator receives every model found by the solve
// driver and moves the search away from it; the model printer writes it.
#ifndef ZORVANE_SOLVER_ENUMERATOR_H
#define ZORVANE_SOLVER_ENUMERATOR_H

#include <cstdint>

namespace Plenk {

class Solver;

class ModelPrinter {
 public:
  virtual ~ModelPrinter();
  virtual void printModel(const Solver& s) = 0;
};

class Enumerator {
 public:
  virtual ~Enumerator();
  virtual void reportModel(Solver& s);
  // false: no further model exists.
  virtual bool backtrackFromModel(Solver& s);
  virtual bool allowRestarts() const;
  virtual uint64_t numModels(const Solver& s) const;
  virtual void endSearch(const Solver& s);

  ModelPrinter* printer = nullptr;  // not owned
};

// The default enumerator without printer, alive for the whole program.
Enumerator* defaultEnumerator();

}  // namespace Plenk

#endif
