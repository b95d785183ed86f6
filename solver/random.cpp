#include "solver/random.h"

namespace Plenk {

uint32_t randomSeed = 1;

}  // namespace Plenk
