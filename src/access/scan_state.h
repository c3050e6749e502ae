// The scan state shared by the scan driver, the block strategies and the generated scan
// pattern (inside the access methods only). It is guarded by ProgramLock: the logic thread
// takes it around every call that reads or changes it, and the timer thread holds it while
// it runs the scan timers' callbacks.
#pragma once
#include <cstdint>

namespace access_methods {

// One element of a scan pattern: a block of keys, a single key, the prediction list or one of
// its entries, the user keys or one of them, the text area.
struct ScanElement {
    uint8_t row, col, rows, cols, type;
    bool operator==(const ScanElement&) const = default;
};
constexpr uint8_t ST_BLK = 1, ST_PRED = 2, ST_USER = 4, ST_KEY = 8, ST_TEXT = 16;
// The element types in use.
constexpr uint8_t EL_BLOCK = 1, EL_PRED_LIST = 3, EL_USER_KEYS = 5, EL_KEY = 8, EL_KEY_BLOCK = 9,
                  EL_PRED_ENTRY = 10, EL_USER_KEY = 12, EL_TEXT = 24;
constexpr int MAX_BLKS = 150;
// The pattern buffer holds the key blocks and the three extra elements of ScanOrder.
constexpr int PATTERN_SLOTS = MAX_BLKS + 3;

// Scan phases.
enum : int {
    PHASE_IDLE = 0, PHASE_SELECTING = 3, PHASE_EXTRA_HIT = 7, PHASE_ELEMENTS = 9, PHASE_KEYS = 10
};

struct ScanStateData {
    int overlay = 1;
    int rows = 5, cols = 9;
    int phase = PHASE_IDLE;
    int index = 0;
    int crnt_row = 0, crnt_col = 0;
    bool at_key = false;
    int rescans = -1;                 // -1: not scanning
    bool started = false;
    bool keep_pattern = false;
    uint8_t switch_held = 0;          // a selecting switch is down
    bool select_pending = false;      // a press was posted; its release follows the switch
    int last_key = -1;
    bool release_done = false;
    uint8_t restart_request = 0;
    uint8_t beep_suppress = 0;
    bool special_request = false;     // enter the prediction-list strategy at the next start
    bool prompt_pending = false;      // a step waits for its auditory prompt
    bool prompt_second = false;       // the second timer ran as the prompt began: restarted after it
    uint8_t vdir = 4, hdir = 5;       // directed: 4 up or 1 down, 5 left or 2 right
    bool moved = false;               // directed Auto: a step was taken since the last press
    int step_timer = -1, second_timer = -1, cancel_timer = -1;
    ScanElement pattern[PATTERN_SLOTS] = {};
    int pattern_count = 0;
    ScanElement sub[MAX_BLKS] = {};
    int sub_count = 0;
    const ScanElement* list = pattern;
    int count = 0;
};
extern ScanStateData Scan;

// A switch event SwitchEventDispatch took, offered to the open wait (SwitchWaitOpen): true
// when the wait takes it (a press the access method would act on, acted_on, or the release of
// a press the wait took). Under ProgramLock.
bool SwitchEventToWait(int event, bool acted_on);

// The ScanRateTable entry of a setting's index, the index clamped to the table.
uint32_t ScanRate(int index);
// The current row of the strategy table, and whether it is row r.
const struct ScanStrategyRow* CurrentRow();
bool RowIs(int r);

// The block strategies' handlers (the first three rows of the strategy table).
void ScanBegin();
void AutoScanSwitch(int event);
void StepScanSwitch(int event);
void ScanStepNext();
void StepScanTimeout();
void ScanSelectCurrent();
void TwoSwitchBegin();
void TwoSwitchSwitch(int event);

// The second timer restarted or stopped; the release owed for a posted press (when one is
// owed) posted, with the release-done flag and the restart request.
void SecondTimerRestart();
void SecondTimerStop();
void PostOwedRelease();

// The directed, joystick, pointer and prediction-list strategies' handlers.
void ScanCentreStart();
void DirectedSwitch(int event);
void DirectedStep();
void DirectedSelect();
void JoystickSwitch(int event);
void JoystickStep();
void JoystickSelect();
void PointerSwitch(int event);
void PredListBegin();
void PredListSwitch(int event);
void PredListStep();
void PredListSelect();
// The menu item under grid place (row, col) of the running menu, -1 when none: what a scan
// selection of that place posts.
int ScanMenuItemAt(int row, int col);
// Whether prediction entry i is shown (its left edge is set); the first shown entry.
bool PredEntryExists(int i);
int PredFirstShown();

// The key blocks of a layout (its stored default pattern when tryStoredDefault is set and
// there is one, else the generated pattern), and the whole element list in ScanOrder: the
// home or page pattern, else the default one (force: also while a menu is shown).
int DefaultScanBlocks(int overlay, ScanElement* out, int tryStoredDefault);
void LoadScanPattern(int overlay, ScanElement* out, int* outCount, int force, int mode);
void ScanPatternReload();

}  // namespace access_methods
