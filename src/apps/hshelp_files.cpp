// The help files: the viewer's buffers, opening a help request and cutting its topic into
// pages (the page table) and, for the manual and the lesson plan, the table of contents.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hshelp.h"
#include "hshelp_internal.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace apps {

// Loads a help file whole into memory and finds one topic in it by its marker lines, noting byte
// offsets instead of copying text. HelpOpen fills Help.kind, Help.ref and Help.file;
// HelpIndexTopic then makes one pass with HelpReadLine, writes page starts to HelpPages and
// entries to HelpContents, and leaves the page to show in Help.page. It needs the buffers from
// HelpAllocBuffers and a file already open, or it returns -1. Later readers seek back to the
// stored offsets, so these hold only while the same file stays loaded.
int32_t* HelpPages = nullptr;
char* HelpSpeech = nullptr;
HelpContentsEntry* HelpContents = nullptr;
HelpState Help;

// Allocates only what is still null, so a second call leaks nothing; with allocate zero it just
// clears the buffers that exist.
void HelpAllocBuffers(int allocate) {
    if (allocate) {
        if (!HelpPages) HelpPages = new int32_t[HELP_PAGE_ENTRIES];
        if (!HelpSpeech) HelpSpeech = new char[HELP_SPEECH_SIZE];
        if (!HelpContents) HelpContents = new HelpContentsEntry[HELP_CONTENTS_ENTRIES];
    }
    if (HelpPages) memset(HelpPages, 0, sizeof(int32_t) * HELP_PAGE_ENTRIES);
    if (HelpSpeech) memset(HelpSpeech, 0, HELP_SPEECH_SIZE);
    if (HelpContents) memset(HelpContents, 0, sizeof(HelpContentsEntry) * HELP_CONTENTS_ENTRIES);
}

// The pointers go back to null because HelpAllocBuffers, HelpIndexTopic and HelpPageOf test them
// to learn whether the buffers exist.
void HelpFreeBuffers() {
    delete[] HelpPages;
    delete[] HelpSpeech;
    delete[] HelpContents;
    HelpPages = nullptr;
    HelpSpeech = nullptr;
    HelpContents = nullptr;
}

// An unknown letter gives an empty name, which HelpOpen takes as a failure before it touches the
// disk.
const char* HelpFileOf(char kind) {
    switch (kind) {
        case 'T': case 'M': return HELP_TOOLS_FILE;
        case 'D': case 'C': return HELP_MANUAL_FILE;
        case 'L': case 'P': return HELP_LESSON_FILE;
        default: return "";
    }
}

char HelpContentsLetter(char kind) { return kind == 'L' || kind == 'P' ? 'P' : 'C'; }

// Kind, reference and document flag are set before the load and stay set when it fails. A null ref
// becomes an empty one, and a given path takes the place of the kind's own file.
bool HelpOpen(char kind, const char* ref, const char* path) {
    HelpClose();
    Help.kind = kind;
    snprintf(Help.ref, sizeof Help.ref, "%s", ref ? ref : "");
    Help.document = kind == 'D' || kind == 'L' || kind == 'C' || kind == 'P';
    const char* file = path ? path : HelpFileOf(kind);
    if (!file[0]) return false;
    return HelpLoad(file, Help.file);
}

void HelpClose() {
    Help.file.bytes.clear();
    // clear() alone keeps the capacity; this asks for the file's memory to be given back.
    Help.file.bytes.shrink_to_fit();
    Help.file.pos = 0;
    Help.file.open = false;
}

bool HelpText::Seek(int64_t offset) {
    // An offset equal to the size is accepted: it is the end of the file, where the next
    // HelpReadLine returns false. A refused offset leaves the position as it was.
    if (!open || offset < 0 || offset > static_cast<int64_t>(bytes.size())) return false;
    pos = offset;
    return true;
}

