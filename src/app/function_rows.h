// The key-function table's start-up: the one routine that registers the rows of every
// subsystem (language/function_table.h), and the rows this layer contributes.
#pragma once

namespace app {

// Registers the rows of every subsystem that owns key functions, one call per subsystem:
// the language engine, the toolkit, the vocabulary, speech, and this layer's own rows with
// those of the applications, communication and access methods (which sit below the language
// engine and do not include it). Start-up calls it once; tests that carry out functions
// without the program's start-up call it too (registering again changes nothing).
void RegisterAllKeyFunctions();

// The rows of the screens and the toolkit (screen_rows.cpp): the menus the key functions open,
// the editor's codes, the keyboard panel, the modifiers, the output switches, the songs, the
// volumes and the feedback settings.
void RegisterScreenKeyFunctions();

}  // namespace app
