// build/apptool's sub-commands, one file each; apptool.cpp lists them.
#pragma once

namespace apps::tool {

// "calc KEYS": presses the calculator's keys and prints every text the display shows.
int Calc(int argc, char** argv);

}  // namespace apps::tool
