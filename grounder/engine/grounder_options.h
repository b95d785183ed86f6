// The grounder's option record. The application fills it from the command
// line and the grounder takes a copy when it is built.
#ifndef ZORVANE_GROUNDER_ENGINE_GROUNDER_OPTIONS_H
#define ZORVANE_GROUNDER_ENGINE_GROUNDER_OPTIONS_H

struct GrounderOptions {
  bool bindersplit = true;    // split rule bodies into independent binders
  int firstVolatileStep = 1;  // first incremental step of the volatile part
  int ifixed = -1;            // fixed number of incremental steps; -1: none
  bool ibase = false;         // ground the base program only
  bool debug = false;         // print rule representations while grounding
  // Rules whose binder splitters multiply find the splitters' combinations
  // through the join of the rest of the body (binder_search.h); set by no
  // option: tests turn it off to compare with the plain search.
  bool splitterJoin = true;
};

#endif  // ZORVANE_GROUNDER_ENGINE_GROUNDER_OPTIONS_H