bool HelpLoad(const char* device_path, HelpText& text) {
    text.bytes.clear();
    text.pos = 0;
    // The text stays closed until the load has succeeded, so after an early return Seek and
    // HelpReadLine refuse it.
    text.open = false;
    plat::File f;
    if (!f.open(device_path, plat::kFileRead, plat::Disposition::OpenExisting)) return false;
    const int64_t size = f.size();
    if (size < 0 || size > HELP_FILE_MAX) {
        plat::trace("help", "error \"%s\" %lld bytes", plat::trace_quoted(device_path, {.latin1 = true}).c_str(), static_cast<long long>(size));
        return false;
    }
    text.bytes.resize(static_cast<size_t>(size));
    size_t got = 0;
    // One read may bring fewer bytes than asked for, so it is repeated until the buffer is full or
    // nothing more comes.
    while (got < text.bytes.size()) {
        const int64_t n = f.read(text.bytes.data() + got, text.bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Cuts the buffer to what was really read, since its size is the limit that Seek and
    // HelpReadLine go by.
    text.bytes.resize(got);
    text.open = true;
    return true;
}

// Both the page table and the drawing count with this, so after a change of Help.font the topic
// must be indexed again or its pages would no longer match their offsets.
int HelpLinesPerPage() {
    if (Help.document) return Help.font ? 9 : 20;
    return Help.font ? 13 : 28;
}
int HelpLineHeight() { return Help.font ? HELP_LARGE_LINE_HEIGHT : HELP_SMALL_LINE_HEIGHT; }
int HelpCharWidth() { return Help.font ? 15 : 8; }

// ---------------------------------------------------------------- reading lines

bool HelpReadLine(HelpText& file, HelpLine& line) {
    const int64_t size = static_cast<int64_t>(file.bytes.size());
    if (!file.open || file.pos >= size) return false;
    line.offset = static_cast<int32_t>(file.pos);
    // Looks for the CR only within one piece. A line of 200 characters comes back as 127 and then
    // 73, the second call going on where the first stopped.
    const size_t n = static_cast<size_t>(std::min<int64_t>(HELP_LINE_SIZE, size - file.pos));
    const char* at = file.bytes.data() + file.pos;
    const char* cr = static_cast<const char*>(memchr(at, '\r', n));
    const size_t len = cr ? static_cast<size_t>(cr - at) : n;
    memcpy(line.text, at, len);
    line.text[len] = 0;
    file.pos += static_cast<int64_t>(len);
    if (cr) {
        ++file.pos;
        if (file.pos < size && file.bytes[static_cast<size_t>(file.pos)] == '\n') ++file.pos;
    }
    line.next = static_cast<int32_t>(file.pos);
    // Taken before a marker is cut to its braces, so that HelpIndexTopic can still tell a
    // full-length piece by it.
    line.length = static_cast<int>(strlen(line.text));
    // A line with only one kind of brace is ordinary text. From "x{a}y{b}z" the marker kept is
    // "{a}y{b}".
    char* open = strchr(line.text, '{');
    char* close = strrchr(line.text, '}');
    line.marker = open && close;
    if (!line.marker) return true;
    // Only the text from the first '{' to the last '}' counts (nothing when the last '}'
    // comes before the first '{').
    if (close > open) {
        close[1] = 0;
        // Source and target overlap, hence memmove; the extra byte is the terminator.
        memmove(line.text, open, strlen(open) + 1);
    } else {
        line.text[0] = 0;
    }
    return true;
}

const char* HelpFindRef(const char* marker, const char* ref) {
    const size_t n = strlen(ref);
    // strstr finds an empty string everywhere, so an empty reference is turned away here.
    if (n == 0) return nullptr;
    for (const char* p = strstr(marker, ref); p; p = strstr(p + 1, ref)) {
        // A reference is matched whole: "{M10" is not a part of "{M1078 B}" nor "{Document" of
        // "{Documents}". What follows it must not continue the reference's last character.
        const unsigned char last = static_cast<unsigned char>(ref[n - 1]);
        // At the marker's end this is the terminator, neither digit nor letter, so a reference
        // standing last still matches.
        const unsigned char next = static_cast<unsigned char>(p[n]);
        const bool continues = (isdigit(last) && isdigit(next)) || (isalpha(last) && isalpha(next));
        if (!continues) return p;
    }
    return nullptr;
}

bool HelpMarkerHas(const char* marker, char letter) { return strchr(marker, letter) != nullptr; }

// ---------------------------------------------------------------- indexing

namespace {

// Adds a page starting at offset; false when the table is full (its last entry stays 0).
bool AddPage(int& count, int32_t offset) {
    // One entry is held back so that the closing zero HelpIndexTopic writes at HelpPages[count]
    // stays inside the table.
    if (count >= HELP_PAGE_ENTRIES - 1) {
        Help.pages_cut = 1;
        return false;
    }
    HelpPages[count++] = offset;
    return true;
}

}  // namespace

// Returns 0 even when the topic is not found; Help.last_page is then -1 and Help.begun 0. A return
// of -1 means that the buffers are missing or the file cannot be positioned.
int HelpIndexTopic(int with_contents) {
    Help.match = {};
    Help.prev_match = {};
    Help.lines_per_page = HelpLinesPerPage();
    Help.begun = Help.ended = Help.pages_cut = Help.contents_cut = Help.long_lines = 0;
    Help.topic_end = 0;
    Help.sub_offset = 0;
    Help.contents_start = Help.contents_end = 0;
    Help.contents_count = 0;
    Help.last_page = -1;
    if (!HelpPages || !HelpContents) return -1;
    memset(HelpPages, 0, sizeof(int32_t) * HELP_PAGE_ENTRIES);
    if (with_contents) memset(HelpContents, 0, sizeof(HelpContentsEntry) * HELP_CONTENTS_ENTRIES);
    if (!Help.file.Seek(0)) return -1;

    // The begin and end markers name the topic; a sub-topic's marker holds the whole
    // reference followed by '}'.
    char base[HELP_REF_SIZE];
    // For the reference "{D5:2", base becomes "{D5" and sub "{D5:2}". Without a colon sub stays
    // empty and no sub-topic is looked for.
    snprintf(base, sizeof base, "%s", Help.ref);
    char sub[HELP_REF_SIZE + 1] = {};
    if (char* colon = strchr(base, ':')) {
        snprintf(sub, sizeof sub, "%s}", Help.ref);
        *colon = 0;
    }
    const char contents_letter = HelpContentsLetter(Help.kind);
    const int lpp = Help.lines_per_page;

    int count = 0;           // pages in the table
    int lines = 0;           // screen lines on the last page
    bool in_contents = false;
    int entry_number = 0;
    bool sub_pending = false;
    HelpLine line;
    while (HelpReadLine(Help.file, line)) {
        if (line.length >= HELP_LINE_SIZE) Help.long_lines = 1;
        if (!Help.begun) {
            if (!line.marker || !HelpMarkerHas(line.text, 'B') || !HelpMarkerHas(line.text, Help.kind) ||
                !HelpFindRef(line.text, base))
                continue;
            Help.begun = 1;
            int32_t start = line.next;
            if (Help.kind == 'T' || Help.kind == 'M') {
                // Markers right after a tool or menu topic's begin belong to it.
                HelpLine more;
                while (HelpReadLine(Help.file, more) && more.marker &&
                       !(HelpMarkerHas(more.text, 'E') && HelpFindRef(more.text, base)))
                    start = more.next;
                // The loop above has read one line too many, either the first text line or the
                // topic's end marker; going back lets the main loop see it.
                if (!Help.file.Seek(start)) return -1;
            }
            AddPage(count, start);
            lines = 0;
            continue;
        }
        if (line.marker) {
            const char* m = line.text;
            if (HelpMarkerHas(m, 'E') && HelpMarkerHas(m, Help.kind) && HelpFindRef(m, base)) {
                Help.topic_end = line.next;
                Help.ended = 1;
                break;
            }
            if (with_contents && HelpMarkerHas(m, contents_letter)) {
                if (HelpMarkerHas(m, 'B')) {
                    in_contents = true;
                    Help.contents_start = line.next;
                    entry_number = 0;
                } else if (HelpMarkerHas(m, 'E')) {
                    in_contents = false;
                    Help.contents_end = line.next;
                } else if (strlen(m) > 2) {
                    // The number is read from the third character on: "{C12}" gives 12. Inside the
                    // contents it belongs to the next entry line; outside, it marks the place that
                    // entry leads to.
                    const int number = atoi(m + 2);
                    if (in_contents) {
                        entry_number = number;
                    } else if (number) {
                        // Only entries already read can be given their target, so the contents
                        // section has to come before the places it names.
                        for (int i = 0; i < Help.contents_count; ++i)
                            if (HelpContents[i].number == number) HelpContents[i].offset = line.next;
                    }
                }
                continue;
            }
            if (sub[0] && strstr(m, sub)) sub_pending = true;
            continue;
        }
        // Contents lines become entries and are not counted on any page; PageLines leaves them out
        // in turn through HelpInContents.
        if (in_contents) {
            if (Help.contents_count < HELP_CONTENTS_ENTRIES) {
                HelpContents[Help.contents_count++] = {entry_number, 0};
            } else {
                Help.contents_cut = 1;
            }
            entry_number = 0;
            continue;
        }
        if (sub_pending) {
            // The sub-topic opens a page of its own.
            sub_pending = false;
            // On a page still empty no break is needed: HelpPageOf finds that page from sub_offset
            // all the same.
            if (lines > 0 && AddPage(count, line.offset)) lines = 0;
            Help.sub_offset = line.offset;
            // Once found, the sub-topic is dropped from the reference, so indexing again looks for
            // the topic alone.
            if (char* colon = strchr(Help.ref, ':')) *colon = 0;
        }
        // A line broken in two that would not fit on the page any more begins the next one,
        // so that no part of it falls between two pages.
        const int shown = static_cast<int>(HelpSplitLine(line.text).size());
        // With 9 lines to a page and 8 taken, a line of two pieces makes 10 and moves on whole.
        if (lines > 0 && lines + shown > lpp) {
            if (!AddPage(count, line.offset)) break;
            lines = 0;
        }
        lines += shown;
        // The next page is opened as soon as this one is full, before it is known whether more
        // text follows.
        if (lines >= lpp) {
            if (!AddPage(count, line.next)) break;   // the table is full: the topic is cut here
            lines = 0;
        }
    }
    // A last page without lines is dropped.
    if (count > 0 && lines == 0) HelpPages[--count] = 0;
    HelpPages[count] = 0;
    Help.last_page = count - 1;
    Help.page = count > 0 ? HelpPageOf(Help.sub_offset ? Help.sub_offset : HelpPages[0]) : 0;
    if (Help.page < 0) Help.page = 0;
    plat::trace("help", "open %c \"%s\" pages %d", Help.kind, plat::trace_quoted(Help.ref, {.latin1 = true}).c_str(), count);
    if (Help.pages_cut) plat::trace("help", "error \"%s\" more than %d pages", plat::trace_quoted(Help.ref, {.latin1 = true}).c_str(), HELP_PAGE_ENTRIES - 1);
    if (Help.contents_cut)
        plat::trace("help", "error \"%s\" more than %d contents entries", plat::trace_quoted(Help.ref, {.latin1 = true}).c_str(), HELP_CONTENTS_ENTRIES);
    return 0;
}

int HelpPageOf(int32_t offset) {
    if (!HelpPages || Help.last_page < 0) return -1;
    int page = 0;
    // Page starts ascend, so the last one not past the offset wins: with starts 100, 900 and 1700,
    // offset 1000 gives page 1. An offset before the first start gives page 0.
    for (int i = 1; i <= Help.last_page; ++i)
        if (HelpPages[i] <= offset) page = i;
    return page;
}

}  // namespace apps
