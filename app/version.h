// Version strings of the program, its grounder and its solver, each a
// dotted triple of decimal numbers.
#ifndef ZORVANE_APP_VERSION_H
#define ZORVANE_APP_VERSION_H

constexpr const char* programName = "zorvane";
constexpr const char* programVersion = "1.0.0";
constexpr const char* grounderVersion = "1.0.0";
constexpr const char* solverVersion = "1.0.0";

#endif  // ZORVANE_APP_VERSION_H
