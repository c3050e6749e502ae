// What the MTI modules share besides mti.h: prompt ids, the user-area switch of a transfer.
#pragma once
#include <functional>
#include <string>

namespace vocabfiles {

struct MtiState;

// The current user area (1 to 6).
int MtiCurrentArea();
// Saves the current user area and makes another current, loading its files (the transfers'
// switch, without panel or redraw).
void MtiSwitchUserArea(int area);
// Finishes what the old-format reader leaves open at the end of a load.
void MtiFinishOldFile(MtiState& s);
// Carries one recording file (type 221), its letter and codes from its name.
int MtiWriteRecordingPath(MtiState& s, const std::string& path);
// Writes a file of the transfer state s (set up for writing by the caller) through
// "PATH.tmp", copied into place only once body has written it whole, so that a failed export
// leaves the file that was there before. body's result, or the write error.
int MtiWriteThroughTemp(MtiState& s, const std::string& path, const std::function<int(MtiState&)>& body);
// The word-prediction file base ("WP_DICT" or "WP_REC") of the current language, in
// "\Storage Card\VOC\" with the language's suffix (".ENG" ...).
std::string WpFilePath(const char* base);

}  // namespace vocabfiles
