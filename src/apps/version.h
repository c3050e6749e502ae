// The card version: the version line of "\Storage Card\cardversion".
#pragma once
#include <string>

namespace apps {

// The version line (at most 46 characters; empty when the file is missing). Read once at
// start, before the other threads run.
extern std::string CardVersion;
void ReadCardVersion();

}  // namespace apps
