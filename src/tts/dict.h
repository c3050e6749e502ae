// Pronunciation dictionary files and their loading.
//
// File layout (little-endian): entry count n (u32; 0 is an empty dictionary), data size
// (u32), n entry offsets (u32, from the start of the entry data, in sort order), then the
// entry data: each entry a 32-bit form-class word, the NUL-terminated spelling and the
// NUL-terminated pronunciation. Every count and offset is checked against the file; a
// damaged file is refused and never read past.
//
// Dictionary files are device files (platform/files.h): "\TTS_US.DIC" is TTS_US.DIC in the
// device root, found whatever its letter case. Their names come from the registry:
//   HKEY_LOCAL_MACHINE "SOFTWARE\SpeechEngine\4.60\US" "MainDict" (default "TTS_US.DIC")
//   HKEY_CURRENT_USER  "Software\SpeechEngine\4.60\US" "UserDict" (default "USER_US.DIC")
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel.h"

namespace tts {

// 0 loaded, empty, or absent and not required; 1 a dictionary is already held or the file
// is unreadable or damaged; 7 out of memory; 11 absent and required. With report set, 1
// and 7 are also reported as engine error 4 with the result as detail.
TtsResult DictionaryLoad(TtsHandle* h, TtsDictionary& dict, const std::string& device_path, bool required,
                         bool report);
void DictionaryFree(TtsDictionary& dict);
// Puts the pointer table in the order of the spellings folded to upper case, which the
// lookup's binary search relies on (a user dictionary written by another program may not
// be); the order of equal spellings is kept. True when it was out of order.
bool DictionarySort(TtsDictionary& dict);
// Keeps a damaged dictionary file beside its place as PATH.bad (replacing an older one), so
// that the place is free and nothing of the file is lost: true when it was moved.
bool DictionarySetAside(const std::string& device_path);

// The main and user dictionary paths (device paths) from the registry, or the default
// names where the key or the value is missing, not text, or longer than 512 characters.
// The main path is read only when main_path is given.
void DictionaryPaths(std::string* main_path, std::string& user_path);

// Names both dictionaries in place of the registry (the driver tool and tests). Empty
// names give no user dictionary and a missing main dictionary. Cleared by
// DictionaryClearPaths.
void DictionarySetPaths(const std::string& main_path, const std::string& user_path);
void DictionaryClearPaths();

// An entry of a loaded dictionary.
struct DictEntryView {
    uint32_t form_class = 0;
    const char* spelling = nullptr;
    const char* pronunciation = nullptr;
};
DictEntryView DictionaryEntry(const TtsDictionary& dict, uint32_t index);

// Editing a user dictionary. Entries keep the order in which they were added in the entry
// data; the pointer table keeps them in the order of their spellings folded to upper case.
// Results: 0 done, 1 the spelling is already there (add) or not there (delete, replace),
// 7 out of memory (the dictionary is then freed). Deleting the last entry frees it.
TtsResult UserDictAdd(TtsDictionary& d, uint32_t form_class, const std::string& spelling,
                      const std::string& pronunciation);
TtsResult UserDictDelete(TtsDictionary& d, const std::string& spelling);
TtsResult UserDictReplace(TtsDictionary& d, const std::string& spelling, const std::string& pronunciation);
// The index of the entry with exactly this spelling, -1 when there is none.
int32_t UserDictFind(const TtsDictionary& d, const std::string& spelling);
// The dictionary in the file layout that DictionaryLoad reads; empty for no dictionary.
std::vector<uint8_t> DictionaryFileBytes(const TtsDictionary& d);
// Writes DictionaryFileBytes to a device file: 0, or 1 without a dictionary or when the file
// cannot be written.
TtsResult UserDictSave(const TtsDictionary& d, const std::string& device_path);

// The form class the suffix table gives a word of the main dictionary (lower case): the
// class of a strippable suffix ("ed", "ing", "ly" ...) whose stem `holds` says the dictionary
// has, else that of a suffix that only tells the class ("tion", "ity" ...); 0 for none.
uint32_t SuffixFormClass(const std::string& word, const std::function<bool(const std::string&)>& holds);

// The process-wide shared main dictionary and instance count (under the dictionary
// semaphore).
TtsDictionary& SharedMainDictionary();
uint32_t& InstanceCount();

}  // namespace tts
