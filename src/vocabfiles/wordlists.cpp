// Word Lists (wordlists.h): the list files, their import, saving, renaming, deleting, backing
// up, the default lists, applying a list and the mask status line.
#include "wordlists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "VocMask.h"
#include "divevav_pending.h"
#include "device/transfer_storage.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "mti.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "seqlists.h"
#include "seqsets.h"
#include "ui/filebrws.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/page.h"

namespace vocabfiles {

// ---------------------------------------------------------------- reading lines

bool WordListLines::Emit() {
    // All line state is cleared here, cut and nul flags included, so nothing of one line reaches
    // the next. A false from the callback sets stopped_, after which Feed takes no more bytes and
    // Finish delivers nothing.
    pending_ = false;
    const bool go = fn_(line_, cut_);
    line_.clear();
    cut_ = nul_ = false;
    if (!go) stopped_ = true;
    return go;
}

// Lines may end in CR, LF or CR LF, and a block may end anywhere, because the state lives in
// members between calls. For "a\r\nb\n\nc" the callback gets "a", "b" and an empty line; "c" waits
// for Finish. The result is false once the callback has asked to stop.
bool WordListLines::Feed(const char* data, size_t n) {
    for (size_t i = 0; i < n && !stopped_; ++i) {
        const char c = data[i];
        // The LF of a CR LF pair was already answered by its CR. afterCr_ survives between calls,
        // so a pair split over two blocks still counts as one line end. Clearing it here makes a
        // second LF count as an empty line.
        if (c == '\n' && afterCr_) {
            afterCr_ = false;
            continue;
        }
        afterCr_ = c == '\r';
        if (c == '\n' || c == '\r') {
            Emit();
            continue;
        }
        pending_ = true;
        // A zero byte ends the text of its line as it would end a C string: the rest up to the
        // line end is dropped, and this does not count as a cut.
        if (c == 0) nul_ = true;
        if (nul_) continue;
        // At most keep_ characters are stored, so a huge line costs no memory. The cut flag tells
        // the callback that more followed.
        if (line_.size() < keep_)
            line_ += c;
        else
            cut_ = true;
    }
    return !stopped_;
}

// Delivers a last line that has no line end. Text that ends in a line end has pending_ false here,
// so no extra empty line appears.
void WordListLines::Finish() {
    if (pending_ && !stopped_) Emit();
}

// False means only that the file could not be opened. A callback that stops early still gives
// true, so a caller that must know about the stop has to record it itself, as WordCollector does
// with full.
bool ReadWordListFile(const std::string& path, size_t keep, const WordListLines::Fn& fn) {
    plat::File file;
    if (!file.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) return false;
    WordListLines lines(keep, fn);
    std::unique_ptr<char[]> buffer(new char[65536]);
    for (;;) {
        const int64_t n = file.read(buffer.get(), 65536);
        if (n <= 0) break;
        if (!lines.Feed(buffer.get(), static_cast<size_t>(n))) return true;
    }
    // Reached only when the reading was not stopped; without it, a last word with no line end
    // would be lost.
    lines.Finish();
    return true;
}

// ---------------------------------------------------------------- import

namespace {

constexpr unsigned char kCurlyApostrophe = 146;
constexpr char kCutMark = '\x85';

// The word a line of an imported file speaks ("" when none).
std::string LineWord(std::string line) {
    // Done before the word search, so that a word typed with the curly apostrophe is treated like
    // one with the plain apostrophe. The cast is needed because 146 does not fit a signed char,
    // and the replacement compares char values.
    std::replace(line.begin(), line.end(), static_cast<char>(kCurlyApostrophe), '\'');
    char word[vocab::WORD_SIZE] = {};
    const int n = vocab::MessageHasWord(line.c_str(), word);
    // A positive result serves as the word's length and is held to WORD_MAX, so the copy stays
    // within the buffer.
    return n > 0 ? std::string(word, static_cast<size_t>(std::min(n, vocab::WORD_MAX))) : std::string();
}

// Shows prompt 831 with the limit.
void SayListTooLong() {
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::TXT[ui::PROMPT_WORD_LIST_TOO_LONG], WORD_LIST_MAX_WORDS);
    ui::message_box(ui::MB_OK, text);
}

// Words taken from lines until the limit; a further word sets *full.
struct WordCollector {
    std::vector<std::string> words;
    bool full = false;
    // Returns false to stop the reader. Lines without a word are passed over before the limit is
    // tested, so a file with exactly the permitted number of words followed by blank lines does
    // not set full.
    bool Take(const std::string& line) {
        std::string word = LineWord(line);
        if (word.empty()) return true;
        if (static_cast<int>(words.size()) >= WORD_LIST_MAX_WORDS) {
            full = true;
            return false;
        }
        words.push_back(std::move(word));
        return true;
    }
};

}  // namespace

