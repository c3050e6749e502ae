// The list of vocabulary programs ("\Storage Card\Sqps.def", or "NSSqps.def" without icon
// sequences): categories of entries of four lines each (name, button, overlay size, start
// area), with comments, "StartInArea=" and the "#IFPC" blocks that belong to the desktop
// editor. The reader works on the file's bytes in memory so that tools and the fuzzer share it.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace vocab {

constexpr int MAX_SQPS = 100;            // the table holds MAX_SQPS - 1 entries
constexpr int SQP_LINE_MAX = 500;        // the longest line taken; the rest of a longer one is dropped
constexpr size_t SQP_FILE_MAX = 1 << 20; // a larger list file is refused

struct SqpEntry {
    std::string name;       // folder under "\Storage Card\VOC\", "VOC\..." or an MTI file path
    std::string button;     // the menu key's text ("" for a companion or "nobutton")
    int locations = 0;      // the Locations value of the overlay size, 0 for an unknown size
    int start_area = 0;     // the user area LoadStartSqps loads it into, 0 none
    int companion = 0;      // index + 1 of the entry it loads with, 0 none
    bool keyed = false;     // has a key in the menu
    bool in_category = false;
};

struct SqpCategory {
    std::string name;
    int keyed = 0;   // keyed entries in it
    int first = 0;   // index of its first entry (-1: the blank overlays)
};

struct SqpList {
    int start_area = 1;
    std::vector<SqpEntry> entries;
    std::vector<SqpCategory> categories;   // the blank-overlay category not included
    int keyed_outside = 0;
    // What the reader reported (assertion texts and messages), in order.
    std::vector<std::string> problems;
};

// The Locations value of an overlay size in key locations (4, 8, 15, 45, 60, 84), 0 for others.
int SqpSizeToLocations(int size);
// True for a program stored as an MTI file: the name holds a backslash and does not begin
// with "ESP\".
bool SqpIsMti(const std::string& name);
// Whether an entry's name can name a program on the card: not empty, no "..", no "/" or ":",
// no leading backslash or doubled backslash, no control bytes.
bool SqpNameUsable(const std::string& name);

// Reads a program list from its bytes. check is called with every usable entry name (the
// missing-program check); null skips it. Unusable names, an entry the file cuts off, lines
// over SQP_LINE_MAX characters and entries past the table are dropped and noted in problems.
SqpList ParseSqpList(const std::string& bytes, const std::function<void(const std::string&)>& check);

// The program list of the running program.
extern SqpList Sqps;
// The menu category of the blank overlays: button texts and Locations values.
constexpr int BLANK_OVERLAYS = 6;
extern const int BlankOverlayLocations[BLANK_OVERLAYS];

// Reads the device's list file into Sqps (an empty list, reported, when it is missing or
// refused), checking each listed folder. FreeSqpList empties it; ReloadSqpList does both.
void ReadSqpList();
void FreeSqpList();
void ReloadSqpList();
// Writes the name's tested path to "MissingDefSQPs.txt" when its program is not on the card:
// the first line written in a run replaces the file, later ones are appended.
void CheckSqpFile(const std::string& name);
// Forgets that the log was written in this run (tests).
void ResetMissingSqpLog();

}  // namespace vocab
