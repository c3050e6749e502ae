// The report of a loaded sequence set, "\Storage Card\SeqSetInfo.txt" (8-bit text, CR LF): key
// by key, what the set unmasks; and the details screen that loads a set with its report and
// shows it, two columns of 29 lines at a time, on the review screen.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "divevav_pending.h"
#include "frame/Settings.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "seqset_internal.h"
#include "seqsets.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/review.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/store.h"

namespace vocabfiles {

namespace {

// Messages are told in at most this many characters.
constexpr int kReportText = 48;
constexpr uint8_t kToolKey = 'L';

std::string ActivityName(int a) {
    char name[vocab::ACT_NAME_SIZE] = {};
    vocab::ReadActivityHeader(a, nullptr, nullptr, nullptr, nullptr, name, nullptr, nullptr, nullptr, nullptr);
    return name;
}

std::string PageName(int p) { return p >= 0 && p < vocab::MAX_PAGES ? vocab::pageState.PageNames[p] : ""; }

// The message of a record, "" and false when there is none.
bool RecordMessage(int area, const uint8_t* key, int keyLen, std::string* message, char* label = nullptr) {
    vocab::DbRecordInfo info;
    if (!vocab::DbInspectRecord(area, key, keyLen, &info)) return false;
    *message = info.message;
    if (label) snprintf(label, vocab::DB_MAX_LABEL + 1, "%s", info.label);
    return true;
}

// A 4-byte step (page key or activity key) of a path: its page or activity and its place.
struct Step {
    bool page = false;
    int number = 0;   // page or activity
    int frame = 0;
    int key = 0;      // page location or activity key
};
Step ReadStep(const uint8_t* p) {
    Step s;
    s.page = p[0] == 144;
    s.number = (p[1] - 1) | (p[2] - 1) << 6;
    s.frame = p[0] - 240;
    s.key = p[3] - 1;
    return s;
}

}  // namespace

void SeqSetReport::Add(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text_ += line;
}

void SeqSetReport::AddCoreLabels(const uint8_t* icons, int count) {
    // The label a key shows: its own, or else its icon's name.
    for (int i = 0; i < count; ++i) {
        const int location = vocab::IconKeyLocation(icons[i]);
        const char* label = "";
        if (location >= 0) {
            label = vocab::keysState.KeyGrid[location].Label;
            if (!label[0]) label = vocab::keysState.KeyGrid[location].IconName;
        }
        Add("%s ", label);
    }
    Add("\r\n");
}

void SeqSetReport::AddMessage(const char* message, int) {
    char text[kReportText + 1];
    vocab::FunctionParamText(message, kReportText, text, 0);
    Add("%s\r\n\r\n", text);
}

void SeqSetReport::Entry(const SeqRecord& entry) {
    if (!active_) return;
    const int len = std::min<int>(entry.len, SEQ_PATH_MAX);
    uint8_t icons[SEQ_PATH_MAX + 1];
    int count = 0;
    int idx = 0;
    if (SeqCoreIcons(entry.path, len, icons, &count)) {
        Add("CORE Sequence:\r\n");
        AddCoreLabels(icons, count);
        idx = count;
    } else if (entry.path[0] >= 208 && entry.path[0] < 240) {
        Add("Activity Tool:\r\nKey %d\r\n", entry.path[0] - 208 + 1);
        idx = 1;
    } else if (entry.path[0] >= 240 && len >= 4) {
        Add("Activity: %s\r\n", ActivityName(ReadStep(entry.path).number).c_str());
    }
    // Every 4-byte step whose record exists (a path cut short ends the walk).
    while (idx + 4 <= len) {
        const Step s = ReadStep(entry.path + idx);
        std::string message;
        if (s.page) {
            const uint8_t key[3] = {static_cast<uint8_t>(s.number & 63), static_cast<uint8_t>(s.number >> 6),
                                    static_cast<uint8_t>(s.key)};
            if (RecordMessage(vocab::PAGE_AREA, key, 3, &message))
                Add("Page: %s\r\nRow %d Col %d\r\n", PageName(s.number).c_str(), (s.key >> 4) + 1, (s.key & 15) + 1);
        } else if (entry.path[idx] >= 240) {
            const uint8_t key[4] = {static_cast<uint8_t>(s.number & 63), static_cast<uint8_t>(s.number >> 6),
                                    static_cast<uint8_t>(s.frame), static_cast<uint8_t>(s.key)};
            if (RecordMessage(vocab::ACT_AREA, key, 4, &message))
                Add("Activity: %s\r\nRow %d Key %d\r\n", ActivityName(s.number).c_str(), s.frame + 1, s.key + 1);
        }
        idx += 4;
    }
    Add("%s\r\n\r\n", entry.text);
}

void SeqSetReport::CoreKey(int slot) {
    if (!active_) return;
    if (vocab::bIsActTool(slot)) {
        const uint8_t key[2] = {kToolKey, static_cast<uint8_t>(slot)};
        std::string message;
        char label[vocab::DB_MAX_LABEL + 1] = {};
        const bool found = RecordMessage(vocab::ACT_AREA, key, 2, &message, label);
        Add("ACTIVITY TOOL: %s\r\nKey %d\r\n", label, slot + 1);
        if (found)
            AddMessage(message.c_str(), static_cast<int>(message.size()));
        else
            Add("--EMPTY--\r\n\r\n");
        return;
    }
    // The slot that hosts the activity row tells nothing.
    if (vocab::bIsActRowKey(slot)) return;
    char text[kReportText + 1];
    vocab::FunctionParamText(vocab::KeyContentsAt(slot), kReportText, text, 0);
    Add("CORE KEY:\r\n Row %d Col %d\r\n%s\r\n\r\n", (slot >> 4) + 1, (slot & 15) + 1, text);
}

void SeqSetReport::Key(const uint8_t* path, int length) {
    if (!active_ || length < 1) return;
    int area = 0, keyLen = 0;
    uint8_t key[8] = {};
    const bool named = SeqPathRecordKey(path, length, &area, key, &keyLen);
    if (path[0] >= 240 && length == 4) {
        const Step s = ReadStep(path);
        Add("Activity: %s\r\nRow %d Key %d\r\n", ActivityName(s.number).c_str(), s.frame + 1, s.key + 1);
    } else if (path[0] == 144 && length == 4) {
        const Step s = ReadStep(path);
        Add("Page: %s\r\nRow %d Col %d\r\n", PageName(s.number).c_str(), (s.key >> 4) + 1, (s.key & 15) + 1);
    } else if (path[0] >= 208 && path[0] < 240) {
        Add("Activity Tool\r\nKey = %d\r\n", path[0] - 208 + 1);
    } else {
        uint8_t icons[SEQ_PATH_MAX + 1];
        int count = 0;
        SeqCoreIcons(path, std::min(length, 5), icons, &count);
        Add("Core Sequence:\r\n");
        AddCoreLabels(icons, count);
    }
    std::string message;
    if (!named || !RecordMessage(area, key, keyLen, &message)) {
        Add("--EMPTY--\r\n\r\n");
        return;
    }
    if (IsFunctionOnlyMessage(message.c_str())) Add("Masked Basic Tool\r\n");
    AddMessage(message.c_str(), static_cast<int>(message.size()));
}

void SeqSetReport::Row(const std::vector<uint8_t>& activities) {
    if (!active_) return;
    Add("Main Activity Row:\r\n");
    for (size_t i = 0; i + 1 < activities.size(); i += 2)
        Add("%s\r\n", ActivityName(activities[i] | activities[i + 1] << 6).c_str());
    Add("\r\n");
}

bool SeqSetReport::Write() const {
    if (!active_) return false;
    const bool written = plat::write_file_atomic(SEQ_SET_REPORT, text_);
    plat::trace("seqset", "report %s bytes %zu", written ? "written" : "refused", text_.size());
    return written;
}

// ---------------------------------------------------------------- the details screen

namespace {

constexpr int kReviewColumn2 = 49;
constexpr int kReviewLine = 49;   // characters of a report line shown

// The report shown: its bytes and where the next screenful begins.
struct DetailsState {
    std::string text;
    size_t pos = 0;
};
DetailsState g_details;

// The next line of the report (without its CR LF), at most kReviewLine characters; a longer
// line goes on in the next one. False at the end.
bool NextReportLine(std::string* line) {
    const std::string& t = g_details.text;
    if (g_details.pos >= t.size()) return false;
    size_t end = t.find('\n', g_details.pos);
    const bool whole = end != std::string::npos;
    if (!whole) end = t.size();
    size_t stop = end;
    if (stop > g_details.pos && t[stop - 1] == '\r') --stop;
    if (stop - g_details.pos > static_cast<size_t>(kReviewLine)) {
        *line = t.substr(g_details.pos, kReviewLine);
        g_details.pos += kReviewLine;
        return true;
    }
    *line = t.substr(g_details.pos, stop - g_details.pos);
    g_details.pos = whole ? end + 1 : end;
    return true;
}

// Fills the review screen with the next two columns of lines.
void DrawDetailsPage() {
    ui::ReviewScreenClear();
    std::string line;
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < ui::REVIEW_ROWMAX; ++row) {
            if (!NextReportLine(&line)) return;
            if (!line.empty()) ui::ReviewPutText(row, column * kReviewColumn2, line.c_str());
        }
}

void DetailsMoreOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (g_details.pos >= g_details.text.size()) return;
    DrawDetailsPage();
}

