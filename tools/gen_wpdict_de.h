// The German default dictionary's word classes and fields (gen_wpdict_de.cpp), for gen_wpdict.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// For each word (Latin-1, lower case, in the order given) the dictionary entries it becomes:
// the text (a regular verb stem-marked, "mach~en", after the stem entry "mach~" its look-ups
// need) and
// the German fields of its information word (class, noun plural, umlaut and genitive fields,
// the subjunctive bit); from Debian's hunspell-de-de (HUNSPELL_DIR/de_DE), the German word
// lists of LISTS_DIR (de_*.txt) and the corrections of FIXES.
std::vector<std::vector<std::pair<std::string, uint32_t>>> GermanEntries(const std::vector<std::string>& words,
                                                                       const std::string& hunspell_dir,
                                                                       const std::string& lists_dir,
                                                                       const std::string& fixes);
