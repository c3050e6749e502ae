// The default vocabularies: the toolbox at start-up and the vocabulary programs.
#include <cstdio>
#include <string>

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

const char* MtiToolboxPath() {
    const bool simple = frame::Globals.SimpleMode != 0;
    const bool noSeq = frame::Globals.NoSequicon != 0;
    if (simple) return noSeq ? "\\Storage Card\\Voc\\Default\\NoSeqSimple.mti" : "\\Storage Card\\Voc\\Default\\Simple.mti";
    return noSeq ? "\\Storage Card\\Voc\\Default\\NoSeqToolbox.mti" : "\\Storage Card\\Voc\\Default\\Toolbox.mti";
}

namespace {

void TraceLoad(const char* path, int kind, int records, int status) {
    plat::trace("mti", "load \"%s\" kind %d records %d status %d", plat::latin1_to_utf8(path).c_str(), kind, records,
                status);
}

// Reads and handles every record; the toolbox patch moves the page records to page 3. The
// reader's last result, and the number of records handled.
int LoadRecords(bool toolbox, const char* what, int* records) {
    int r;
    *records = 0;
    while ((r = MtiReadRecord()) >= 0) {
        if (r == 0) continue;
        // Only the records of pages go to the toolbox page; icon sequences, activities and the
        // other records of the file keep their keys.
        if (toolbox && (MtiRec.letter == 'm' || MtiRec.letter == 'X') && MtiRec.key[0] == MARK_PAGE &&
            MtiRec.value >= 3) {
            const int at = MtiRec.key[1] >= 64 ? 2 : 1;
            if (at + 1 < MtiRec.value) {
                MtiRec.key[at] = 3;
                MtiRec.key[at + 1] = 0;
            }
        }
        ++*records;
        const int h = MtiHandleRecord();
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
    FRAME_CHECK(!doing_mti);
    const char* path = MtiToolboxPath();
    if (!MtiOpenRead(path)) {
        frame::AssertFailed("\"Can't find Toolbox\" && hMtiFile != INVALID_HANDLE_VALUE", __FILE__, __LINE__);
        TraceLoad(path, KIND_LOAD, 0, MTI_IO);
        return 0;
    }
    MtiTransferKind = KIND_LOAD;
    MtiTargetArea = 0;
    MtiFirstArea = 0;
    vocab::DbClearArea(vocab::TOOLS_AREA);
    OldFormatFile = 0;
    MtiVersion = 0;
    MtiChunkRefused = 0;
    MtiResetInput();
    int records = 0;
    const int r = LoadRecords(true, "Error Loading Toolbox", &records);
    if (r != END_OF_TX) frame::AssertFailed("\"error loading toolbox\" && result == END_OF_TX", __FILE__, __LINE__);
    MtiFinishFile();
    const int closed = MtiClose();
    TraceLoad(path, KIND_LOAD, records, r);
    return closed;
}

int MtiLoadSqp(const char* path, int wholeDevice) {
    ui::ProgressBox box(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    const int area = wholeDevice ? 0 : MtiCurrentArea();
    FRAME_CHECK(!doing_mti);
    if (!MtiOpenRead(path)) {
        frame::AssertFailed("\"Can't find SQP\" && hMtiFile != INVALID_HANDLE_VALUE", __FILE__, __LINE__);
        TraceLoad(path, KIND_LOAD, 0, MTI_IO);
        box.Close();
        return 0;
    }
    MtiTransferKind = KIND_LOAD;
    MtiTargetArea = area;
    OldFormatFile = 0;
    MtiVersion = 0;
    MtiChunkRefused = 0;
    MtiResetInput();
    MtiFirstArea = 1;
    doing_mti = 1;
    MtiCarriedIr = MtiCarriedPrediction = 1;
    int records = 0;
    const int r = LoadRecords(false, "Error Loading SQP", &records);
    if (r != END_OF_TX) frame::AssertFailed("\"error loading SQP\" && result == END_OF_TX", __FILE__, __LINE__);
    MtiFinishFile();
    if (area == 0) {
        if (!MtiCarriedIr) vocab::LoadDefaultIrArea();
        if (!MtiCarriedPrediction) language::LoadDefaultPredictionFiles();
        else language::LoadPredictionFiles();
        vocab::RebuildPageNames();
    } else {
        vocab::RebuildPageNames();
    }
    MtiClose();
    doing_mti = 0;
    box.Close();
    TraceLoad(path, KIND_LOAD, records, r);
    return r == END_OF_TX ? 1 : 0;
}

}  // namespace vocabfiles
