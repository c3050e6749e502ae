// The pages of a help topic: their lines as they show, drawing a page and the table of
// contents, and finding a text in the topic or the contents.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/crt.h"
#include "hshelp.h"
#include "hshelp_internal.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace apps {

namespace {

// The text area: the key grid's upper part (down to y 411 in the document viewer, whose
// keys take grid rows 3 and 4).
constexpr int kHelpLeft = 9, kHelpTop = 150, kHelpRight = 790;
constexpr int kHelpBottom = 501, kHelpDocumentBottom = 411;
constexpr int kHelpTextX = 11, kHelpTextY = 152;
// DrawHelpText cuts the page number at the right edge: from here 12 characters fit in the small
// font (100 / 8) and 8 in the large one (120 / 15).
constexpr int kHelpPageNumberX = 691, kHelpPageNumberLargeX = 671;
// Heading and text colours (colour words: red in the low byte).
constexpr uint32_t kHelpHeadingColour = 0x0033FF;
// With red in the low byte this is red 0x00, green 0x33, blue 0xFF, a blue; the heading colour has
// the same bytes the other way round, an orange red.
constexpr uint32_t kHelpToolTextColour = 0xFF3300;

int HelpBottom() { return Help.document ? kHelpDocumentBottom : kHelpBottom; }

// A line drawn no wider than the text area.
void DrawHelpText(int x, int y, uint32_t ink, const std::string& text) {
    // The right edge is inclusive, hence the 1. From x 11 there are 780 pixels: 97 characters in
    // the small font, 52 in the large one.
    const int fit = (kHelpRight + 1 - x) / HelpCharWidth();
    const std::string shown = text.substr(0, static_cast<size_t>(fit > 0 ? fit : 0));
    ui::DrawBitmapText(x, y, ui::WHITE, ink, Help.font ? ui::FONT_LG : ui::FONT_SM, shown.c_str(), plat::SRCCOPY);
}

// The contents section's entry texts, in order.
std::vector<std::string> ContentsEntries() {
    std::vector<std::string> entries;
    // Needs HelpIndexTopic to have run with contents; a start of 0 means that no section was
    // found. Reading moves the file's position, so callers must seek again before they read on.
    if (!Help.contents_start || !Help.file.Seek(Help.contents_start)) return entries;
    HelpLine line;
    while (HelpReadLine(Help.file, line)) {
        if (Help.contents_end && line.offset >= Help.contents_end) break;
        if (line.marker) {
            if (HelpMarkerHas(line.text, 'E') && HelpMarkerHas(line.text, HelpContentsLetter(Help.kind))) break;
            continue;
        }
        // Stops at the number of entries indexed, so that text i here belongs to HelpContents[i].
        if (static_cast<int>(entries.size()) >= Help.contents_count) break;
        entries.emplace_back(line.text);
    }
    return entries;
}

// The first column at or after from where the find text matches the line (ignoring case),
// -1 when none.
int MatchIn(const std::string& line, const char* find, int from) {
    const size_t n = strlen(find);
    // The bound keeps the whole find text inside the line: "PAGE" in "Help page" is found at
    // column 5, and a search from 6 gives -1.
    for (size_t c = static_cast<size_t>(from < 0 ? 0 : from); c + n <= line.size(); ++c)
        if (frame::StartsWithNoCase(std::string_view(line).substr(c), find)) return static_cast<int>(c);
    return -1;
}

}  // namespace

// Breaks at the first blank from HELP_LARGE_BREAK_FROM on and drops that blank, so there are at
// most two pieces; a line with no such blank stays whole. The indexing counts these pieces and
// PageLines lays them out, so both must use this one function.
std::vector<std::string> HelpSplitLine(const std::string& line) {
    if (Help.font && line.size() >= static_cast<size_t>(HELP_LARGE_BREAK_LENGTH)) {
        const size_t blank = line.find(' ', HELP_LARGE_BREAK_FROM);
        if (blank != std::string::npos) return {line.substr(0, blank), line.substr(blank + 1)};
    }
    return {line};
}

bool HelpInContents(int32_t offset) {
    // An end of 0 means that no end marker was seen, and the section then runs on without limit.
    return Help.document && Help.contents_start > 0 && offset >= Help.contents_start &&
           (Help.contents_end == 0 || offset < Help.contents_end);
}

