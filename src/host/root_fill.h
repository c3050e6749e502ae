// The device root and the default device image: what a start gives the root of the image's
// folders and files.
#pragma once

#include <string>

namespace host {

// The record in the device root of the image entries the root has had the chance to take: a
// header line, then one device path a line ("\Storage Card\VOC\KEYS.1"), Latin-1, LF. The
// program never offers it to a person (the browser starts at the removable media).
inline constexpr const char* kImageRecordPath = "\\.tolvern-image";
inline constexpr const char* kImageRecordHeader = "tolvern image entries 1";

// Gives the device root (plat::device_root, already set) what it should take of the default
// device image at `image`:
// - A root without the record, or one holding none of the image's top-level entries (a new or
//   emptied root), takes every folder and file of the image it lacks.
// - A root with the record takes only what the image has and the record does not name: a file
//   a person deleted stays deleted, and a newer image adds only what is new in it.
// - An index or cache the program makes from other files (the word index RAVU.n from the area
//   files n beside it, a scene's thumbnail NAME.THB from its picture NAME.ZYN) is taken only
//   together with the files it was made from; beside the root's own files it would describe
//   other contents, so it is left for the program to make again.
// Names are compared as the device compares them (without regard to case); a file already in
// the root is never replaced. Names beginning with "." are the build's own bookkeeping. Each
// entry made is traced ("host filled PATH"); each index left out too ("host not filled PATH:
// ..."). The record is then written through a temporary file, naming every entry of the image
// and those it named before. A record not understood is kept as it is and the root takes
// nothing (unless it is empty). What cannot be done is named on standard error, and start-up
// then meets the gap as on a device whose card lacks it.
void fill_root(const std::string& image);

}  // namespace host