// Gives the words in the order of the text, duplicates included; sorting and dropping happen in
// SortedWordListText. Finish can be called even after a stop, since it checks for that itself.
// full may be null.
std::vector<std::string> ExtractWordListWords(const std::string& text, bool* full) {
    WordCollector c;
    WordListLines lines(WORD_LIST_IMPORT_LINE, [&](const std::string& line, bool) { return c.Take(line); });
    lines.Feed(text.data(), text.size());
    lines.Finish();
    if (full) *full = c.full;
    // The explicit move is needed because a member of a local object is not moved on return by
    // itself; without it the whole list would be copied.
    return std::move(c.words);
}

// Builds the bytes of a list file, one word to a line, each closed by CR LF. The vector is taken
// by value because it is sorted in place; a caller that is done with its words can move them in.
std::string SortedWordListText(std::vector<std::string> words) {
    std::stable_sort(words.begin(), words.end(),
                     [](const std::string& a, const std::string& b) { return SeqTextCompareNoCase(a.c_str(), b.c_str()) < 0; });
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        // Only identical neighbours are dropped, and the test is exact although the sort ignores
        // case. From "cat", "Dog", "cat", "dog" come "cat", "Dog", "dog".
        if (i > 0 && words[i] == words[i - 1]) continue;
        out += words[i];
        out += "\r\n";
    }
    return out;
}

// Reads the whole source before anything is written, so a source that cannot be opened leaves the
// destination as it was. That case shows a message; a failed write gives 0 without one.
int SortWordListFile(const char* source, const char* destination) {
    WordCollector c;
    const bool opened = ReadWordListFile(source, WORD_LIST_IMPORT_LINE, [&](const std::string& line, bool) { return c.Take(line); });
    if (!opened) {
        char text[ui::MAX_MSGBOX_LEN + 1];
        snprintf(text, sizeof text, ui::TXT[ui::PROMPT_ERROR_OPENING_FILE_IN_USE], source);
        ui::message_box(ui::MB_OK, text);
        return 0;
    }
    // Too many words is not a failure: the user is told, and the words taken up to the limit are
    // still saved.
    if (c.full) SayListTooLong();
    const std::string bytes = SortedWordListText(std::move(c.words));
    return plat::write_file_atomic(destination, bytes) ? 1 : 0;
}

// ---------------------------------------------------------------- names

std::string WordListPath(const std::string& name) {
    // An empty result stands for an unusable name, and callers must test for it before touching a
    // file. The name is expected without its extension, which is added below.
    if (name.empty() || name.size() > static_cast<size_t>(WORD_LIST_NAME_MAX) || !plat::valid_data_name(name)) return {};
    if (name.find_first_of("*?:<>|\"") != std::string::npos) return {};
    return std::string(WORD_LIST_FOLDER) + name + ".txt";
}

// Refills the shared MaskNames table, so indexes and name pointers from an earlier listing no
// longer hold. A null pattern lists the word list folder. The result is 0 only when the folder is
// not found; an existing folder with no files gives 1 and a count of 0.
int ListWordListFiles(const char* pattern) {
    MaskNames.count = 0;
    const std::string listing = pattern ? std::string(pattern) : std::string(WORD_LIST_FOLDER) + "*.*";
    const std::vector<plat::FindEntry> entries = plat::find_files(listing);
    // The error has to be read right after the search, before another file call can replace it. It
    // separates a missing folder from an empty one.
    if (entries.empty() && plat::file_last_error() == plat::FileError::PathNotFound) return 0;
    for (const plat::FindEntry& e : entries) {
        if (MaskNames.count >= MASK_NAMES_MAX) break;
        if (e.is_directory() || !e.exact_name) continue;
        // Two different dots matter. The part before the first must not be empty, so ".txt" is
        // passed over, while the shown name is cut at the last: "a.b.txt" is listed as "a.b". The
        // length limit is tested on the full name, extension included.
        const size_t firstDot = e.name.find('.');
        const size_t base = firstDot == std::string::npos ? e.name.size() : firstDot;
        if (base == 0 || base > static_cast<size_t>(WORD_LIST_NAME_MAX) || e.name.size() > static_cast<size_t>(WORD_LIST_NAME_MAX))
            continue;
        const std::string name = e.name.substr(0, e.name.rfind('.') == std::string::npos ? e.name.size() : e.name.rfind('.'));
        snprintf(MaskNames.name[MaskNames.count++], MASK_NAME_SIZE, "%s", name.c_str());
    }
    return 1;
}

