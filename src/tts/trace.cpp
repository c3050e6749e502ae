// The engine's trace switches and logs: console traces (stdout, and "dbglog.txt" when it is
// open), the text log "log.txt", the append-only "output.log", the writers of the CMD->LTS,
// LTS->PH and PH->VTM pipes with their drain switches and the LTS dump, and the dump of
// ttsdrv --dump.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/files.h"
#include "tasks.h"

namespace tts {

namespace {

// Guards g_folder alone. TtsLogPath takes it while the output log or debug log lock is held, so
// code holding this lock must not go on to take either of those.
std::mutex g_folder_lock;
std::string g_folder;
std::mutex g_output_log_lock;
std::mutex g_debug_log_lock;
// The debug log of each instance (one at a time is usual; keyed by handle).
struct DebugLog {
    // Null marks a free slot, so searches for an instance need a non-null handle.
    TtsHandle* owner = nullptr;
    plat::File file;
};
// Eight slots bound how many instances can have a debug log at once; with all of them taken,
// TtsDebugLogOpen returns false.
DebugLog g_debug_logs[8];

// The caller must hold g_debug_log_lock, and keep it for as long as it uses the returned pointer,
// since a close frees the slot for another instance.
DebugLog* debug_log_of(TtsHandle* h) {
    for (DebugLog& d : g_debug_logs)
        if (d.owner == h) return &d;
    return nullptr;
}

// The top three bits are masked off before the comparison, so they do not affect the match.
// Callers check IsControl first.
bool drain_kept(uint16_t w) {
    const uint16_t c = w & 0x1FFF;
    return c == CTL_SYNC || c == CTL_BREATH_BREAK || c == CTL_KILL_TASK || c == CTL_FLUSH_SYNC;
}

// Words that follow an element as its arguments, per dumped pipe.
uint32_t g_dump_args_left = 0;

}  // namespace

// Trailing separators are stripped because TtsLogPath adds its own: "\logs\" is kept as "\logs",
// and a lone "\" becomes the empty string, the device root.
void TtsSetLogFolder(const std::string& device_folder) {
    std::lock_guard lk(g_folder_lock);
    g_folder = device_folder;
    while (!g_folder.empty() && (g_folder.back() == '\\' || g_folder.back() == '/')) g_folder.pop_back();
}

std::string TtsLogPath(const char* name) {
    std::lock_guard lk(g_folder_lock);
    return g_folder + "\\" + name;
}

// All four top bits must equal the task, so a debug word names one task at a time. With 0x8800,
// task 0x8000 and bit 0x800 give true, while task 0x4000 gives false.
bool TtsSwitch(TtsKernel* k, uint32_t task, uint32_t bit) {
    const uint32_t d = k->debug_switches;
    return (d & 0xF000) == task && (d & bit) != 0;
}

void TtsTrace(TtsHandle* h, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // Longer text is cut to 511 characters; n is negative only when formatting itself fails.
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    std::fputs(buf, stdout);
    std::fflush(stdout);
    TtsDebugLogWrite(h, buf);
}

void TtsOutputLog(const std::string& text) {
    std::lock_guard lk(g_output_log_lock);
    plat::File f;
    if (!f.open(TtsLogPath("output.log"), plat::kFileWrite, plat::Disposition::OpenAlways)) return;
    // OpenAlways keeps what the file already holds, so the write position has to be moved to the
    // end for the entry to be appended.
    f.seek(0, plat::SeekFrom::End);
    f.write(text.data(), text.size());
}

// Builds the whole line before logging it, so entries from other threads cannot split it. The
// bytes "ab" with label "X" give "X -- a(61)b(62)".
void TraceWordToFile(const uint8_t* chars, int n, const char* label) {
    std::string s = std::string(label) + " -- ";
    char b[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%c(%02x)", chars[i], chars[i]);
        s += b;
    }
    s += '\n';
    TtsOutputLog(s);
}

bool TtsDebugLogOpen(TtsHandle* h) {
    std::lock_guard lk(g_debug_log_lock);
    // Opening twice is harmless: the existing log goes on, and is not emptied by a second
    // CreateAlways.
    if (debug_log_of(h)) return true;
    for (DebugLog& d : g_debug_logs) {
        if (d.owner) continue;
        if (!d.file.open(TtsLogPath("dbglog.txt"), plat::kFileWrite, plat::Disposition::CreateAlways)) return false;
        // The slot is claimed only after the file has opened, so a failed open leaves it free.
        d.owner = h;
        return true;
    }
    return false;
}

void TtsDebugLogClose(TtsHandle* h) {
    std::lock_guard lk(g_debug_log_lock);
    if (DebugLog* d = debug_log_of(h)) {
        d->file.close();
        d->owner = nullptr;
    }
}

void TtsDebugLogWrite(TtsHandle* h, const char* text) {
    std::lock_guard lk(g_debug_log_lock);
    if (DebugLog* d = debug_log_of(h)) d->file.write(text, std::char_traits<char>::length(text));
}

void TtsTextLogWrite(TtsHandle* h, const char* text, size_t n) {
    std::lock_guard lk(h->log_lock);
    // Mode and file are tested under the same lock as the write; outside log mode the text is
    // dropped silently.
    if (h->output_mode != TTS_MODE_LOG || !h->log_file.is_open()) return;
    if (!h->log_file.write(text, n)) TtsReportError(h, 5, 0);
}

void TtsDumpWords(TtsKernel* k, uint32_t which, const uint16_t* words, uint32_t n) {
    if (k->dump_pipe != which || !k->dump_out) return;
    std::lock_guard lk(k->dump_lock);
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t w = words[i];
        // The count of outstanding arguments outlives the call, so an element whose arguments
        // arrive in a later write still has them printed as bare numbers and not decoded as new
        // elements.
        if (g_dump_args_left > 0) {
            --g_dump_args_left;
            std::fprintf(k->dump_out, "%u\n", w);
            continue;
        }
        if (which == 3) {
            static const char* const kKinds[12] = {"frame", "voice", "tone", "?", "?", "?", "?", "mark", "sync", "?", "?", "flush"};
            const uint16_t kind = w & 0xFF;
            // Payload words that follow each kind. A word with low byte 2 prints as "tone" and the
            // next five words as plain numbers; kinds from 12 up print "?" and claim no payload.
            static const uint32_t kPayload[12] = {20, 24, 5, 0, 0, 0, 0, 2, 0, 0, 0, 0};
            std::fprintf(k->dump_out, "%u %s\n", w, kind < 12 ? kKinds[kind] : "?");
            g_dump_args_left = kind < 12 ? kPayload[kind] : 0;
            continue;
        }
        if (IsControl(w)) {
            std::fprintf(k->dump_out, "%u %s\n", w, ControlName((w & 0x1FFF) - kCtlBase));
            g_dump_args_left = static_cast<uint32_t>(ControlArgs(w));
        } else if (IsPhonemeWord(w)) {
            const char* name = SymbolName2(w & 0xFF);
            // One-letter names come padded with a blank, which is trimmed here, though at least
            // one character is always left.
            std::string s(name, 2);
            while (!s.empty() && s.back() == ' ' && s.size() > 1) s.pop_back();
            if ((w & 0xFF) == SYM_WORD) s = "word_boundary";
            std::fprintf(k->dump_out, "%u %s\n", w, s.c_str());
            g_dump_args_left = static_cast<uint32_t>(PhonemeValues(w));
        } else if (w == kForceChar) {
            std::fprintf(k->dump_out, "%u force\n", w);
        } else if (w > 32 && w < 127) {
            std::fprintf(k->dump_out, "%u '%c'\n", w, w);
        } else {
            std::fprintf(k->dump_out, "%u char\n", w);
        }
    }
    std::fflush(k->dump_out);
}

