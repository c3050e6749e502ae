// The voices: what the voice settings mean to each synthesizer (the built-in engine's voice
// prefix, the SAPI thread's voice and rate, the speech server's voice requests), and the
// user's own built-in voice, kept in a text file per user area.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "frame/Settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "synth.h"
#include "tts/kernel.h"
#include "tts/tts.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/textentry.h"

namespace speech {

// The built-in engine's instance; the engine glue sets it while the engine runs. Weak so
// that the glue's own definition takes its place.
[[gnu::weak]] tts::TtsHandle* BuiltinHandle = nullptr;

namespace {

// Voice letters of the built-in voices 0 to 8 (9, VAL, is the user voice).
constexpr char kVoiceLetters[9] = {'p', 'h', 'f', 'd', 'b', 'u', 'w', 'r', 'k'};
constexpr const char* kVoiceNames[9] = {"PAUL", "HARRY", "FRANK", "DENNIS", "BETTY", "URSULA", "WENDY", "RITA", "KIT"};

// Value tables of the built-in engine, indexed by the settings 0 to 9.
constexpr int kSpeedTable[10] = {125, 150, 175, 200, 225, 250, 275, 300, 350, 375};
constexpr int kPitchTable[10] = {60, 90, 120, 150, 180, 210, 240, 270, 300, 330};
constexpr int kRangeTable[10] = {0, 20, 40, 70, 100, 130, 160, 190, 220, 250};

// The settings may hold 0 to 100; the tables have ten entries.
int table_index(int setting) { return std::clamp(setting, 0, 9); }

// The SAPI voice last selected (-1: none yet).
int sapi_selected = -1;

// The designed user voice last sent to the built-in engine to be stored. The engine's full
// reset stores its default voice in the user voice's place, so the definition is sent again
// after each one. Written on the logic thread, read wherever speech is stopped.
std::mutex designed_m;
std::u16string designed_voice;

struct BuiltinVoiceSettings {
    frame::IntSetting* voice;
    int speed, pitch, range;
};

BuiltinVoiceSettings builtin_settings(int voice) {
    if (voice == 1)
        return {&frame::status.BuiltinPromptVoice, frame::status.BuiltinPromptSpeed, frame::status.BuiltinPromptPitch,
                frame::status.BuiltinPromptRange};
    return {&frame::status.BuiltinMainVoice, frame::status.BuiltinMainSpeed, frame::status.BuiltinMainPitch,
            frame::status.BuiltinMainRange};
}

void set_prefix(int voice, const std::string& text) {
    char* out = synthState.VoicePrefix[voice & 1];
    const size_t n = std::min<size_t>(text.size(), VOICE_DEF_MAX);
    memcpy(out, text.data(), n);
    out[n] = 0;
    plat::trace("voice", "prefix %d \"%s\"", voice & 1, plat::trace_quoted(out, {.latin1 = true}).c_str());
}

// The prefix of a built-in voice 0 to 8.
std::string builtin_prefix(int letter_index, const BuiltinVoiceSettings& s) {
    char buf[VOICE_DEF_MAX + 1];
    snprintf(buf, sizeof buf, "[:n%c :rate %d :dv ap %d pr %d%s]", kVoiceLetters[letter_index],
             BuiltinSpeedValue(s.speed), BuiltinPitchValue(s.pitch), BuiltinRangeValue(s.range),
             ui::CurrentScreenLanguage.load() == ui::LA_GERMAN ? " g3 055" : "");
    return buf;
}

void fall_back_to_paul(int voice, const BuiltinVoiceSettings& s) {
    plat::trace("voice", "user voice refused: PAUL");
    frame::IntSettingSet(*s.voice, 0);
    set_prefix(voice, builtin_prefix(0, s));
}

bool starts_with(const std::string& s, size_t at, const char* word) {
    const size_t n = strlen(word);
    return s.size() >= at + n && s.compare(at, n, word) == 0;
}

// The user voice: read, checked and made the prefix (or sent to the engine to be stored when
// it designs a voice). Anything that would not fit the prefix's 152 bytes, or that the check
// or the engine refuses, falls back to PAUL.
void apply_user_voice(int voice, const BuiltinVoiceSettings& s) {
    synthState.UserVoicePending = 0;
    char buf[VOICE_DEF_MAX + 1];
    ReadUserVoiceFile(buf);
    if (char* last = strrchr(buf, ']')) last[1] = 0;
    if (!VoiceDefCheck(buf, voice)) return fall_back_to_paul(voice, s);
    std::string text = buf + strspn(buf, " \t");
    const size_t dv = text.find(":dv ");
    if (dv != std::string::npos) {
        std::string insert;
        if (text.find(" ap ") == std::string::npos) insert += " ap " + std::to_string(BuiltinPitchValue(s.pitch));
        if (text.find(" pr ") == std::string::npos) insert += " pr " + std::to_string(BuiltinRangeValue(s.range));
        text.insert(dv + 3, insert);
    }
    if (text.size() > VOICE_DEF_MAX) return fall_back_to_paul(voice, s);
    const char* kSave = "save ]";
    if (text.size() < strlen(kSave) || text.compare(text.size() - strlen(kSave), strlen(kSave), kSave) != 0) {
        set_prefix(voice, text);
        return;
    }
    int rate = BuiltinSpeedValue(s.speed);
    const size_t r = text.find(":rate ");
    if (r != std::string::npos) {
        size_t e = r + 6;
        while (e < text.size() && isdigit(static_cast<unsigned char>(text[e]))) ++e;
        if (e > r + 6) rate = std::stoi(text.substr(r + 6, e - (r + 6)));
        while (e < text.size() && text[e] == ' ') ++e;
        text.erase(r, e - r);
    }
    std::u16string wide;
    for (unsigned char c : text) wide.push_back(c);
    const tts::TtsResult result = tts::TextToSpeechSpeak(BuiltinHandle, wide.c_str(), 1);
    if (result != tts::TTS_OK) return fall_back_to_paul(voice, s);
    {
        std::lock_guard lk(designed_m);
        designed_voice = wide;
    }
    set_prefix(voice, "[:nv :rate " + std::to_string(rate) + "]");
}

void apply_builtin(int voice) {
    const BuiltinVoiceSettings s = builtin_settings(voice);
    const int v = std::clamp<int>(*s.voice, 0, USER_VOICE);
    if (v < USER_VOICE) {
        set_prefix(voice, builtin_prefix(v, s));
        return;
    }
    if (frame::status.Synth == 0 && synthState.UserVoicePending) apply_user_voice(voice, s);
}

void apply_sapi(int voice, int force) {
    if (voice != 0) return;
    const int wanted = frame::status.SapiMainVoice;
    if (wanted != sapi_selected || force) {
        sapi_selected = wanted;
        plat::sleep_ms(200);
        SapiSelectVoice(wanted);
    }
    SapiSetRate(table_index(frame::status.SapiMainSpeed), table_index(frame::status.SapiMainVolume) + 1);
}

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void apply_acapela(int voice, int force) {
    const int v = voice & 1;
    const int index = v ? frame::status.AcaPromptVoice : frame::status.AcaMainVoice;
    uint8_t word[4];
    if (force || index != AcapelaServerVoice(v)) {
        put_u32(word, static_cast<uint32_t>(index));
        AcapelaSend(ACA_SELECT_VOICE | static_cast<uint32_t>(v) << 16, word, 4);
    }
    const uint32_t packed = v ? AcapelaPackVoice(frame::status.AcaPromptSpeed, frame::status.AcaPromptPitch,
                                                 frame::status.AcaPromptVolume)
                              : AcapelaPackVoice(frame::status.AcaMainSpeed, frame::status.AcaMainPitch,
                                                 frame::status.AcaMainVolume);
    put_u32(word, packed);
    AcapelaSend(ACA_VOICE_VALUES | static_cast<uint32_t>(v) << 16, word, 4);
}

// ---------------------------------------------------------------- the definition check

bool is_blank(char c) { return c == ' ' || c == '\t'; }

size_t skip_blanks(const std::string& s, size_t i) {
    while (i < s.size() && is_blank(s[i])) ++i;
    return i;
}

// After a command that takes nothing more: only blanks up to the next command or the end of
// the bracket.
bool command_ends(const std::string& s, size_t i) {
    i = skip_blanks(s, i);
    return i < s.size() && (s[i] == ':' || s[i] == ']');
}

bool speaker_param(const std::string& name, int16_t* low, int16_t* high) {
    for (int k = 0; k < 32; ++k) {
        const char* n = nullptr;
        if (tts::PhSpeakerParamInfo(k, &n, low, high) && n[0] && name == n) return true;
    }
    return false;
}

}  // namespace

int BuiltinSpeedValue(int setting) { return kSpeedTable[table_index(setting)]; }
int BuiltinPitchValue(int setting) { return kPitchTable[table_index(setting)]; }
int BuiltinRangeValue(int setting) { return kRangeTable[table_index(setting)]; }

int VoiceDefCheck(char* text, int voice) {
    if (!text) return 0;
    const size_t n = strnlen(text, VOICE_DEF_MAX + 1);
    if (n > VOICE_DEF_MAX) return 0;
    const std::string in(text, n);
    // The brackets pair: read from the end, ']' and '[' alternate, and every ']' is closed.
    bool want_close = true;
    for (size_t k = n; k-- > 0;) {
        if (in[k] == ']') {
            if (!want_close) return 0;
            want_close = false;
        } else if (in[k] == '[') {
            if (want_close) return 0;
            want_close = true;
        }
    }
    if (!want_close) return 0;

    std::string out;
    bool inside = false;
    int commands = 0;
    size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        if (c == '[' || c == ']') {
            inside = c == '[';
            out += c;
            ++i;
            continue;
        }
        if (is_blank(c)) {
            out += c;
            ++i;
            continue;
        }
        // Between the brackets only commands; outside them nothing but blanks.
        if (!inside || c != ':') return 0;
        ++commands;
        size_t e = i + 1;
        while (e < in.size() && isalpha(static_cast<unsigned char>(in[e]))) ++e;
        std::string word = in.substr(i + 1, e - i - 1);
        for (char& ch : word) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        if (word == "name") {
            size_t a = skip_blanks(in, e);
            size_t b = a;
            while (b < in.size() && isalpha(static_cast<unsigned char>(in[b]))) ++b;
            std::string name = in.substr(a, b - a);
            for (char& ch : name) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
            if (a == e || std::find_if(std::begin(kVoiceNames), std::end(kVoiceNames),
                                       [&](const char* v) { return name == v; }) == std::end(kVoiceNames))
                return 0;
            if (!command_ends(in, b)) return 0;
            out.append(in, i, b - i);
            i = b;
        } else if (word.size() == 2 && word[0] == 'n' && memchr(kVoiceLetters, word[1], sizeof kVoiceLetters)) {
            if (!command_ends(in, e)) return 0;
            out.append(in, i, e - i);
            i = e;
        } else if (word == "ra" || word == "rate") {
            out += ":rate ";
            size_t a = skip_blanks(in, e);
            size_t b = a;
            while (b < in.size() && isdigit(static_cast<unsigned char>(in[b]))) ++b;
            if (b == a) {
                // No value: the voice's speed setting gives it.
                const int speed = voice == 1 ? frame::status.BuiltinPromptSpeed : frame::status.BuiltinMainSpeed;
                out += std::to_string(BuiltinSpeedValue(speed));
            } else {
                if (b - a < 2 || b - a > 3) return 0;
                const int rate = std::stoi(in.substr(a, b - a));
                if (rate < 75 || rate > 600) return 0;
                out.append(in, a, b - a);
            }
            if (!command_ends(in, b)) return 0;
            i = b;
        } else if (word == "dv") {
            out += ":dv";
            size_t k = e;
            for (;;) {
                const size_t a = skip_blanks(in, k);
                out.append(in, k, a - k);
                k = a;
                if (k >= in.size()) return 0;
                if (in[k] == ':' || in[k] == ']') break;
                if (starts_with(in, k, "save")) {
                    const size_t after = skip_blanks(in, k + 4);
                    if (after >= in.size() || in[after] != ']') return 0;
                    out += "save ";   // written the one way the user voice recognises

                    k = after;
                    break;
                }
                if (k + 2 > in.size()) return 0;
                std::string param = in.substr(k, 2);
                for (char& ch : param) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
                int16_t low = 0, high = 0;
                if (!speaker_param(param, &low, &high)) return 0;
                size_t v = skip_blanks(in, k + 2);
                if (v == k + 2) return 0;
                size_t d = v;
                if (d < in.size() && in[d] == '-') ++d;
                const size_t digits = d;
                while (d < in.size() && isdigit(static_cast<unsigned char>(in[d])) && d - digits < 6) ++d;
                if (d == digits || (d < in.size() && !is_blank(in[d]) && in[d] != ']' && in[d] != ':')) return 0;
                const long value = std::stol(in.substr(v, d - v));
                if (value < low || value > high) return 0;
                out.append(in, k, d - k);
                k = d;
            }
            i = k;
        } else {
            return 0;
        }
    }
    // A definition says something: blanks and empty brackets alone are not one.
    if (commands == 0 || out.size() > VOICE_DEF_MAX) return 0;
    memcpy(text, out.c_str(), out.size() + 1);
    return 1;
}