// ---------------------------------------------------------------- status line

std::string MaskStatusText(bool oneLine) {
    // VocMaskListLoaded is 0 for nothing loaded, 2 for a set and otherwise a word list. With
    // nothing loaded, the modified flag adds a second line saying that some words are masked.
    char text[ui::MAX_MSGBOX_LEN + 1];
    const int loaded = frame::status.VocMaskListLoaded;
    const bool modified = frame::status.bVocMaskListModified != 0;
    if (loaded) {
        int prompt = 0;
        if (loaded == 2)
            prompt = modified ? ui::PROMPT_USING_SET_WITH_CHANGES : ui::PROMPT_USING_SET_NO_CHANGES;
        else
            prompt = modified ? ui::PROMPT_USING_WORD_LIST_WITH_CHANGES : ui::PROMPT_USING_WORD_LIST_NO_CHANGES;
        // The cast hands snprintf a plain character pointer, which a variadic call needs, rather
        // than the setting object itself.
        snprintf(text, sizeof text, ui::TXT[prompt], static_cast<const char*>(frame::status.VocMaskListName));
    } else {
        snprintf(text, sizeof text, "%s%s%s", ui::TXT[ui::PROMPT_NO_MASK_SET_LOADED], modified ? "\n" : "",
                 modified ? ui::TXT[ui::PROMPT_SOME_WORDS_MASKED] : "");
    }
    std::string out = text;
    if (oneLine) std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

namespace {
// Right and bottom lie just outside the area: the fills below subtract one and so cover 4 to 384
// across and 73 to 134 down, while the text drawing gets the rectangle unchanged.
constexpr plat::Rect kMaskStatusRect{4, 73, 385, 135};
}

// With a nonzero argument nothing is drawn unless masking is on. The area is filled first so that
// a shorter text leaves no remains of a longer one.
void DrawMaskStatus(int onlyWhileMasking) {
    if (onlyWhileMasking && !frame::status.VocabMasking) return;
    const std::string text = MaskStatusText(false);
    ui::FillRectColor(kMaskStatusRect.left, kMaskStatusRect.top, kMaskStatusRect.right - 1, kMaskStatusRect.bottom - 1, ui::WHITE);
    ui::DrawTextInRect(ui::WHITE, ui::BLACK, 2, text.substr(0, ui::BUF256 - 1).c_str(), kMaskStatusRect,
                       plat::DT_LEFT | plat::DT_WORDBREAK);
    plat::trace("wordlist", "status \"%s\"", plat::trace_quoted(MaskStatusText(true), {.latin1 = true}).c_str());
}

// Blanks the area without changing the state behind it, so a later DrawMaskStatus brings the text
// back.
void ClearMaskStatus() {
    ui::FillRectColor(kMaskStatusRect.left, kMaskStatusRect.top, kMaskStatusRect.right - 1, kMaskStatusRect.bottom - 1, ui::WHITE);
}

// ---------------------------------------------------------------- applying

namespace {

// A text folded as stricmp folds it.
std::string FoldedText(const std::string& text) {
    std::string out = text;
    for (char& ch : out) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Capitals lie 32 below their small letters in both ranges: 65 becomes 97 and 201 becomes
        // 233. Code 215 lies inside the second range but is the multiplication sign, not a letter.
        // Keys and look-ups must both pass through here or they would not meet.
        if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 220 && c != 215)) ch = static_cast<char>(c + 32);
    }
    return out;
}

// A line of a list as an entry's word would hold it: over 32 characters it keeps 31 and the
// cut mark, as the words of the index do.
std::string ListLineWord(const std::string& line, bool cut) {
    // A line of exactly 32 characters stays whole; one of 33 becomes its first 31 plus the mark,
    // again 32 long. An entry's cut word that was saved to a list therefore finds its entry again.
    if (line.size() > static_cast<size_t>(SEQ_TEXT_MAX) || cut) return line.substr(0, SEQ_TEXT_MAX - 1) + kCutMark;
    return line;
}

