// What the MTI modules share besides mti.h: prompt ids, the user-area switch of a transfer.
#pragma once
#include <string>

namespace vocabfiles {

struct MtiState;

constexpr int kPromptPleaseWait = 246;
constexpr int kPromptTransferInProgress = 269;
constexpr int kPromptTransferMenu = 277;
constexpr int kPromptNoMemory = 278;
constexpr int kPromptNotCompatible = 279;
constexpr int kPromptTransferComplete = 281;
constexpr int kPromptTransferError = 282;
constexpr int kPromptNewerVersion = 287;
constexpr int kPromptWholeDevice = 288;
constexpr int kPromptEraseBeforeLoad = 291;
constexpr int kPromptAreaToLoad = 294;
constexpr int kPromptAreaToSave = 295;
constexpr int kPromptNotPageFile = 298;
constexpr int kPromptSdCard = 306;
constexpr int kPromptDiskFull = 308;
constexpr int kPromptUsbDisk = 309;
constexpr int kPromptSelectMti = 311;
constexpr int kPromptSpellMtiName = 312;
constexpr int kPromptFileExists = 313;
constexpr int kPromptDiskError = 320;
constexpr int kPromptSelectSaveDir = 333;
constexpr int kPromptLookingForDrive = 336;
constexpr int kPromptNotValidMti = 346;
constexpr int kPromptAlreadyExists = 1023;
constexpr int kPromptErrorOpening = 1616;

// The current user area (1 to 6).
int MtiCurrentArea();
// Saves the current user area and makes another current, loading its files (the transfers'
// switch, without panel or redraw).
void MtiSwitchUserArea(int area);
// Finishes what the old-format reader leaves open at the end of a load.
void MtiFinishOldFile(MtiState& s);
// Carries one recording file (type 221), its letter and codes from its name.
int MtiWriteRecordingPath(MtiState& s, const std::string& path);
// The word-prediction file base ("WP_DICT" or "WP_REC") of the current language, in
// "\Storage Card\VOC\" with the language's suffix (".ENG" ...).
std::string WpFilePath(const char* base);

}  // namespace vocabfiles
