// The entry point: every error of every layer arrives here as an exception
// and leaves as a message on standard error with the run's exit code.
#include <cstdio>
#include <iostream>
#include <new>

#include "app/application.h"
#include "app/interrupt.h"
#include "extension/nerif_solver.h"
#include "grounder/base/maltor_exception.h"
#include "logic_program/read_error.h"

int main(int argc, char** argv) {
  installInterruptHandler();
  try {
    return application.run(argc, argv);
  } catch (const Plenk::ReadError& e) {
    std::cerr << "Failed!\nError(" << e.line << "): " << e.what() << std::endl;
    return 1;
  } catch (const MaltorException& e) {
    std::cerr << "\nmaltor " << e.what() << std::endl;
    return 1;
  } catch (const Plenk::NerifError& e) {
    // An evaluation error of the extension ends the run without statistics.
    std::cout << std::flush;
    std::cerr << e.what() << std::endl;
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "\nplenk ERROR: out of memory" << std::endl;
    return 107;
  } catch (const std::exception& e) {
    std::cerr << "\nplenk ERROR: " << e.what() << std::endl;
    return 1;
  } catch (...) {
    std::cerr << "\nplenk ERROR: unknown exception" << std::endl;
    return 1;
  }
}