// The panel an apply advances every 100 lines.
ui::ProgressBox* g_wordlist_panel = nullptr;

void SetListInUseAfterApply(const std::string& name, int merge) {
    // Merging into a loaded list or set keeps that one's name, as the merged file only adds to it.
    // With nothing loaded, a merge takes over the new name but leaves the modified flag as it was.
    if (merge && frame::status.VocMaskListLoaded) return;
    frame::StringSettingCopy(frame::status.VocMaskListName, name.c_str());
    frame::IntSettingSet(frame::status.VocMaskListLoaded, 1);
    if (!merge) frame::IntSettingSet(frame::status.bVocMaskListModified, 0);
}

}  // namespace

namespace {

// Applies the lines a reader gives (read(lines) feeds them) to the lists.
WordListApply ApplyWordListLines(int merge, const std::function<void(WordListLines&)>& read) {
    WordListApply r;
    // Without merge, every entry is masked first and the lines then unmask theirs; with merge,
    // words already unmasked stay so.
    if (!merge) SetAllMasks(1);
    // Every entry by its folded word: one look-up a line.
    std::unordered_multimap<std::string, SeqRecord*> byWord;
    // A multimap is used because several entries can share a folded word, and one line must unmask
    // them all. It holds borrowed record pointers, so the records have to stay in place until the
    // reading ends.
    for (int i = 0; i < SeqLists.count && SeqLists.all; ++i) byWord.emplace(FoldedText(SeqLists.all[i]->text), SeqLists.all[i]);
    // One character more than an entry can hold is kept, so that a line of 33 is seen to be too
    // long by its size alone; anything longer also arrives with cut set.
    WordListLines lines(SEQ_TEXT_MAX + 1, [&](const std::string& line, bool cut) {
        // Here every line counts towards the limit, empty ones too, unlike an import, where only
        // words found count. The line after the last permitted one sets tooLong and stops the
        // reader; what was unmasked before it stays unmasked.
        if (r.lines >= WORD_LIST_MAX_WORDS) {
            r.tooLong = true;
            return false;
        }
        ++r.lines;
        if (r.lines % 100 == 0 && g_wordlist_panel) g_wordlist_panel->Update(r.lines);
        if (line.empty()) return true;
        const std::string word = ListLineWord(line, cut);
        const auto range = byWord.equal_range(FoldedText(word));
        if (range.first == range.second) {
            if (static_cast<int>(r.rejected.size()) < WORD_LIST_MAX_WORDS) r.rejected.push_back(word);
            return true;
        }
        for (auto it = range.first; it != range.second; ++it) {
            // Entries that are already unmasked are passed over, so a word repeated in the list is
            // counted once in unmasked and its entry is not processed again.
            if (!it->second->masked) continue;
            it->second->masked = 0;
            ApplyEntryMask(it->second, 0);
            ++r.unmasked;
        }
        return true;
    });
    read(lines);
    return r;
}

}  // namespace

// Changes the masks and nothing else: re-sorting the lists and recording the list in use are left
// to the caller, as ApplyNamed does. True means the file was opened, even when the line limit
// stopped the reading.
bool ApplyWordListPath(const std::string& path, int merge, WordListApply* result) {
    plat::File file;
    // The file is opened before ApplyWordListLines runs, because that may mask every entry at
    // once. A file that cannot be opened thus leaves the masks untouched.
    if (!file.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) return false;
    WordListApply r = ApplyWordListLines(merge, [&](WordListLines& lines) {
        std::unique_ptr<char[]> buffer(new char[65536]);
        for (;;) {
            const int64_t n = file.read(buffer.get(), 65536);
            if (n <= 0) break;
            if (!lines.Feed(buffer.get(), static_cast<size_t>(n))) return;
        }
        lines.Finish();
    });
    if (result) *result = std::move(r);
    return true;
}

// Does for text in memory what ApplyWordListPath does for a file, with the same limit and the same
// work left to the caller.
WordListApply ApplyWordListText(const std::string& text, int merge) {
    return ApplyWordListLines(merge, [&](WordListLines& lines) {
        if (lines.Feed(text.data(), text.size())) lines.Finish();
    });
}

