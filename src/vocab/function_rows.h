// The vocabulary's rows in the key-function table (language/function_table.h).
#pragma once

namespace vocab {

// Registers the rows of the vocabulary's key functions, those of the vocabulary files
// (masking, sequence sets, the ravu zerav, the toolbox's vocabulary) among them.
void RegisterKeyFunctions();

}  // namespace vocab
