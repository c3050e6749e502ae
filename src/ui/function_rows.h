// The toolkit's rows in the key-function table (language/function_table.h).
#pragma once

namespace ui {

// Registers the rows of the toolkit's key functions.
void RegisterKeyFunctions();

}  // namespace ui
