// The solver's pluggable interfaces and the record that owns one instance
// of each: post propagator, decision heuristic and SAT preprocessor.
#ifndef ZORVANE_SOLVER_SOLVER_STRATEGIES_H
#define ZORVANE_SOLVER_SOLVER_STRATEGIES_H

#include <cstdint>
#include <memory>

#include "solver/constraint.h"
#include "solver/literal.h"

namespace Plenk {

class Solver;

// Runs after unit propagation reached a fixpoint.
class PostPropagator {
 public:
  virtual ~PostPropagator();
  // false: conflict, the solver's conflict is set.
  virtual bool propagate() = 0;
  // Called after every conflict met during propagation.
  virtual void reset();
};

class NoPostPropagator : public PostPropagator {
 public:
  bool propagate() override { return true; }
};

class DecisionHeuristic {
 public:
  virtual ~DecisionHeuristic();
  virtual void startInit(const Solver& s);
  virtual void endInit(Solver& s);
  virtual void reinit(bool);
  virtual void resurrect(Var v);
  virtual void simplify(const Solver& s, uint32_t trailStart);
  // Before every backjump, with the trail position of the first literal
  // undone.
  virtual void undoUntil(const Solver& s, uint32_t trailPos);
  virtual void newConstraint(const Solver& s, const Literal* first, uint32_t size,
                             ConstraintType t);
  virtual void updateReason(const Solver& s, const LitVec& lits, Literal resolved);
  // A literal of variable 0 means that no decision was made.
  virtual Literal select(Solver& s) = 0;
};

// The first free variable, positive for bodies and negative otherwise.
class SelectFirst : public DecisionHeuristic {
 public:
  Literal select(Solver& s) override;
};

// Random decisions over a shuffled list of the variables.
class SelectRandom : public DecisionHeuristic {
 public:
  void endInit(Solver& s) override;
  Literal select(Solver& s) override;

  VarVec vars;
  double probability = 0.0;
  uint32_t cursor = 0;
};

class SatPreprocessor {
 public:
  virtual ~SatPreprocessor();
  // The result becomes the result of ClauseCreator::create (false: conflict).
  virtual bool addClause(const LitVec& clause) = 0;
  // Hands the remaining clauses back to the solver; false: unsatisfiable.
  virtual bool preprocess() = 0;
  // Gives eliminated variables values that satisfy the removed clauses.
  virtual void extendModel(PodVector<VarState>& assignment) = 0;
  // True: a further extension of the eliminated variables exists.
  virtual bool hasEliminated() const = 0;
};

// Owns the pluggable objects of one solver. Installing an object deletes
// the one it replaces; the objects are reached through the raw accessors and
// change hands only through the setters and releases below. Destruction
// deletes the post propagator, then the heuristic, then the preprocessor.
class SolverStrategies {
 public:
  SolverStrategies();
  ~SolverStrategies();
  SolverStrategies(const SolverStrategies&) = delete;
  SolverStrategies& operator=(const SolverStrategies&) = delete;

  SatPreprocessor* satPrePro() const { return satPrePro_.get(); }
  DecisionHeuristic* heuristic() const { return heuristic_.get(); }
  PostPropagator* postProp() const { return postProp_.get(); }

  void setSatPrePro(std::unique_ptr<SatPreprocessor> p);
  // Null installs a SelectFirst.
  void setHeuristic(std::unique_ptr<DecisionHeuristic> h);
  // Null installs a NoPostPropagator.
  void setPostProp(std::unique_ptr<PostPropagator> p);
  // Hands the preprocessor to the caller; none is installed afterwards.
  std::unique_ptr<SatPreprocessor> releaseSatPrePro();
  // Hands the post propagator to the caller and installs a NoPostPropagator.
  std::unique_ptr<PostPropagator> releasePostProp();

  int noLookback = 0;
  int strengthenMode = 1;
  int strengthenAntecedents = 7;
  bool randomWatches = false;
  bool saveProgress = false;
  uint32_t contraction = 250;

 private:
  // Declared in reverse order of deletion.
  std::unique_ptr<SatPreprocessor> satPrePro_;
  std::unique_ptr<DecisionHeuristic> heuristic_;
  std::unique_ptr<PostPropagator> postProp_;
};

}  // namespace Plenk

#endif