void CmdPipeWrite(TtsKernel* k, const uint16_t* words, uint32_t n) {
    // With the CMD switch 8800 only the sync and flush elements go on.
    const bool drain = TtsSwitch(k, 0x8000, 0x800);
    // Holds the largest element: one head word and up to seven arguments, the most a three-bit
    // count can give.
    uint16_t out[8];
    uint32_t m = 0;
    auto flush = [&] {
        if (!m) return;
        TtsDumpWords(k, 1, out, m);
        PipeWrite(k->cmd_to_lts, out, m);
        m = 0;
    };
    for (uint32_t i = 0; i < n;) {
        const uint16_t w = words[i];
        uint32_t len = 1;
        if (IsControl(w)) len += static_cast<uint32_t>(ControlArgs(w));
        else if (IsPhonemeWord(w)) len += static_cast<uint32_t>(PhonemeValues(w));
        // An element cut short by the end of the input is clamped, so the copy never reads past
        // words[n - 1].
        if (len > n - i) len = n - i;
        if (!drain || (IsControl(w) && drain_kept(w))) {
            if (m + len + 1 > sizeof out / sizeof out[0]) flush();
            for (uint32_t j = 0; j < len; ++j) out[m++] = words[i + j];
            const uint16_t c = w & 0x1FFF;
            // A sync or breath break is followed by a blank in the same write.
            if (IsControl(w) && (c == CTL_SYNC || c == CTL_BREATH_BREAK)) out[m++] = ' ';
        }
        i += len;
        // An element and its arguments go in one write, so that no other writer comes between.
        flush();
    }
}

void LtsPipeWrite(TtsKernel* k, const uint16_t* words, uint32_t n) {
    TtsHandle* h = k->handle;
    const bool drain = TtsSwitch(k, 0x4000, 0x800);
    const bool dump = TtsSwitch(k, 0x4000, 0x200);
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t w = words[i];
        if (h && (w & 0xFF00) == kPhonemePage) {
            const int code = w & 0xFF;
            // Phonemes and the marks 101 to 107 are captured; word and phrase boundaries and
            // punctuation are not. This happens ahead of the drain test, so names are captured
            // even when the words themselves are held back.
            if (code <= 56 || (code >= 101 && code <= 107)) TtsCapturePhonemeName(h, SymbolName2(code));
        }
        if (dump && h && (w & 0xFF) < 121) {
            if (h->kernel->phoneme_flags & 2) {
                TtsTrace(h, "%c", SymbolName1(w & 0xFF));
            } else if (IsControl(w)) {
                TtsTrace(h, "[%s]", ControlName((w & 0x1FFF) - kCtlBase));
            } else if ((w & 0xFF00) == kPhonemePage) {
                const char* name = SymbolName2(w & 0xFF);
                TtsTrace(h, "%c%c", name[0], name[1]);
                // Ends the trace line at each word boundary, giving one spoken word per line.
                if ((w & 0xFF) == SYM_WORD) TtsTrace(h, "\n");
            }
        }
    }
    if (drain) {
        for (uint32_t i = 0; i < n; ++i)
            if (IsControl(words[i]) && drain_kept(words[i])) {
                TtsDumpWords(k, 2, &words[i], 1);
                // Each kept control goes on as a single word, without arguments.
                PipeWrite(k->lts_to_ph, &words[i], 1);
            }
        return;
    }
    TtsDumpWords(k, 2, words, n);
    PipeWrite(k->lts_to_ph, words, n);
}

void VtmPipeWrite(TtsKernel* k, const uint16_t* words, uint32_t n) {
    TtsDumpWords(k, 3, words, n);
    PipeWrite(k->ph_to_vtm, words, n);
}

}  // namespace tts
