// Runs Debian's hunspell over a set of words for the dictionary generators (hunspell_run.cpp).
#pragma once
#include <set>
#include <string>
#include <utility>
#include <vector>

// `hunspell -i UTF-8 -d DICTIONARY -m` over the words (UTF-8), one run for all: each analysis
// line as (word, the rest of the line from its first blank), in hunspell's order. A word
// without analysis gives no line. Ends the generator with a message naming the Debian package
// to install when hunspell cannot run or fails.
std::vector<std::pair<std::string, std::string>> HunspellAnalyses(const std::set<std::string>& words,
                                                                  const std::string& dictionary,
                                                                  const std::string& package);