std::string RejectedWordsPath(const char* listName) {
    char name[ui::MAX_MSGBOX_LEN + 1];
    // The prompt text is the format of the file name and takes the area's name, then the list's; a
    // null list name counts as empty.
    snprintf(name, sizeof name, ui::TXT[ui::PROMPT_REJECTED_WORDS_FILE], vocab::dbFolders.CurrentAreaName, listName ? listName : "");
    // The name may not leave the folder: separators of the area's or the list's name become
    // blanks.
    std::string file = name;
    for (char& c : file)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 32) c = ' ';
    // The folder is added only after the cleaning, which would otherwise blank its own separators.
    return std::string(REJECTED_WORDS_FOLDER) + file;
}

// Writes the words in the order given, one to a line, and reports success or failure to the user
// either way. Because of the message box it belongs only in paths that may show dialogs.
int SaveRejectedWords(const std::string& path, const std::vector<std::string>& words) {
    std::string bytes;
    for (const std::string& w : words) bytes += w + "\r\n";
    const bool written = plat::write_file_atomic(path, bytes);
    char text[ui::MAX_MSGBOX_LEN + 1];
    if (written)
        snprintf(text, sizeof text, ui::TXT[ui::PROMPT_WORDS_SAVED_TO], static_cast<int>(words.size()), path.c_str());
    else
        snprintf(text, sizeof text, ui::TXT[ui::PROMPT_WORDS_NOT_SAVED_TO], path.c_str());
    ui::message_box(ui::MB_OK, text);
    return written ? 1 : 0;
}

namespace {

int ApplyNamed(const std::string& name, int merge, bool dialogs, WordListApply* out) {
    const std::string path = WordListPath(name);
    WordListApply r;
    // A bad name ends here and an unopened file further down, both before any mask or setting has
    // changed.
    if (path.empty()) return 0;
    std::unique_ptr<ui::ProgressBox> panel;
    // A panel is made only when dialogs are wanted and no other progress display is active.
    // ApplyWordListLines tolerates a null panel.
    if (dialogs && !ui::menuState.ProgressActive)
        panel = std::make_unique<ui::ProgressBox>(ui::TXT[ui::PROMPT_PLEASE_WAIT], 0, ui::ProgressBox::MODE_COUNTER, "%d");
    g_wordlist_panel = panel.get();
    const bool opened = ApplyWordListPath(path, merge, &r);
    // The panel belongs to this call, so the shared pointer is cleared at once; otherwise a later
    // apply without a panel would use a destroyed object.
    g_wordlist_panel = nullptr;
    if (!opened) return 0;
    if (dialogs && r.tooLong) SayListTooLong();
    if (dialogs && !r.rejected.empty()) {
        // The panel is closed before the question so that the two are not on the screen together.
        if (panel) panel->Close();
        char text[ui::MAX_MSGBOX_LEN + 1];
        snprintf(text, sizeof text, ui::TXT[ui::PROMPT_WORDS_NOT_FOUND_SAVE_Q], static_cast<int>(r.rejected.size()), name.c_str());
        if (ui::message_box(ui::MB_YESNO, text) == ui::MB_ANSWER_YES) SaveRejectedWords(RejectedWordsPath(name.c_str()), r.rejected);
    }
    SetListInUseAfterApply(name, merge);
    // Entries have changed between masked and unmasked, so the sorted lists are rebuilt and the
    // icon table is marked stale only now, once, instead of after each word.
    ResortSequenceLists();
    maskState.bMaskedIconTableStale = 1;
    plat::trace("wordlist", "apply \"%s\" unmasked %d rejected %zu", plat::trace_quoted(name, {.latin1 = true}).c_str(), r.unmasked,
                r.rejected.size());
    // The result is moved out last because the trace above still reads it.
    if (out) *out = std::move(r);
    return 1;
}

}  // namespace

int ApplyWordList(int dialog, int merge, int index) {
    // The index refers to the latest ListWordListFiles, so a new listing between choosing and
    // applying would change what it means.
    if (index < 0 || index >= MaskNames.count) return 0;
    (void)dialog;
    return ApplyNamed(MaskNames.name[index], merge, true, nullptr);
}

// The silent form for callers without a screen dialogue: a too long list and unknown words are not
// announced but can be read from result, which may be null and is left alone on failure.
int ApplyWordListNamed(const std::string& name, int merge, WordListApply* result) {
    return ApplyNamed(name, merge, false, result);
}

// ---------------------------------------------------------------- saving

