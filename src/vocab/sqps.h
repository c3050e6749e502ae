// Loading vocabulary programs (the list in sqplist.h) into user areas.
#pragma once
#include <string>

namespace ui {
struct MenuItem;
}

namespace vocab {

// The sequence-list load's options.
struct SqpLoadState {
    // The user area the next load goes into (0: the current one).
    int SqpTargetArea = 0;
    // Set while the hidden test mode is on: ConfirmReplace asks no typed word.
    int SqpTestMode = 0;
};
extern SqpLoadState sqpLoad;

// Why the program folder of a list name cannot be loaded ("" when it can): the folder, its
// settings, area files that fail the loader's check, an oversized key file.
std::string CheckProgramFolder(const std::string& name);
// The Yes/No question, then the language's word "replace" typed: 1 to go on.
int ConfirmReplace(const char* message);
// Replaces the target (or current) user area with a program folder, or with a blank overlay
// of the Locations value when name is null. A program that cannot be loaded is refused
// before anything is erased. 1 loaded.
int LoadSqpIntoArea(const char* name, int locations, int keep, int ask);
// Loads a list entry (a folder with its companions, or an MTI file). 1 loaded.
int LoadSqp(int index, int keep, int ask);
int LoadSqpWithCompanions(int index, int ask);
// The start-up programs of every area, then the list's start area made current.
void LoadStartSqps();
// "Replace User Area" of the user area menu.
void ReplaceUserAreaOption(int action, int key, const ui::MenuItem* item);

}  // namespace vocab
