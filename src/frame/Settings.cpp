#include "Settings.h"

namespace frame {
StatusRecord status;
}