// Drawing the Cancel item draws the first screenful (the items are drawn in table order).
void DetailsCancelOpt(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_DRAW) {
        g_details.pos = 0;
        DrawDetailsPage();
        return;
    }
    ui::MenuCancel(action, key, item);
}

const ui::MenuItem kDetailsItems[] = {
    {DetailsMoreOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS},
    {DetailsCancelOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kDetailsMenu = {0, kDetailsItems};

void ShowReport(const std::string& text) {
    g_details = DetailsState{text, 0};
    ui::MenuRunLoop(&kDetailsMenu, ui::MenuCount(kDetailsItems), ui::TXT[ui::PROMPT_SEQUENCE_SETS_DETAILS], 1, 1, 0);
    g_details = DetailsState{};
}

}  // namespace

void SequenceSetDetails() {
    if (frame::status.bVocMaskListModified &&
        ui::PromptBox(ui::MB_YESNO, ui::PROMPT_WARNING_MASKING_WILL_BE_LOST_Q) != ui::MB_ANSWER_YES) {
        seqSetFlags.SeqSetReportWanted = false;
        return;
    }
    seqSetFlags.SeqSetReportWanted = true;
    LoadChosenMaskList(0);
    seqSetFlags.SeqSetReportWanted = false;
    std::string text;
    if (!plat::read_file(SEQ_SET_REPORT, &text)) {
        plat::trace("seqset", "report missing");
        return;
    }
    ShowReport(text);
    plat::delete_file(SEQ_SET_REPORT);
}

// ---- the screen audit's opener: the details screen over a short report
namespace {
void DetailsAudit() {
    ShowReport("CORE Sequence:\r\napple \r\napple\r\n\r\nMain Activity Row:\r\nEating\r\n\r\n");
}
TOLVERN_MENU_AUDIT(kDetailsMenu, "", DetailsAudit);
}  // namespace

}  // namespace vocabfiles
