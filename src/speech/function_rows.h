// Speech's rows in the key-function table (language/function_table.h).
#pragma once

namespace speech {

// Registers the rows of the speech and MP3 player key functions.
void RegisterKeyFunctions();

}  // namespace speech
