// The text normaliser on the CMD task. Characters collect in a line of 500 with a 6-byte
// attribute each; a clause end (a clause punctuation mark before white space, unless the
// word before a period is an abbreviation in a dictionary), an e-mail line end, a flush
// request or a line past 300 characters flushes the line through the rule sections (e-mail,
// punctuation, normal) into CMD->LTS. Index marks ride on 0x82 placeholders in the line and
// are written after the character they stand with.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "cmd.h"
#include "dict.h"
#include "norm_text.h"

namespace tts {

namespace {

// Character classes of the normaliser: 0x80 white space, 0x40 clause punctuation, 0x20
// inner punctuation, 0x10 symbols, 0x08 digits, 0x04 lower-case consonants, 0x02 upper
// case, 0x01 vowels.
struct NormClasses {
    uint8_t v[256] = {};
    constexpr NormClasses() {
        for (int c : {0x07, 0x08, 0x0A, 0x0C, 0x0D, 0x0F, 0x20}) v[c] = 0x80;
        v[0x0B] = 0xC0;
        v[uint8_t('\t')] = 0x40;
        for (int c : {'!', '\'', ',', '-', '.', ':', ';', '?'}) v[c] = 0x60;
        for (int c : {0x22, 0x5C, 0xA1, 0xB7, 0xBF}) v[c] = 0x20;
        v[uint8_t('/')] = 0x28;
        for (int c : {'#', '*', '<', '>', '@', ']', '^', '`', '{', '|', '}', '~'}) v[c] = 0x10;
        for (int c : {'%', '(', ')', '+', '='}) v[c] = 0x18;
        for (int c = '0'; c <= '9'; ++c) v[c] = 0x08;
        for (int c : {0xB2, 0xB3, 0xB9, 0xBC, 0xBD, 0xBE, 0x00, 0x11}) v[c] = 0x08;
        v[uint8_t('$')] = 0x0C;
        for (int c = 'b'; c <= 'z'; ++c) v[c] = 0x04;
        v[uint8_t('&')] = 0x04;
        for (int c = 'A'; c <= 'Z'; ++c) v[c] = 0x02;
        for (int c : {'a', 'e', 'i', 'o', 'u'}) v[c] = 0x01;
        for (int c : {'A', 'E', 'I', 'O', 'U'}) v[c] = 0x03;
        v[uint8_t('y')] = 0x05;
        v[uint8_t('Y')] = 0x07;
    }
};
constexpr NormClasses kNormClass;

uint8_t ncls(uint16_t c) { return c < 256 ? kNormClass.v[c] : 0; }
bool nwhite(uint16_t c) { return ncls(c) & 0x80; }

std::atomic<NormListing> g_listing{nullptr};
std::atomic<void*> g_listing_data{nullptr};

}  // namespace

struct NormState {
    NormText line;                 // the line being collected
    uint8_t dict[kNormLineMax + 1] = {};
    NormText work, out, rest;      // section input, output and what a section left over
    NormText carry;                // what the flush carries to the next line
    bool carried = false;
    int flush = 0;                 // 0 none, 1 clause end, 2 line full
    bool header = false;           // inside an e-mail header
    bool header_line = false;      // the line being flushed belongs to the header
    uint16_t pending = 0;          // pending bracket or quote (punctuation mode some)
    uint16_t prev = ' ';
    bool break_blank = false;      // pass mode: the last character written was a word break
    uint16_t flush_char = 0;       // the 0x0B that asked for the flush, written after it
    int word_start = 0;
    int text_line_start = 0;       // e-mail mode: where the current text line began
    bool after_cr = false;
    NormProgress progress;
    NormRegister regs[kNormRegisters];
    const NormRuleSet* rules = nullptr;
    const NormRuleIndex* index = nullptr;   // of `rules`; null: every rule is tried everywhere
    NormRuleIndexPtr own_index;             // the index of a set given by NormSetRules
    NormSink sink;
    uint16_t words[4 * kNormLineMax + 16] = {};
    uint32_t nwords = 0;
    std::string listing;           // the same as text for NormSetListing
    bool listed = false;           // text listed since the last line break