namespace {

// The lines of a page: the screen lines (split), or the file's text lines with the screen
// lines they take counted against the lines per page.
bool PageLines(int page, std::vector<HelpScreenLine>& lines, bool split) {
    lines.clear();
    if (!HelpPages || page < 0 || page > Help.last_page) return false;
    const int32_t start = HelpPages[page];
    // The last page has no following start; 0 switches that test off and leaves the topic's end,
    // the end of the file or the line count to stop the reading.
    const int32_t next = page < Help.last_page ? HelpPages[page + 1] : 0;
    if (!Help.file.Seek(start)) return false;
    // The topic's first line and the first line of the sub-topic's page are headings.
    bool heading = page == 0 || (Help.sub_offset && start == Help.sub_offset);
    const size_t lpp = static_cast<size_t>(HelpLinesPerPage());
    HelpLine line;
    size_t shown = 0;
    while (shown < lpp) {
        // Tested before the read, so a line that starts on the next page or past the topic is not
        // taken.
        const int64_t at = Help.file.Tell();
        if (Help.topic_end && at >= Help.topic_end) break;
        if (next && at >= next) break;
        if (!HelpReadLine(Help.file, line)) break;
        if (line.marker) {
            heading = true;
            continue;
        }
        // The heading flag is left as it is here, so it still goes to the first line that is
        // really shown.
        if (HelpInContents(line.offset)) continue;
        std::vector<std::string> pieces = HelpSplitLine(line.text);
        if (!split) {
            lines.push_back({line.text, heading});
            // A line kept whole still counts as the screen lines it would fill, so speech covers
            // the same part of the file as the drawn page.
            shown += pieces.size();
        }
        for (size_t i = 0; split && i < pieces.size() && shown < lpp; ++i, ++shown)
            lines.push_back({std::move(pieces[i]), heading});
        // Cleared only after the whole line, so both pieces of a broken heading get the heading
        // colour.
        heading = false;
    }
    return true;
}

}  // namespace

bool HelpPageLines(int page, std::vector<HelpScreenLine>& lines) { return PageLines(page, lines, true); }

bool HelpPageTextLines(int page, std::vector<HelpScreenLine>& lines) { return PageLines(page, lines, false); }

int HelpContentsPageStart(int entry) {
    // A contents page has no page number, so the row that a text page keeps for it holds one more
    // entry. With 9 lines this makes 10 entries, and entry 23 lies on the page starting at 20.
    const int per_page = HelpLinesPerPage() + 1;
    return entry < 0 ? 0 : entry - entry % per_page;
}

// Returns the index of the first entry listed, or -1 with lines empty when there is nothing to
// list.
int HelpContentsPage(int entry, std::vector<std::string>& lines) {
    lines.clear();
    const int first = HelpContentsPageStart(entry);
    if (first >= Help.contents_count) return -1;
    const std::vector<std::string> entries = ContentsEntries();
    const int per_page = HelpLinesPerPage() + 1;
    for (int i = first; i < first + per_page && i < static_cast<int>(entries.size()); ++i) lines.push_back(entries[i]);
    return lines.empty() ? -1 : first;
}

// ---------------------------------------------------------------- drawing

int HelpDrawPage(int32_t offset) {
    const int page = HelpPageOf(offset);
    std::vector<HelpScreenLine> lines;
    // The lines are fetched before anything is erased, so on failure the old page stays on the
    // screen and Help.page keeps its value.
    if (page < 0 || !HelpPageLines(page, lines) || lines.empty()) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_HELP_AVAILABLE);
        return -1;
    }
    Help.page = page;
    const int lh = HelpLineHeight();
    ui::FillRectColor(kHelpLeft, kHelpTop, kHelpRight, HelpBottom(), ui::WHITE);
    const uint32_t text_colour = Help.kind == 'T' || Help.kind == 'M' ? kHelpToolTextColour : ui::BLACK;
    for (size_t i = 0; i < lines.size(); ++i)
        DrawHelpText(kHelpTextX, kHelpTextY + static_cast<int>(i) * lh, lines[i].heading ? kHelpHeadingColour : text_colour,
                     lines[i].text);
    char number[32];
    snprintf(number, sizeof number, ui::PromptText(ui::PROMPT_PAGE_NUMBER), page + 1);
    DrawHelpText(Help.font ? kHelpPageNumberLargeX : kHelpPageNumberX, kHelpTextY + HelpLinesPerPage() * lh, ui::BLACK,
                 number);
    plat::trace("help", "page %d", page + 1);
    return 0;
}

int HelpDrawContents() {
    std::vector<std::string> lines;
    const int first = HelpContentsPage(Help.selected, lines);
    if (first < 0) return 0;
    const int lh = HelpLineHeight();
    ui::FillRectColor(kHelpLeft, kHelpTop, kHelpRight, kHelpDocumentBottom, ui::WHITE);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawHelpText(kHelpTextX, kHelpTextY + static_cast<int>(i) * lh, ui::BLACK, lines[i]);
    // Counted from 1: a first entry of 20 with 10 to a page is contents page 3.
    plat::trace("help", "contents %d", first / (HelpLinesPerPage() + 1) + 1);
    return 1;
}

// Inverting the same row twice restores it, so highlight and removal are one call; callers have to
// keep track of which row is inverted.
void HelpInvertContentsRow(int row) {
    const int lh = HelpLineHeight();
    const int y = kHelpTextY + row * lh;
    ui::InvertRectArea(kHelpTextX, y, 788, y + lh - 1);
}