namespace {
std::string user_voice_path() {
    return "\\Storage Card\\VoiceDef" + std::to_string(static_cast<int32_t>(frame::Globals.Area)) + ".txt";
}
}  // namespace

int ReadUserVoiceFile(char* out) {
    out[0] = 0;
    plat::File f = plat::open_file(user_voice_path(), plat::kFileRead, plat::Disposition::OpenExisting);
    if (!f.is_open()) return 0;
    const int64_t n = f.read(out, VOICE_DEF_MAX);
    const size_t len = n > 0 ? static_cast<size_t>(n) : 0;
    out[len] = 0;
    // One line: a line end or a NUL ends the text.
    const size_t end = strcspn(out, "\r\n");
    out[end] = 0;
    return static_cast<int>(end);
}

bool WriteUserVoiceFile(const char* text) { return plat::write_file_atomic(user_voice_path(), text, strlen(text)); }

int VoiceDefEdit(int voice) {
    char buf[VOICE_DEF_MAX + 1];
    ReadUserVoiceFile(buf);
    for (;;) {
        int length = 0;
        if (!vocab::EditTextBuffer(VOICE_DEF_MAX, buf, &length, ui::TXT[ui::PROMPT_ENTER_VOICE_DEFINITION], 0, nullptr,
                                   0))
            return 0;
        length = std::clamp(length, 0, VOICE_DEF_MAX);
        buf[length] = 0;
        if (length == 0) return 0;
        if (!VoiceDefCheck(buf, voice)) {
            ui::PromptBox(ui::MB_OK, ui::PROMPT_INVALID_VOICE_DEFINITION);
            continue;
        }
        if (!WriteUserVoiceFile(buf)) {
            ui::PromptBox(ui::MB_OK, ui::PROMPT_CANNOT_SAVE_VOICE_DEFINITION);
            return 0;
        }
        synthState.UserVoicePending = 1;
        return 1;
    }
}

void UserVoiceRestore() {
    if (!BuiltinHandle || (!strstr(synthState.VoicePrefix[0], ":nv") && !strstr(synthState.VoicePrefix[1], ":nv"))) return;
    std::u16string text;
    {
        std::lock_guard lk(designed_m);
        text = designed_voice;
    }
    if (text.empty()) return;
    plat::trace("voice", "user voice sent again");
    tts::TextToSpeechSpeak(BuiltinHandle, text.c_str(), tts::TTS_FORCE);
}

void VoiceApply(int voice, int force) {
    switch (synthState.ActiveSynth) {
    case 0: apply_builtin(voice); break;
    case 1: apply_sapi(voice, force); break;
    case 2: apply_acapela(voice, force); break;
    default: break;
    }
}

}  // namespace speech