namespace {

// The unmasked words in list order, each once, at most 5000 (*full when more were left out).
std::string UnmaskedWordsText(bool* full) {
    std::string out;
    std::unordered_map<std::string, bool> written;
    int count = 0;
    *full = false;
    for (int i = 0; i < SeqLists.unmaskedCount && SeqLists.unmasked; ++i) {
        const std::string text = SeqLists.unmasked[i]->text;
        // Repeats are compared exactly, so words that differ only in case are both kept. The test
        // comes before the limit, so a repeat after the last permitted word does not set full.
        if (written.count(text)) continue;
        if (count >= WORD_LIST_MAX_WORDS) {
            *full = true;
            break;
        }
        written[text] = true;
        ++count;
        out += text + "\r\n";
    }
    return out;
}

int WriteUnmaskedWords(const std::string& path, bool dialogs) {
    bool full = false;
    const std::string bytes = UnmaskedWordsText(&full);
    if (full && dialogs) SayListTooLong();
    // The result is not looked at, since the folder usually exists already; if it truly cannot be
    // made, the write below fails and gives 0.
    plat::create_directory("\\Storage Card\\WordLists");
    return plat::write_file_atomic(path, bytes) ? 1 : 0;
}

void SetListInUseAfterSave(const std::string& name) {
    // Whatever was in use before, a set included, is replaced by the saved list, marked as a word
    // list without changes.
    frame::StringSettingCopy(frame::status.VocMaskListName, name.c_str());
    frame::IntSettingSet(frame::status.VocMaskListLoaded, 1);
    frame::IntSettingSet(frame::status.bVocMaskListModified, 0);
}

std::string WithoutTxt(const std::string& name) {
    // Case is ignored and one ending is removed: "Animals.TXT" becomes "Animals" and "x.txt.txt"
    // becomes "x.txt". A bare ".txt" becomes empty, which WordListPath then refuses.
    if (name.size() >= 4 && frame::stricmp(name.c_str() + name.size() - 4, ".txt") == 0) return name.substr(0, name.size() - 4);
    return name;
}

}  // namespace

// Saves without asking, even over an existing file of that name. With nothing unmasked it returns
// 0, whereas SaveWordList returns 1 in that case.
int SaveWordListNamed(const char* name) {
    const std::string base = WithoutTxt(name ? name : "");
    const std::string path = WordListPath(base);
    if (path.empty() || SeqLists.unmaskedCount <= 0) return 0;
    if (!WriteUnmaskedWords(path, false)) return 0;
    SetListInUseAfterSave(base);
    return 1;
}

// Remembers page and mode for as long as the object lives. The destructor puts them back however
// the block is left, and sets the page only if it differs.
KeepPageUnderMenu::KeepPageUnderMenu() : page_(frame::status.CrntPage), mode_(frame::status.SpCom) {}

KeepPageUnderMenu::~KeepPageUnderMenu() {
    if (frame::status.CrntPage != page_) vocab::SetCurrentPage(page_);
    frame::IntSettingSet(frame::status.SpCom, mode_);
}

