// build/apptool's sub-commands, one file each; apptool.cpp lists them.
#pragma once

namespace apps::tool {

// "calc KEYS": presses the calculator's keys and prints every text the display shows.
int Calc(int argc, char** argv);
// "reminders FILE --at TIME": each reminder's due time, what an examination at TIME does and
// the wake alarm after it.
int Reminders(int argc, char** argv);
// "notebooks ROOT AREA": the notebook chooser's list of an area, page by page.
int Notebooks(int argc, char** argv);

}  // namespace apps::tool
