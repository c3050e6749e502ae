// edtool: the editor, the text files, the file browser and stored-message text on the command
// line, for tests and reviewers. Texts on the command line, standard input and output are UTF-8.
//
//   edtool lines FILE                     the lines of a text file as the text-file reader gives them
//   edtool write FILE                     standard input's lines written as a new text file
//   edtool list ROOT DEVPATH [PATTERN...] the file browser's list of a folder ("d NAME" / "f NAME";
//                                         DEVPATH "" lists the root)
//   edtool msg convert TEXT               marked functions of TEXT turned into message bytes (hex)
//   edtool msg expand HEX                 a stored message (bytes in hex) as editor text
//   edtool edit [--kind K]                standard input (text, "fn CODE", "sel A B" lines) through
//                                         the editor; prints text, caret, selection, line starts
//
// Exit status: 0 done, 1 refused or failed, 2 usage.
#pragma once

namespace edtool {

// Each command gets the arguments after its name.
int Lines(int argc, char** argv);
int Write(int argc, char** argv);
int List(int argc, char** argv);
int Msg(int argc, char** argv);
int Edit(int argc, char** argv);

// Prints the usage text; returns 2.
int Usage();

}  // namespace edtool
