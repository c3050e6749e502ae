// The function codes of stored messages under the language engine's name: the FN_ constants and
// the code lists with their lookups, generated with the toolkit's texts from
// data/functions.txt into ui/function_codes.h, where the toolkit's editors and menus reach
// them too.
#pragma once
#include "ui/function_codes.h"
