// The roof's routines that the layers below it call (roof_hooks.h), installed at start-up.
#include "roof_hooks.h"

namespace frame {

constinit RoofHooks roofHooks;

}  // namespace frame