void HelpShowMatch() {
    if (!Help.match.valid()) return;
    const int cw = HelpCharWidth(), lh = HelpLineHeight();
    const int x = kHelpTextX + Help.match.col * cw;
    const int y = kHelpTextY + Help.match.line * lh;
    // In the small font, a match of 4 characters at column 10 covers x 91 to 122; a match running
    // past the text area is cut at its right edge.
    const int right = std::min(kHelpRight, x + static_cast<int>(strlen(Help.find)) * cw - 1);
    ui::InvertRectArea(x, y, right, y + lh - 2);
}

// ---------------------------------------------------------------- find

bool HelpFindNext(int contents) {
    const char* find = Help.find;
    // An empty text would match at every column, so it counts as not found.
    if (!find[0]) return false;
    if (contents) {
        // The contents entries from the one after the selected entry, round once.
        const std::vector<std::string> entries = ContentsEntries();
        const int n = static_cast<int>(entries.size());
        for (int k = 1; k <= n; ++k) {
            // With 5 entries and entry 2 selected the order is 3, 4, 0, 1, 2: the selected entry
            // comes last and can be found again. Without entries the loop is not entered, so there
            // is no division by zero.
            const int i = (Help.selected + k) % n;
            const int col = MatchIn(entries[i], find, 0);
            if (col >= 0) {
                // For the contents, page holds the entry's index and line is 0; HelpFind reads it
                // that way.
                Help.match = {i, 0, col};
                return true;
            }
        }
        return false;
    }
    const int pages = Help.last_page + 1;
    if (pages <= 0) return false;
    // Matches come in the order page, line, column; the search begins after the previous
    // match (or at the current page's first line), runs to the topic's end, wraps to its
    // first page and stops at the place where it began.
    const HelpMatch from = Help.prev_match.valid() ? Help.prev_match : HelpMatch{Help.page, 0, -1};
    std::vector<HelpScreenLine> lines;
    // The starting page is visited twice, first from the starting place on and at the end up to
    // it. With 3 pages and a start on page 1 the order is 1, 2, 0, 1.
    for (int k = 0; k <= pages; ++k) {
        const int page = (from.page + k) % pages;
        if (!HelpPageLines(page, lines)) return false;
        for (int li = 0; li < static_cast<int>(lines.size()); ++li) {
            // Scope 0 searches the headings only.
            if (Help.scope == 0 && !lines[li].heading) continue;
            if (k == pages && li > from.line) break;
            int start = 0;
            if (k == 0 && li < from.line) continue;
            // One column further on, so the previous match is not found again at once; without a
            // previous match the column is -1 and this gives 0.
            if (k == 0 && li == from.line) start = from.col + 1;
            const int col = MatchIn(lines[li].text, find, start);
            if (col < 0) continue;
            // Columns past the starting one were tried in the first round. The starting column
            // itself is allowed, so a text that occurs once is found again in its old place.
            if (k == pages && li == from.line && col > from.col) break;
            Help.match = {page, li, col};
            return true;
        }
    }
    return false;
}

void HelpFind() {
    const bool contents = Help.kind == 'C' || Help.kind == 'P';
    const char* title = ui::PromptText(contents ? ui::PROMPT_TABLE_OF_CONTENTS
                                                : (Help.kind == 'T' || Help.kind == 'M') ? ui::PROMPT_TOOL_AND_MENU_HELP
                                                                                         : ui::PROMPT_ON_LINE_MANUAL);
    char message[ui::MAX_MENU_MSG + 1];
    snprintf(message, sizeof message, ui::PromptText(ui::PROMPT_SEARCHING), title);
    bool found;
    {
        // The panel is closed before the result is drawn, because the highlights invert whatever
        // pixels are on the screen.
        ui::ProgressBox panel(message, 0, ui::ProgressBox::MODE_MESSAGE);
        found = HelpFindNext(contents);
        panel.Close();
    }
    if (!found) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_TEXT_NOT_FOUND);
        return;
    }
    if (contents) {
        if (Help.contents_nav) HelpInvertContentsRow(Help.highlight_row);
        Help.selected = Help.match.page;
        HelpDrawContents();
        // The row within its page: entry 23 on the page starting at 20 is row 3. The page is drawn
        // with plain rows, so the inversion has to come after it.
        Help.highlight_row = Help.selected - HelpContentsPageStart(Help.selected);
        Help.prev_highlight_row = Help.highlight_row;
        HelpInvertContentsRow(Help.highlight_row);
        Help.selection_valid = 1;
        plat::trace("help", "match contents %d %d", Help.match.page + 1, Help.match.col);
        return;
    }
    // A page's own start leads HelpPageOf back to that page. On failure HelpDrawPage has already
    // told the user, and there is nothing to highlight.
    if (HelpDrawPage(HelpPages[Help.match.page]) < 0) return;
    HelpShowMatch();
    plat::trace("help", "match %d %d %d", Help.match.page + 1, Help.match.line, Help.match.col);
}

}  // namespace apps