// Asks for a name, then either writes the unmasked words or, with rename, moves the file oldName
// to the new name with its contents unchanged. Having nothing to save counts as done and gives 1;
// test mode, cancelling and failed file work give 0.
int SaveWordList(int dialog, int rename, const char* oldName) {
    // Whichever menu asked (the options or the lists' chooser) is drawn again after the entry.
    (void)dialog;
    if (ui::TestModeOn()) return 0;
    if (!rename && SeqLists.unmaskedCount <= 0) return 1;
    char name[WORD_LIST_NAME_MAX + 1] = {};
    if (!rename && frame::status.VocMaskListLoaded)
        snprintf(name, sizeof name, "%s", static_cast<const char*>(frame::status.VocMaskListName));
    std::string base, path;
    bool cancelled = false;
    {
        // The inner block ends this object before the menu is redrawn, so the redraw already finds
        // the former page and mode.
        KeepPageUnderMenu keep;
        for (;;) {
            if (!ui::AskFileName(nullptr, name, WORD_LIST_NAME_MAX, ui::PROMPT_SAVE_AS_WORD_LIST, nullptr)) {
                cancelled = true;
                break;
            }
            base = WithoutTxt(name);
            path = WordListPath(base);
            // An unusable name simply brings the question again; only cancelling leaves the loop
            // without a valid path.
            if (path.empty()) continue;
            if (!plat::file_exists(path)) break;
            // Giving the list its own name again, perhaps in other case, needs no question about
            // replacing a file.
            if (rename && frame::stricmp(base.c_str(), oldName ? oldName : "") == 0) break;
            if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_FILE_EXISTS) == ui::MB_ANSWER_YES) break;
            snprintf(name, sizeof name, "%s", base.c_str());
        }
    }
    // The keyboard does not stay behind the menu that asked or the questions that follow.
    if (ui::MenuActive()) ui::MenuRedraw();
    if (cancelled) return 0;
    int result = 0;
    if (rename) {
        // The user agreed to replace a list of the new name: the old file takes its place.
        const std::string from = WordListPath(oldName ? oldName : "");
        if (!from.empty() && plat::file_exists(from)) {
            // When only the case changes, as from "animals" to "Animals", both paths mean the same
            // file. Deleting the target would then destroy the list that is to be renamed.
            const bool sameFile = frame::stricmp(from.c_str(), path.c_str()) == 0;
            if (!sameFile && plat::file_exists(path)) plat::delete_file(path);
            result = plat::move_file(from, path) ? 1 : 0;
        }
        // If the renamed list is the one in use, its recorded name follows; the loaded and
        // modified flags stay as they are.
        if (result && strcmp(frame::status.VocMaskListName, oldName ? oldName : "") == 0)
            frame::StringSettingCopy(frame::status.VocMaskListName, base.c_str());
    } else {
        result = WriteUnmaskedWords(path, true);
        if (result) SetListInUseAfterSave(base);
    }
    plat::trace("wordlist", "save \"%s\" rename %d result %d", plat::trace_quoted(base, {.latin1 = true}).c_str(), rename, result);
    DrawMaskStatus();
    return result;
}

// ---------------------------------------------------------------- delete, rename, backup

namespace {

// Null when the choice lies outside the current listing. The pointer leads into MaskNames and
// holds only until that table is refilled.
const char* ChosenListName() {
    const int i = MaskNames.chosen;
    return i >= 0 && i < MaskNames.count ? MaskNames.name[i] : nullptr;
}

bool AskAboutList(int prompt, const char* name) {
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::TXT[prompt], name);
    return ui::message_box(ui::MB_YESNO, text) == ui::MB_ANSWER_YES;
}

}  // namespace

int ConfirmDeleteSelectedWordList() {
    const char* name = ChosenListName();
    if (!name || !AskAboutList(ui::PROMPT_DELETE_PERMANENTLY_Q, name)) return 0;
    const std::string path = WordListPath(name);
    const bool deleted = !path.empty() && plat::delete_file(path);
    // Deleting the list in use does not change any mask. The state becomes nothing loaded but
    // modified, so the status line reports that no list is loaded and that some words are masked.
    if (deleted && strcmp(frame::status.VocMaskListName, name) == 0) {
        frame::StringSettingSet(frame::status.VocMaskListName, "");
        frame::IntSettingSet(frame::status.VocMaskListLoaded, 0);
        frame::IntSettingSet(frame::status.bVocMaskListModified, 1);
        DrawMaskStatus();
    }
    plat::trace("wordlist", "delete \"%s\" result %d", plat::trace_quoted(name, {.latin1 = true}).c_str(), deleted ? 1 : 0);
    return deleted ? 1 : 0;
}

int ConfirmRenameSelectedWordList() {
    const char* name = ChosenListName();
    if (!name || !AskAboutList(ui::PROMPT_RENAME_Q, name)) return 0;
    // A copy is taken because name points into the shared MaskNames table, while SaveWordList
    // needs the old name until after its dialogs.
    const std::string old = name;
    return SaveWordList(1, 1, old.c_str());
}

void BackupSelectedWordList() {
    const char* name = ChosenListName();
    if (!name) return;
    const std::string from = WordListPath(name);
    if (from.empty()) return;
    // From here on there is no early return, so that every begin is matched by the end at the
    // bottom, also when the user cancels.
    device::StorageUseBegin();
    char path[300];
    // The buffer starts as the list's name, offered as the name of the copy, and is afterwards
    // used as the destination path.
    snprintf(path, sizeof path, "%s", name);
    if (device::ChooseTransferStorage(0, 0) != 0 && device::AskStorageFileName(path, sizeof path, ".txt", ui::PROMPT_SPELL_MTI_NAME)) {
        const bool copied = plat::copy_file(from, path, false);
        plat::trace("wordlist", "backup \"%s\" to \"%s\" result %d", plat::trace_quoted(name, {.latin1 = true}).c_str(),
                    plat::trace_quoted(path, {.latin1 = true}).c_str(), copied ? 1 : 0);
        if (!copied) {
            char text[ui::MAX_MSGBOX_LEN + 1];
            snprintf(text, sizeof text, ui::TXT[ui::PROMPT_ERROR_OPENING_FILE], path);
            ui::message_box(ui::MB_OK, text);
        }
    }
    device::StorageUseEnd();
}