    void clear_line() {
        line.n = 0;
        line.push(' ', NormAttr{});
        carried = false;
        word_start = 0;
        text_line_start = 0;
    }
};

void NormStateFree::operator()(NormState* s) const { delete s; }

namespace {

CmdState* cmd_of(TtsHandle* h) { return static_cast<CmdState*>(h->cmd_state.load()); }

NormState* state_of(TtsHandle* h) {
    CmdState* st = cmd_of(h);
    if (!st) return nullptr;
    if (!st->norm) {
        st->norm.reset(new NormState);
        st->norm->clear_line();
        st->norm->rules = &NormBuiltinRules();
        st->norm->index = &NormBuiltinIndex();
    }
    return st->norm.get();
}

// ------------------------------------------------------------------ writing

void send(TtsHandle* h, NormState* ns, bool flush_end) {
    if (ns->sink && (ns->nwords || flush_end)) ns->sink(ns->words, ns->nwords, flush_end);
    else if (!ns->sink && ns->nwords) CmdPipeWrite(h->kernel, ns->words, ns->nwords);
    ns->nwords = 0;
    if (const NormListing l = g_listing.load()) {
        if (!ns->listing.empty()) ns->listed = true;
        if (flush_end && ns->listed) {
            ns->listing += '\n';
            ns->listed = false;
        }
        if (!ns->listing.empty()) l(ns->listing.data(), ns->listing.size(), g_listing_data.load());
    }
    ns->listing.clear();
}

void put_word(TtsHandle* h, NormState* ns, uint16_t w) {
    if (ns->nwords >= sizeof ns->words / sizeof ns->words[0]) send(h, ns, false);
    ns->words[ns->nwords++] = w;
}

void put(TtsHandle* h, NormState* ns, uint16_t c) {
    put_word(h, ns, c);
    if (g_listing.load() && c >= 32) ns->listing += static_cast<char>(c);
}

void put_attr(TtsHandle* h, NormState* ns, const NormAttr& a) {
    if (a.empty()) return;
    for (uint16_t w : a.w) put_word(h, ns, w);
    if (g_listing.load())
        ns->listing += "{" + std::to_string(a.w[0]) + " " + std::to_string(a.w[1]) + " " + std::to_string(a.w[2]) + "}";
}

// The instance's language slot (0 until a language is made current).
uint32_t language_slot(const TtsKernel* k) { return k->current_language < 7 ? k->current_language : 0; }

bool tracing(TtsHandle* h, uint32_t bit) { return TtsSwitch(h->kernel, 0x8000, bit); }

void trace_chars(TtsHandle* h, const NormText& t) {
    for (int i = 0; i < t.n; ++i) TtsTrace(h, "\n%c(%x)", t.c[i], t.c[i]);
}

// ------------------------------------------------------------------ the flush

void dictionary_flags(TtsHandle* h, const NormText& t, uint8_t* flags) {
    char word[kNormLineMax + 1];
    for (int i = 0; i < t.n; ++i) {
        flags[i] = 0;
        const uint8_t c = t.c[i];
        if (nwhite(c) || c == 0x82) continue;
        if (i == 0 || nwhite(t.c[i - 1]) || t.c[i - 1] == 0x82) {
            NormExtractWord(t.c, t.n, i, word, 0);
            flags[i] = static_cast<uint8_t>(ParDictCheck(h, word));
        }
    }
}

// Appends src to dst (bounded; the flush loop moves what does not fit later).
void append(NormText& dst, const NormText& src, int from = 0) {
    for (int i = from; i < src.n; ++i)
        if (!dst.push(src.c[i], src.a[i])) break;
}

bool halted(TtsHandle* h) {
    if (!h->kernel || !(h->kernel->reset.load().text_stopped())) return false;
    return true;
}

// One run of the rule sections over the line and the output; what the rules leave is put
// into ns->carry. False when a halt or reset ended it.
bool flush_once(TtsHandle* h, NormState* ns, int cause) {
    TtsKernel* k = h->kernel;
    CmdState* st = cmd_of(h);
    const bool email = k->mode_word & 0x1000;
    NormEnv env;
    env.h = h;
    env.trace_hits = tracing(h, 0x10);
    env.trace_rule_numbers = tracing(h, 0x200);
    NormCall call;
    call.rules = ns->rules;
    call.index = ns->index;
    call.registers = ns->regs;
    call.progress = &ns->progress;
    call.env = &env;
    call.language_bit = 1u << language_slot(k);
    ns->carry.n = 0;
    NormText leftover;   // rests of the sections, latest section first
    NormText* cur = &ns->line;
    bool emptied = false;

    if (ns->line.n < 3 && st->punct_mode != 2) {
        ns->out.n = 0;
        append(ns->out, ns->line);
    } else {
        auto run = [&](uint32_t section, uint32_t mode, bool full, const char* in_label, const char* out_label,
                       bool trace_in, bool trace_out) {
            ns->work.n = 0;
            append(ns->work, *cur);
            if (trace_in) {
                TtsTrace(h, "\nInput to %s:(%d)(%x)", in_label, ns->work.n, mode);
                trace_chars(h, ns->work);
            }
            // Only a rule with a dictionary condition reads the flags (traced checks are
            // made all the same).
            const bool flags = !ns->index || NormUsesDictFlags(*ns->index) || tracing(h, 0x20);
            if (flags) dictionary_flags(h, ns->work, ns->dict);
            call.line = &ns->work;
            call.out = &ns->out;
            call.rest = &ns->rest;
            call.dict_flags = flags ? ns->dict : nullptr;
            call.mode_word = mode;
            call.section = section;
            call.full_buffer = full;
            par_process_input(call);
            if (trace_out) {
                TtsTrace(h, "\n%s output:", out_label);
                trace_chars(h, ns->out);
            }
            // The rest goes before the rests of the sections run earlier.
            NormText merged;
            append(merged, ns->rest);
            append(merged, leftover);
            leftover = merged;
            cur = &ns->out;
        };
        const uint32_t header_bits = ns->header_line ? 0x30 : 0;
        if (email && st->skip_mode != 1) {
            run(0, (static_cast<uint32_t>(ns->progress.saved_number) & 0xFFFF) | 0x20 | header_bits, false, "Email",
                "Email", tracing(h, 0x40), tracing(h, 0x80));
            if (halted(h)) return false;
            if (ns->out.n == 0 && leftover.n == 0) emptied = true;
            if (!emptied) {
                ns->line.n = 0;
                append(ns->line, ns->out);
                cur = &ns->line;
            }
        }
        if (!emptied && st->skip_mode != 2) {
            run(1, (1u << (st->punct_mode & 3)) | (email ? 0x20u : 0u) | header_bits, false, "Punct", "Punct",
                tracing(h, 0x02), tracing(h, 0x04));
            if (halted(h)) return false;
            ns->line.n = 0;
            append(ns->line, ns->out);
            cur = &ns->line;
        }
        if (!emptied && st->skip_mode != 3) {
            run(2, k->mode_word | 0x100, cause == 2, "Normal", "Normal", false, false);
            if (halted(h)) return false;
        } else if (!emptied) {
            ns->out.n = 0;
            append(ns->out, *cur);
        } else {
            ns->out.n = 0;
        }
    }

    // Output: leading white space skipped, a blank first after a carried line.
    int i = 0;
    while (i < ns->out.n && nwhite(ns->out.c[i]) && ns->out.a[i].empty()) ++i;
    if (tracing(h, 0x08)) {
        TtsTrace(h, "\nNormal output:");
        for (int j = i; j < ns->out.n; ++j) TtsTrace(h, "%c", ns->out.c[j]);
    }
    if (ns->carried && i < ns->out.n) put(h, ns, ' ');
    const uint32_t* symbols = NormSymbolTable();
    bool symbol_state = false;
    for (; i < ns->out.n; ++i) {
        const uint8_t c = ns->out.c[i];
        if (!symbol_state && c == 0x80) {
            symbol_state = true;
            continue;
        }
        if (symbol_state && c == 0x81) {
            symbol_state = false;
            continue;
        }
        if (c != 0x82) put(h, ns, symbol_state ? static_cast<uint16_t>(symbols[c]) : c);
        put_attr(h, ns, ns->out.a[i]);
    }
    ns->carry = leftover;
    return true;
}

void reset_after_flush(NormState* ns) {
    for (NormRegister& r : ns->regs) r.n = 0;
    const int32_t saved = ns->progress.saved_number & 0xFFFF;
    ns->progress = NormProgress{};
    ns->progress.saved_number = saved;
    ns->flush = 0;
    ns->work.n = ns->out.n = ns->rest.n = 0;
}

void do_flush(TtsHandle* h, NormState* ns) {
    int cause = ns->flush;
    const uint16_t flush_char = ns->flush_char;
    ns->flush_char = 0;
    // Runs until nothing is carried, or, after a full line, until the carried rest is short:
    // a rule that expands text may leave input the output had no room for.
    for (int round = 0; round < 64; ++round) {
        if (!flush_once(h, ns, cause)) {
            CmdResetInput(h);
            return;
        }
        NormText carry = ns->carry;
        reset_after_flush(ns);
        if (carry.n == 0) {
            ns->clear_line();
            break;
        }
        ns->line.n = 0;
        append(ns->line, carry);
        ns->carried = true;
        ns->word_start = 0;
        ns->text_line_start = 0;
        if (cause == 2 && ns->line.n <= 300) break;
        if (ns->line.n > 300) cause = 2;
        if (round == 63) {   // rules that never consume: the text goes out as it is
            for (int i = 0; i < ns->line.n; ++i) {
                if (ns->line.c[i] != 0x82) put(h, ns, ns->line.c[i]);
                put_attr(h, ns, ns->line.a[i]);
            }
            ns->clear_line();
        }
    }
    if (flush_char) {
        if (tracing(h, 0x08)) TtsTrace(h, "\n%c(*%x)", flush_char, flush_char);
        put(h, ns, flush_char);
    }
    send(h, ns, true);
    ns->header_line = ns->header;
}

// E-mail mode: does the text line that begins at `from` start a header?
bool header_start(const NormText& line, int from) {
    char head[36];
    int n = 0;
    bool at_sign = false;
    for (int i = from; i < line.n; ++i) {
        const uint8_t c = line.c[i];
        if (c == '@') at_sign = true;
        if (c == ' ' || c == 0x82 || c == '\t' || c == '\r' || c == '\n') continue;
        if (n < 35) head[n++] = static_cast<char>(c);
    }
    head[n] = 0;
    auto begins = [&](const char* p) { return std::strncmp(head, p, std::strlen(p)) == 0; };
    if (begins("From:") || begins("Return-Path:") || begins("%======Internet") || begins("Message-ID:")) return true;
    // "From " opens a header only with an address on the line ("From bob@foo.com ..."), so
    // that a body line "From now on ..." is spoken.
    return begins("From") && at_sign;
}

bool text_line_empty(const NormText& line, int from) {
    for (int i = from; i < line.n; ++i)
        if (!nwhite(line.c[i]) && line.c[i] != 0x82) return false;
    return true;
}

// The word start and previous character of a line that begins with a carried rest.
void after_flush(NormState* ns) {
    const NormText& l = ns->line;
    ns->prev = l.n ? l.c[l.n - 1] : ' ';
    ns->word_start = 0;
    for (int i = 1; i < l.n; ++i)
        if (!nwhite(l.c[i]) && nwhite(l.c[i - 1])) ns->word_start = i;
    ns->text_line_start = l.n;
}

void store(NormState* ns, uint8_t c, const NormAttr& a = NormAttr{}) { ns->line.push(c, a); }

// Stores c at the end of the line; returns its position. White space that ends a word goes
// before the placeholders of index marks parked inside or at the end of that word, which
// follow it in their order: the word is read whole, as though the marks were not there (by
// the clause end below, the rules and the letter-to-sound task, which would read a word cut
// by a mark as two, or as a letter), and its marks go on where it ends. Marks before the
// word's first character stay before it.
int store_char(NormText& line, uint8_t c) {
    if (!line.push(c, NormAttr{})) return line.n - 1;
    const int end = line.n - 1;
    if (!nwhite(c)) return end;
    int first = end;   // the word's first character
    for (int i = end - 1; i >= 0 && !nwhite(line.c[i]); --i)
        if (line.c[i] != 0x82) first = i;
    int marks = 0;
    for (int i = first + 1; i < end; ++i) marks += line.c[i] == 0x82;
    if (first == end || marks == 0) return end;
    NormAttr moved[kNormLineMax];
    int w = first + 1, m = 0;
    for (int i = first + 1; i < end; ++i) {
        if (line.c[i] == 0x82) {
            moved[m++] = line.a[i];
            continue;
        }
        line.c[w] = line.c[i];
        line.a[w++] = line.a[i];
    }
    const int at = w;
    line.c[w] = c;
    line.a[w++] = NormAttr{};
    for (int k = 0; k < m; ++k, ++w) {
        line.c[w] = 0x82;
        line.a[w] = moved[k];
    }
    return at;
}

// Does the line end in white space (placeholders of index marks aside)?
bool ends_in_white(const NormText& line) {
    for (int i = line.n - 1; i >= 0; --i)
        if (line.c[i] != 0x82) return nwhite(line.c[i]);
    return true;
}

void norm_char_in(TtsHandle* h, NormState* ns, uint16_t ch) {
    TtsKernel* k = h->kernel;
    CmdState* st = cmd_of(h);
    if (k->reset.load().text_stopped()) {
        CmdResetInput(h);
        return;
    }
    const uint32_t mode = k->mode_word;
    const bool email = mode & 0x1000;
    const bool table = mode & 0x400;
    uint16_t c = ch;
    if (email && ns->header && c == '\t') c = ' ';
    if (table && (c == '\t' || c == '\n' || c == '\r')) c = 0x0B;
    else if (c == '\t') c = (!nwhite(ns->prev) || ns->pending) ? 0x0B : ' ';

    if (st->punct_mode == 3 || st->skip_mode == 4) {
        // A command's word break needs no blank after white space, and a blank typed right after
        // the break's own blank would double it.
        if (c == 0x0FFF && nwhite(ns->prev)) return;
        if (c == ' ' && ns->break_blank) {
            ns->break_blank = false;
            return;
        }
        ns->break_blank = c == 0x0FFF;
        if (c == 0 || c == 0x0FFF || c == 0x11) c = ' ';
        put(h, ns, c);
        send(h, ns, c == 0x0B);
        ns->prev = c;
        return;
    }
    if (st->punct_mode == 1 && c < 256 && (RuleCharClass(static_cast<uint8_t>(c)) & 0x8000)) {
        const bool emoticon = email && (c == '(' || c == ')') && (ns->prev == '^' || ns->prev == '-' || ns->prev == ':');
        if (!emoticon) {
            ns->pending = c;
            if (!std::strchr(")]}\"\\>", static_cast<char>(c))) c = ' ';
            if (email && ns->header && c == '"') c = ' ';
        }
    } else {
        ns->pending = 0;
    }
    if (c == 0 || c == 0x11) c = ' ';
    bool keep = true;
    if (c == 0x0FFF) {
        ns->flush = 1;
        c = ' ';
        // The blank only ends the word before a command: where the line ends in white space
        // already (a blank typed before the command), a second one would double it.
        keep = !ends_in_white(ns->line);
    } else if (c == 0x0B) {
        ns->flush = 1;
        ns->flush_char = 0x0B;
        c = ' ';
    }
    if (c > 0xFF) c = ' ';
    if (ns->line.n >= kNormLineMax - 1) {   // no room: the line goes now
        if (!ns->flush) ns->flush = 2;
        const int want = ns->flush;
        const uint16_t fc = ns->flush_char;
        ns->flush = 2;
        ns->flush_char = 0;
        do_flush(h, ns);
        after_flush(ns);
        ns->flush = want == 2 ? 0 : want;
        ns->flush_char = fc;
    }
    // Where the character went (white space goes before the marks of the word it ends).
    int last = ns->line.n - 1;
    if (keep) last = store_char(ns->line, static_cast<uint8_t>(c));

    if (!email) {
        if (!ns->flush && last >= 1 && nwhite(ns->line.c[last]) && (ncls(ns->line.c[last - 1]) & 0x40)) {
            ns->flush = 1;
            if (ns->line.c[last - 1] == '.' && c == ' ') {
                char word[kNormLineMax + 1];
                NormExtractWord(ns->line.c, last, ns->word_start, word, 1);
                if (ParDictCheck(h, word)) ns->flush = 0;
            }
        }
    } else {
        // A text line ends at a line feed, or at a blank after a carriage return.
        const bool line_end = c == '\n' || (ns->after_cr && c == ' ');
        if (line_end) {
            if (ns->header) {
                if (text_line_empty(ns->line, ns->text_line_start)) ns->header = false;
            } else if (header_start(ns->line, ns->text_line_start)) {
                ns->header = true;
            }
            ns->header_line = ns->header;
            ns->flush = 1;
        }
        ns->after_cr = c == '\r';
    }
    if (!nwhite(c) && nwhite(ns->prev)) ns->word_start = last;
    ns->prev = c;
    if (!ns->flush && ns->line.n > 300) ns->flush = 2;
    if (ns->flush) {
        do_flush(h, ns);
        after_flush(ns);
    }
}

}  // namespace

// ------------------------------------------------------------------ words and dictionaries

void NormExtractWord(const uint8_t* text, int n, int pos, char* out, int mode) {
    int o = 0;
    int i = pos;
    while (i < n && nwhite(text[i])) ++i;
    for (; i < n && o < kNormLineMax; ++i) {
        const uint8_t c = text[i];
        if (c == 0x82) continue;
        const uint8_t cl = ncls(c);
        bool take;
        if (mode == 1) {
            take = (!(cl & 0x80) && c != 0) || c == '-';
        } else {
            const uint8_t next = i + 1 < n ? ncls(text[i + 1]) : 0x80;
            take = (cl < 0x40 && cl != 0 && c != 0) || c == '-' || c == '.' || ((cl & 0x20) && next < 0x40 && next != 0);
        }
        if (!take) break;
        out[o++] = static_cast<char>(c);
    }
    out[o] = 0;
}

namespace {

uint8_t fold(uint8_t c) { return RuleFold(c); }

// Compares the input word with an entry's spelling: 0 when they match (a lower-case entry
// character also matches the upper-case input), else the order of the case-folded texts.
int entry_compare(const char* entry, const char* word) {
    for (int i = 0;; ++i) {
        const uint8_t e = static_cast<uint8_t>(entry[i]), w = static_cast<uint8_t>(word[i]);
        if (!e && !w) return 0;
        if (e == w) continue;
        if (e >= 'a' && e <= 'z' && w == e - 32) continue;
        const int d = static_cast<int>(fold(e)) - static_cast<int>(fold(w));
        return d ? d : static_cast<int>(e) - static_cast<int>(w);
    }
}

bool in_user_dict(TtsHandle* h, const TtsDictionary& d, const char* word) {
    if (!d.table || !d.count) return false;
    uint32_t lo = 0, hi = d.count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const int c = entry_compare(DictionaryEntry(d, mid).spelling, word);
        if (c == 0) return true;
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    (void)h;
    return false;
}

// The main dictionary's search: a bisection from the middle with steps of a quarter of the
// count, halving, then one entry at a time in the last direction; never outside the table.
bool in_main_dict(const TtsDictionary& d, const char* word) {
    if (!d.table || !d.count) return false;
    int64_t idx = d.count / 2;
    int64_t step = d.count / 4;
    int dir = 0;
    for (uint32_t guard = 0; guard <= d.count + 64; ++guard) {
        const int c = entry_compare(DictionaryEntry(d, static_cast<uint32_t>(idx)).spelling, word);
        if (c == 0) return true;
        const int want = c < 0 ? 1 : -1;
        if (step >= 1) {
            idx += want * step;
            step /= 2;
        } else {
            if (dir && want != dir) return false;   // passed the place where it would be
            idx += want;
        }
        dir = want;
        if (idx < 0 || idx >= static_cast<int64_t>(d.count)) {
            if (step < 1) return false;
            idx = idx < 0 ? 0 : d.count - 1;
        }
    }
    return false;
}

bool dict_has(TtsHandle* h, const char* word) {
    TtsKernel* k = h->kernel;
    TtsLanguageSlot& slot = k->slots[language_slot(k)];
    const bool trace = tracing(h, 0x20);
    {
        std::lock_guard lk(h->user_dict_lock);
        if (in_user_dict(h, slot.user, word)) {
            if (trace) TtsTrace(h, "\n(%s)(PUHIT)", word);
            return true;
        }
    }
    if (in_main_dict(slot.main, word)) {
        if (trace) TtsTrace(h, "\n(%s)(PHIT)", word);
        return true;
    }
    if (trace) TtsTrace(h, "\n(%s)(PMISS)", word);
    return false;
}

}  // namespace

int ParDictCheck(TtsHandle* h, const char* word) {
    if (!word || !*word) return 0;
    if (dict_has(h, word)) return 1;
    const size_t n = std::strlen(word);
    if (n > 1 && word[n - 1] == '.') {
        char w[kNormLineMax + 1];
        std::memcpy(w, word, n - 1);
        w[n - 1] = 0;
        return dict_has(h, w) ? 1 : 0;
    }
    return 0;
}

// ------------------------------------------------------------------ the CMD task's seam

void TextNormaliserPutChar(TtsHandle* h, uint16_t ch, uint16_t text_state) {
    // A blank marked 0x0FFF ends the word before a command and asks for a flush, so that what
    // the command writes past the line (phonemes, voice and rate changes) follows the text
    // before it.
    if (text_state == 0x0FFF) ch = 0x0FFF;
    NormState* ns = state_of(h);
    if (!ns) {
        CmdPipeWrite(h->kernel, &ch, 1);
        return;
    }
    norm_char_in(h, ns, ch);
}

void NormaliserParkElement(TtsHandle* h, const uint16_t* words, uint32_t n) {
    NormState* ns = state_of(h);
    if (!ns) {
        CmdPipeWrite(h->kernel, words, n);
        return;
    }
    NormAttr a{};
    for (uint32_t i = 0; i < n && i < 3; ++i) a.w[i] = words[i];
    if (ns->line.n >= kNormLineMax - 1) {
        ns->flush = 2;
        do_flush(h, ns);
        after_flush(ns);
    }
    store(ns, 0x82, a);
}

void NormaliserFlush(TtsHandle* h) {
    CmdState* st = cmd_of(h);
    if (!st || !st->norm || h->kernel->reset.load().text_stopped()) return;
    NormState* ns = st->norm.get();
    if (text_line_empty(ns->line, 0)) return;
    ns->flush = 1;
    do_flush(h, ns);
    after_flush(ns);
}

uint32_t NormaliserBuffered(TtsHandle* h) {
    CmdState* st = cmd_of(h);
    return st && st->norm ? static_cast<uint32_t>(st->norm->line.n) : 0;
}

void CmdResetInput(TtsHandle* h) {
    CmdState* st = cmd_of(h);
    if (!st || !st->norm) return;
    NormState* ns = st->norm.get();
    ns->clear_line();
    reset_after_flush(ns);
    ns->progress.saved_number = 0;
    ns->carry.n = 0;
    ns->pending = 0;
    ns->prev = ' ';
    ns->break_blank = false;
    ns->flush_char = 0;
    ns->header = ns->header_line = false;
    ns->after_cr = false;
    ns->nwords = 0;
}

void NormSetListing(NormListing fn, void* data) {
    g_listing_data = data;
    g_listing = fn;
}

void NormSetSink(TtsHandle* h, NormSink sink) {
    if (NormState* ns = state_of(h)) ns->sink = std::move(sink);
}

void NormSetRules(TtsHandle* h, const NormRuleSet* rules) {
    NormState* ns = state_of(h);
    if (!ns) return;
    ns->own_index.reset();
    if (rules && rules != &NormBuiltinRules()) {
        ns->rules = rules;
        ns->own_index = NormIndexRules(*rules);
        ns->index = ns->own_index.get();
    } else {
        ns->rules = &NormBuiltinRules();
        ns->index = &NormBuiltinIndex();
    }
}

void NormUseRuleIndex(TtsHandle* h, bool on) {
    NormState* ns = state_of(h);
    if (!ns) return;
    if (!on) ns->index = nullptr;
    else ns->index = ns->own_index ? ns->own_index.get() : &NormBuiltinIndex();
}

}  // namespace tts
