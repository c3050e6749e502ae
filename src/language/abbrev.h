// Abbreviation expansion: the word just typed replaced by its expansion from the user's
// abbreviation dictionary. Placeholder: it leaves a "stub" line in the trace.
#pragma once

namespace language {

// Called when a typed word has ended: the pending text that replaces it (played through key
// 223), or null when the word is no abbreviation or expansion is off.
const char* ExpandAbbreviation();

}  // namespace language
