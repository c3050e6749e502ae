// The default vocabularies: the toolbox at start-up and the vocabulary programs.
#include <cstdio>
#include <memory>
#include <string>

#include "device/transfer_storage.h"
#include "frame/crt.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "language/wpdbase.h"
#include "mti.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/page.h"
#include "vocabfiles/mti_internal.h"

namespace vocabfiles {

// The two settings are tested independently, so each pair of values has its own file: SimpleMode
// set with NoSequicon clear gives Simple.mti. The result points to a string literal, so the caller
// must not free it.
const char* MtiToolboxPath() {
    const bool simple = frame::Globals.SimpleMode != 0;
    const bool noSeq = frame::Globals.NoSequicon != 0;
    if (simple) return noSeq ? "\\Storage Card\\Voc\\Default\\NoSeqSimple.mti" : "\\Storage Card\\Voc\\Default\\Simple.mti";
    return noSeq ? "\\Storage Card\\Voc\\Default\\NoSeqToolbox.mti" : "\\Storage Card\\Voc\\Default\\Toolbox.mti";
}

namespace {

void TraceLoad(const char* path, int kind, int records, int status) {
    plat::trace("mti", "load \"%s\" kind %d records %d status %d", plat::trace_quoted(path, {.latin1 = true}).c_str(), kind, records,
                status);
}

// Reads and handles every record; the toolbox patch moves the page records to page 3. The
// reader's last result, and the number of records handled.
int LoadRecords(MtiState& s, bool toolbox, const char* what, int* records) {
    int r;
    *records = 0;
    // Any negative result ends the loop, both the normal END_OF_TX and a read error, and the
    // caller tells them apart. A refused record gives 0 and is skipped without being counted.
    while ((r = MtiReadRecord(s)) >= 0) {
        if (r == 0) continue;
        // Only the records of pages go to the toolbox page; icon sequences, activities and the
        // other records of the file keep their keys.
        if (toolbox && (s.MtiRec.letter == 'm' || s.MtiRec.letter == 'X') && s.MtiRec.key[0] == MARK_PAGE &&
            s.MtiRec.value >= 3) {
            // The page number starts one byte later when the second key byte is 64 or more. Key
            // 253, 5, 0 becomes 253, 3, 0, while 253, 70, 5, 0 becomes 253, 70, 3, 0. Both bytes
            // must lie below value, so a key of 253, 70, 5 with value 3 stays as it is.
            const int at = s.MtiRec.key[1] >= 64 ? 2 : 1;
            if (at + 1 < s.MtiRec.value) {
                s.MtiRec.key[at] = 3;
                s.MtiRec.key[at + 1] = 0;
            }
        }
        // Counted before handling, so the traced total includes records the handler fails on.
        ++*records;
        const int h = MtiHandleRecord(s);
        if (h < 1) {
            char text[64];
            snprintf(text, sizeof text, "\"%s\" && result > 0", what);
            frame::AssertFailed(text, __FILE__, __LINE__);
        }
    }
    return r;
}

}  // namespace

int MtiLoadToolbox() {
    FRAME_CHECK(!device::doing_mti);
    // The state holds over 10 KB of fixed record and key-table buffers, so it is kept on the heap
    // and not on the stack.
    const auto state = std::make_unique<MtiState>();
    MtiState& s = *state;
    const char* path = MtiToolboxPath();
    if (!MtiOpenRead(s, path)) {
        frame::AssertFailed("\"Can't find Toolbox\" && hMtiFile != INVALID_HANDLE_VALUE", __FILE__, __LINE__);
        TraceLoad(path, KIND_LOAD, 0, MTI_IO);
        return 0;
    }
    s.MtiTransferKind = KIND_LOAD;
    s.MtiTargetArea = 0;
    s.MtiFirstArea = 0;
    // Cleared only once the file is open, so a missing file leaves the toolbox area as it was.
    vocab::DbClearArea(vocab::TOOLS_AREA);
    s.OldFormatFile = 0;
    s.MtiVersion = 0;
    s.MtiChunkRefused = 0;
    MtiResetInput(s);
    int records = 0;
    const int r = LoadRecords(s, true, "Error Loading Toolbox", &records);
    if (r != END_OF_TX) frame::AssertFailed("\"error loading toolbox\" && result == END_OF_TX", __FILE__, __LINE__);
    MtiFinishFile(s);
    const int closed = MtiClose(s);
    TraceLoad(path, KIND_LOAD, records, r);
    return closed;
}

int MtiLoadSqp(const char* path, int wholeDevice) {
    ui::ProgressBox box(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    const int area = wholeDevice ? 0 : MtiCurrentArea();
    FRAME_CHECK(!device::doing_mti);
    const auto state = std::make_unique<MtiState>();
    MtiState& s = *state;
    if (!MtiOpenRead(s, path)) {
        frame::AssertFailed("\"Can't find SQP\" && hMtiFile != INVALID_HANDLE_VALUE", __FILE__, __LINE__);
        TraceLoad(path, KIND_LOAD, 0, MTI_IO);
        box.Close();
        return 0;
    }
    MtiBeginRead(s, KIND_LOAD, area);
    s.MtiFirstArea = 1;
    // Set after the open has succeeded, so the early return above has no mark to clear; from here
    // on the code must reach the reset at the end.
    device::doing_mti = 1;
    // Both files count as carried at the start; a default is loaded below only for a mark that is
    // 0 after reading.
    s.MtiCarriedIr = s.MtiCarriedPrediction = 1;
    int records = 0;
    const int r = LoadRecords(s, false, "Error Loading SQP", &records);
    if (r != END_OF_TX) frame::AssertFailed("\"error loading SQP\" && result == END_OF_TX", __FILE__, __LINE__);
    MtiFinishFile(s);
    // Infrared and prediction data are touched only by a whole-device load; a load into one area
    // just rebuilds the page names.
    if (area == 0) {
        if (!s.MtiCarriedIr) vocab::LoadDefaultIrArea();
        if (!s.MtiCarriedPrediction) language::LoadDefaultPredictionFiles();
        else language::LoadPredictionFiles();
        vocab::RebuildPageNames();
    } else {
        vocab::RebuildPageNames();
    }
    MtiClose(s);
    device::doing_mti = 0;
    box.Close();
    TraceLoad(path, KIND_LOAD, records, r);
    // Only the way reading ended decides the result: refused records or records the handler failed
    // on still give 1.
    return r == END_OF_TX ? 1 : 0;
}

}  // namespace vocabfiles
