// The French default dictionary's word classes and fields (gen_wpdict_fr.cpp), for gen_wpdict.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The French fields of each word's information word (class, plural mode, adjective code), in
// the order of the words (Latin-1, lower case): from the analyses of Debian's hunspell-fr
// (HUNSPELL_DIR/fr_FR) and the corrections of FIXES.
std::vector<uint32_t> FrenchFields(const std::vector<std::string>& words, const std::string& hunspell_dir,
                                   const std::string& fixes);
