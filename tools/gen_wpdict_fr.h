// The French default dictionary's word classes and fields (gen_wpdict_fr.cpp), for gen_wpdict.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The French fields of each word's information word (class, plural mode, adjective code), in
// the order of the words (Latin-1, lower case) with their use counts: from the analyses of Debian's hunspell-fr
// (HUNSPELL_DIR/fr_FR) and the corrections of FIXES.
std::vector<uint32_t> FrenchFields(const std::vector<std::string>& words, const std::vector<int>& uses,
                                   const std::string& hunspell_dir, const std::string& fixes);
// The stems of the words (Latin-1, lower case, most used first) as hunspell-fr analyses them: the
// infinitive of a verb form, the singular of a noun, the masculine singular of an adjective;
// each with the index of its first form among the words.
std::vector<std::pair<std::string, size_t>> FrenchStems(const std::vector<std::string>& words,
                                                              const std::string& hunspell_dir);