// With addMissingOnly zero, the folder is emptied first, the user's own lists included, and then
// all defaults are copied. Otherwise existing files stay: with defaults A and B and A present,
// only B is copied.
void RestoreDefaultWordLists(int addMissingOnly) {
    plat::create_directory("\\Storage Card\\WordLists");
    if (!addMissingOnly)
        for (const plat::FindEntry& e : plat::find_files(std::string(WORD_LIST_FOLDER) + "*.*"))
            if (!e.is_directory() && e.exact_name) plat::delete_file(WORD_LIST_FOLDER + e.name);
    int copied = 0;
    for (const plat::FindEntry& e : plat::find_files(std::string(DEFAULT_WORD_LIST_FOLDER) + "*.txt")) {
        if (e.is_directory() || !e.exact_name) continue;
        const std::string to = WORD_LIST_FOLDER + e.name;
        if (addMissingOnly && plat::file_exists(to)) continue;
        if (plat::copy_file(DEFAULT_WORD_LIST_FOLDER + e.name, to, false)) ++copied;
    }
    plat::trace("wordlist", "restore defaults %s copied %d", addMissingOnly ? "missing" : "all", copied);
}

// ---------------------------------------------------------------- import

void ImportWordListFiles() {
    // Importing only creates list files; it does not apply them, so masks and the list in use stay
    // as they were.
    if (ui::TestModeOn()) return;
    ClearMaskStatus();
    device::StorageUseBegin();
    const int choice = device::ChooseTransferStorage(0, 0);
    // Only choices 0 to 4 index the root table; with another value the browser gets an empty start
    // path. Choice 0 skips the browsing altogether.
    const char* start = choice >= 0 && choice <= 4 ? device::StorageRoot[choice] : "";
    static const char kTextFilter[] = "*.txt\0";
    if (choice != 0 && ui::BrowseFiles(start, kTextFilter, ui::PromptText(ui::PROMPT_SELECT_IMPORT_FILE), 1, 0, 1)) {
        char folder[ui::BROWSE_PATH_SIZE] = {};
        ui::BrowserGetPath(folder, sizeof folder);
        // The chosen names are all collected before the first question, so the dialogs of the loop
        // below never come between two calls to the browser.
        std::vector<std::string> files;
        char file[ui::BROWSE_NAME_MAX + 1];
        while (ui::BrowserNextFile(file, sizeof file)) files.push_back(file);
        plat::create_directory("\\Storage Card\\WordLists");
        for (const std::string& f : files) {
            char name[WORD_LIST_NAME_MAX + 1];
            // The file's own name is offered, shortened to the buffer if it is too long.
            snprintf(name, sizeof name, "%s", WithoutTxt(f).c_str());
            std::string path;
            for (;;) {
                if (!ui::AskFileName(nullptr, name, WORD_LIST_NAME_MAX, ui::PROMPT_ENTER_WORD_LIST_NAME, nullptr)) break;
                path = WordListPath(WithoutTxt(name));
                if (!path.empty()) break;
            }
            // The path is still empty only when the user cancelled. That skips this one file, as
            // does declining to replace an existing list; the remaining files are still offered.
            if (path.empty()) continue;
            if (plat::file_exists(path) && !AskAboutList(ui::PROMPT_WORD_LIST_REPLACE_Q, path.c_str())) continue;
            const std::string source = std::string(folder) + "\\" + f;
            const int result = SortWordListFile(source.c_str(), path.c_str());
            plat::trace("wordlist", "import \"%s\" as \"%s\" result %d", plat::trace_quoted(source, {.latin1 = true}).c_str(),
                        plat::trace_quoted(path, {.latin1 = true}).c_str(), result);
        }
    }
    device::StorageUseEnd();
    DrawMaskStatus();
}

}  // namespace vocabfiles
