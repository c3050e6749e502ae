// Keystroke savings of word prediction, beside Debian's presage.
//
//   bench_wpsavings [--text FILE] [--dict WP_DICT] [--only own|presage] [--misses N] [--first-words N]
//
// Types a text of everyday talk (data/wp/daily_talk.txt by default, one utterance a line) the
// way a person with the device does: letter by letter, and as soon as the word being typed is
// among the first N entries of the list, it is chosen (one selection). Keystroke savings =
// 1 - (letters typed + selections) / characters of the text. A chosen word brings its space: a
// space after it in the text costs nothing. Each line is one message: the message window is
// cleared between lines (that costs nothing either).
//
// The device's own prediction runs as the logic loop runs it (the editor, the list update after
// each key, the chosen entry's text through WpSelectWord) on the default English dictionary of
// the device image, or on --dict. With learning, choosing and typing words raise their use
// counts and fill the recency lists as on the device; without, the dictionary and the recency
// lists are put back as loaded before every word.
//
// presage (the library of Debian's libpresage1v5, its English database, SUGGESTIONS N, a fresh
// user database in a temporary folder each run) is given the whole text typed so far as its
// past stream. Its words end at an apostrophe ("don", "'" and "t"): it is measured on them.
// Learning on is its online learning into the user database; off, no learning.
// The device never predicts before a word's first letter, so the comparison takes presage's
// suggestions only once the first letter is typed; presage unrestricted (its suggestions taken
// before the first letter too) is reported beside it.
//
// --first-words N sets how many recently used words the list weighs by their recency (the
// setting FirstWords, 5 by default as on a new device; 0: use counts alone). --misses N runs only the device and presage with learning
// (presage after the first letter) and lists, per list size, the N words whose typing cost the
// device the most keystrokes beyond what presage needed.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../root.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "language/wordpred.h"
#include "language/wp_displ.h"
#include "language/wpdbase.h"
#include "platform/clock.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/fonts.h"

#ifdef TOLVERN_HAVE_PRESAGE
#include <presage.h>
#endif

namespace {

// A predictor as the simulated person meets it: the text typed so far is known to it; it shows
// a list; choosing entry i puts that word (and a space) into the text.
class Predictor {
public:
    virtual ~Predictor() = default;
    virtual void BeginLine() = 0;
    // A new word is about to be typed (no letter of it yet).
    virtual void BeginWord() {}
    virtual void Type(char c) = 0;
    // The first n entries of the list now shown.
    virtual std::vector<std::string> List(int n) = 0;
    // Chooses entry i of the list; space: the text goes on with a space after the word.
    virtual void Choose(int i, const std::string& word, bool space) = 0;
    // Whether a word ends at an apostrophe ("don" and "t" of "don't"), as presage's words do.
    virtual bool SplitsAtApostrophe() const { return false; }
};

bool SameWord(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Letters make words; an apostrophe between letters belongs to the word ("don't", "I'm")
// unless the predictor's words end there.
bool WordChar(const std::string& line, size_t i, bool split) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (isalpha(c)) return true;
    return !split && c == '\'' && i > 0 && i + 1 < line.size() && isalpha(static_cast<unsigned char>(line[i - 1])) &&
           isalpha(static_cast<unsigned char>(line[i + 1]));
}

struct Result {
    long characters = 0, typed = 0, chosen = 0;
    double Savings() const { return characters ? 1.0 - static_cast<double>(typed + chosen) / static_cast<double>(characters) : 0; }
    std::vector<std::string> words;   // the words of the text
    std::vector<int> word_cost;       // the keystrokes each took, with the space after it
};

// Types the text's lines through a predictor; restricted: no list is looked at before a word's
// first letter.
Result Simulate(const std::vector<std::string>& lines, Predictor& p, int n, bool restricted) {
    Result r;
    const bool split = p.SplitsAtApostrophe();
    for (const std::string& line : lines) {
        r.characters += static_cast<long>(line.size());
        // Each keystroke counts for the word of the text it falls in (its apostrophe too), or
        // for the word before when it is the space after it.
        std::vector<int> owner(line.size(), -1);
        for (size_t i = 0; i < line.size();) {
            if (!WordChar(line, i, false)) {
                ++i;
                continue;
            }
            size_t e = i;
            while (e < line.size() && WordChar(line, e, false)) ++e;
            const int w = static_cast<int>(r.words.size());
            r.words.push_back(line.substr(i, e - i));
            r.word_cost.push_back(0);
            for (size_t k = i; k < e; ++k) owner[k] = w;
            if (e < line.size() && line[e] == ' ') owner[e] = w;
            i = e;
        }
        auto key = [&](size_t at) {
            if (owner[at] >= 0) ++r.word_cost[static_cast<size_t>(owner[at])];
        };
        p.BeginLine();
        size_t pos = 0;
        while (pos < line.size()) {
            if (!WordChar(line, pos, split)) {
                p.Type(line[pos]);
                ++r.typed;
                key(pos++);
                continue;
            }
            size_t end = pos;
            while (end < line.size() && WordChar(line, end, split)) ++end;
            const std::string word = line.substr(pos, end - pos);
            p.BeginWord();
            bool chosen = false;
            for (size_t k = 0; k <= word.size() && !chosen; ++k) {
                if (k > 0) {
                    p.Type(word[k - 1]);
                    ++r.typed;
                    key(pos + k - 1);
                }
                if (k == word.size() || (k == 0 && restricted)) continue;
                const std::vector<std::string> list = p.List(n);
                for (size_t i = 0; i < list.size(); ++i)
                    if (SameWord(list[i], word)) {
                        const bool space = end < line.size() && line[end] == ' ';
                        p.Choose(static_cast<int>(i), word, space);
                        ++r.chosen;
                        key(pos);
                        chosen = true;
                        if (space) ++end;
                        break;
                    }
            }
            pos = end;
        }
    }
    return r;
}

// ---------------------------------------------------------------- the device's own prediction

class Own : public Predictor {
public:
    Own(std::vector<uint8_t> dict, bool learn) : dict_(std::move(dict)), learn_(learn) {
        language::StartWordPrediction(1, 0);
        language::WpInstall(dict_.data(), dict_.size(), nullptr, 0);
        recency_.assign(language::wpDict.recency_base, language::wpDict.recency_base + language::WP_RECENCY_SLOTS);
        language::wpState.PredWordIndex = -1;
        language::wpState.WpFirstShown = -1;
    }
    void BeginLine() override {
        ui::EditorClear(ui::edState.workspace);
        language::RefreshPrediction();
    }
    void BeginWord() override {
        if (learn_) return;
        // Without learning every word meets the dictionary as loaded.
        memcpy(language::wpDict.wp_user_entries, dict_.data(), dict_.size());
        std::copy(recency_.begin(), recency_.end(), language::wpDict.recency_base);
    }
    void Type(char c) override {
        const char text[2] = {c, 0};
        ui::EditorAddText(ui::edState.workspace, text);
        language::RefreshPrediction();
    }
    std::vector<std::string> List(int n) override {
        std::vector<std::string> out;
        for (int i = 0; i < n && i < language::TOTAL_WP_WORDS && language::wpState.PredEntries[i].text[0]; ++i)
            out.push_back(language::wpState.PredEntries[i].text);
        return out;
    }
    void Choose(int i, const std::string&, bool space) override {
        // The strip shows about six words; the list's later entries are reached by paging on,
        // which the measure leaves out: the entry is made choosable where it is.
        {
            std::lock_guard<std::mutex> guard(language::WpEntriesLock());
            language::PredictionEntry& e = language::wpState.PredEntries[i];
            if (e.left == 0) e.left = e.right = 1;
            e.more = 0;
        }
        const char* text = language::WpSelectWord(240 + i);
        if (!text) {
            fprintf(stderr, "entry %d gave no text\n", i);
            exit(1);
        }
        std::string t = text;
        // The chosen word's space stands for the text's; before punctuation it goes.
        if (!space && !t.empty() && t.back() == ' ') t.pop_back();
        ui::EditorAddText(ui::edState.workspace, t.c_str());
        language::RefreshPrediction();
    }

private:
    std::vector<uint8_t> dict_;
    std::vector<uint16_t> recency_;
    bool learn_;
};

// ---------------------------------------------------------------- presage

#ifdef TOLVERN_HAVE_PRESAGE
class PresageText : public PresageCallback {
public:
    std::string get_past_stream() const override { return past; }
    std::string get_future_stream() const override { return {}; }
    std::string past;
};

// Replaces the one text "from" of a configuration; stops when it is not there.
void ReplaceOnce(std::string* xml, const std::string& from, const std::string& to) {
    const size_t at = xml->find(from);
    if (at == std::string::npos || xml->find(from, at + 1) != std::string::npos) {
        fprintf(stderr, "/etc/presage.xml: \"%s\" not found once\n", from.c_str());
        exit(1);
    }
    xml->replace(at, from.size(), to);
}

class PresagePredictor : public Predictor {
public:
    PresagePredictor(int n, bool learn, bool restricted) : restricted_(restricted) {
        char dir[] = "/var/tmp/tolvern-bench-presage-XXXXXX";
        if (!mkdtemp(dir)) {
            perror("mkdtemp");
            exit(1);
        }
        dir_ = dir;
        // The system configuration with the list size, the learning switch and a fresh user
        // database of this run.
        std::ifstream in("/etc/presage.xml");
        std::stringstream s;
        s << in.rdbuf();
        std::string xml = s.str();
        const size_t a = xml.find("<SUGGESTIONS>"), b = xml.find("</SUGGESTIONS>");
        if (a == std::string::npos || b == std::string::npos) {
            fprintf(stderr, "/etc/presage.xml: no SUGGESTIONS\n");
            exit(1);
        }
        xml.replace(a, b - a, "<SUGGESTIONS>" + std::to_string(n));
        ReplaceOnce(&xml, "${HOME}/.presage/lm.db", dir_ + "/lm.db");
        if (!learn) {
            // No learning: no online learning, and no user database (presage opens one only to
            // learn into it).
            ReplaceOnce(&xml, "<ONLINE_LEARNING>yes</ONLINE_LEARNING>", "<ONLINE_LEARNING>no</ONLINE_LEARNING>");
            ReplaceOnce(&xml, " UserSmoothedNgramPredictor", "");
        }
        // presage leaves out of a word's later lists the words it offered before (the person
        // saw them and went on typing). Under the device's condition nobody looks at the list
        // before the first letter: what it offered there must not be kept from the lists after.
        if (restricted) ReplaceOnce(&xml, "<REPEAT_SUGGESTIONS>no</REPEAT_SUGGESTIONS>", "<REPEAT_SUGGESTIONS>yes</REPEAT_SUGGESTIONS>");
        const std::string config = dir_ + "/presage.xml";
        std::ofstream(config) << xml;
        presage_ = std::make_unique<Presage>(&text_, config);
    }
    ~PresagePredictor() override {
        presage_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void BeginLine() override {
        if (!text_.past.empty()) text_.past += '\n';
    }
    // presage sees every word start, as it does unrestricted (its context and learning follow
    // the same calls); under the restricted condition the list is not looked at.
    void BeginWord() override {
        if (restricted_) presage_->predict();
    }
    void Type(char c) override { text_.past += c; }
    std::vector<std::string> List(int n) override {
        std::vector<std::string> out = presage_->predict();
        if (static_cast<int>(out.size()) > n) out.resize(static_cast<size_t>(n));
        return out;
    }
    // presage's words end at an apostrophe: "don't" is its "don", "'" and "t".
    bool SplitsAtApostrophe() const override { return true; }
    void Choose(int, const std::string& word, bool space) override {
        // The word replaces the typed part of it.
        size_t start = text_.past.size();
        while (start > 0 && isalpha(static_cast<unsigned char>(text_.past[start - 1]))) --start;
        text_.past.resize(start);
        text_.past += word;
        if (space) text_.past += ' ';
    }

private:
    bool restricted_;
    std::string dir_;
    PresageText text_;
    std::unique_ptr<Presage> presage_;
};
#endif

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream f(path);
    if (!f) {
        fprintf(stderr, "cannot read %s\n", path.c_str());
        exit(1);
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        fprintf(stderr, "cannot read %s (build the image first)\n", path.c_str());
        exit(1);
    }
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void Print(const char* who, int n, bool learn, const char* condition, const Result& r) {
    printf("%-8s list %2d  learning %-3s  %-22s  %5.1f %%   (%ld letters typed + %ld chosen of %ld characters)\n", who, n,
           learn ? "on" : "off", condition, 100.0 * r.Savings(), r.typed, r.chosen, r.characters);
    fflush(stdout);
}

// The words where the device needed the most keystrokes beyond presage (both with learning,
// presage after the first letter), and the sums for words of one or two letters, which the
// device's dictionary cannot hold, and for the longer ones.
void PrintMisses(int n, const Result& own, const Result& presage, int count) {
    std::map<std::string, std::pair<int, int>> extra;   // word -> keystrokes more, times
    int short_words = 0, long_words = 0;
    for (size_t i = 0; i < own.words.size() && i < presage.words.size(); ++i) {
        const int d = own.word_cost[i] - presage.word_cost[i];
        std::string w = own.words[i];
        for (char& c : w) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        extra[w].first += d;
        extra[w].second += 1;
        (w.size() < 3 ? short_words : long_words) += d;
    }
    std::vector<std::pair<int, std::string>> worst;
    for (const auto& [w, d] : extra) worst.push_back({d.first, w});
    std::stable_sort(worst.begin(), worst.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    printf("list %d, learning: the device needed %+d keystrokes beyond presage on words of 1 or 2 letters, %+d on longer ones\n", n,
           short_words, long_words);
    for (int i = 0; i < count && i < static_cast<int>(worst.size()); ++i) {
        const auto& [d, w] = worst[static_cast<size_t>(i)];
        printf("  %+4d  %s (%d times)\n", d, w.c_str(), extra[w].second);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string text_path = std::string(TOLVERN_SOURCE_DIR) + "/data/wp/daily_talk.txt";
    std::string dict_path = std::string(TOLVERN_IMAGE_DIR) + "/Storage Card/VOC/DEFAULT/WP_DICT.ENG";
    std::string only;
    int misses = 0, first_words = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--text" && i + 1 < argc) text_path = argv[++i];
        else if (a == "--dict" && i + 1 < argc) dict_path = argv[++i];
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--misses" && i + 1 < argc) misses = atoi(argv[++i]);
        else if (a == "--first-words" && i + 1 < argc) first_words = std::clamp(atoi(argv[++i]), 0, 11);
        else {
            fprintf(stderr, "usage: bench_wpsavings [--text FILE] [--dict WP_DICT] [--only own|presage] [--misses N] [--first-words N]\n");
            return 2;
        }
    }
    const std::vector<std::string> lines = ReadLines(text_path);
    long words = 0;
    for (const std::string& l : lines) {
        std::istringstream s(l);
        std::string w;
        while (s >> w) ++words;
    }
    printf("text: %s, %zu lines, %ld words\n", text_path.c_str(), lines.size(), words);

    // The device image gives the fonts the list is drawn with.
    const std::string root = bench::image_device_root("wpsavings");
    if (root.empty()) return 1;
    frame::bReportingOff = 1;
    plat::clock_init(plat::ClockMode::Virtual);
    ui::LoadFonts();
    ui::DisplayInit();
    ui::ClearScreen(1);
    ui::EditorsCreate();
    frame::IntSettingSet(frame::status.Language, 0);
    frame::IntSettingSet(frame::status.WpEngine, 0);
    frame::IntSettingSet(frame::status.FirstWords, first_words);
    frame::IntSettingSet(frame::status.SpCom, 0);
    frame::IntSettingSet(frame::status.CrntPage, 4);
    frame::IntSettingSet(frame::status.WpActive, 1);
    language::WpInitLanguages();
    const std::vector<uint8_t> dict = ReadBytes(dict_path);
    ui::edState.crntedit = ui::edState.workspace;
    language::StartWordPrediction(1, 0);
    language::WpSetVisible(1);

    std::map<int, Result> own_learning, presage_learning;   // by list size
    if (only.empty() || only == "own") {
        for (int n : {5, 10})
            for (bool learn : {true, false}) {
                if (misses > 0 && !learn) continue;
                Own own(dict, learn);
                const Result r = Simulate(lines, own, n, true);
                Print("device", n, learn, "", r);
                if (learn) own_learning[n] = r;
            }
    }
#ifdef TOLVERN_HAVE_PRESAGE
    if (only.empty() || only == "presage") {
        for (int n : {5, 10})
            for (bool learn : {true, false})
                for (bool restricted : {true, false}) {
                    if (misses > 0 && !(learn && restricted)) continue;
                    PresagePredictor p(n, learn, restricted);
                    const Result r = Simulate(lines, p, n, restricted);
                    Print("presage", n, learn, restricted ? "after the first letter" : "unrestricted", r);
                    if (learn && restricted) presage_learning[n] = r;
                }
    }
    if (misses > 0)
        for (int n : {5, 10})
            if (own_learning.count(n) && presage_learning.count(n)) PrintMisses(n, own_learning[n], presage_learning[n], misses);
#else
    printf("presage: not built in (Debian's libpresage-dev was not found when configuring)\n");
#endif

    language::StopWordQServer(0);
    ui::EditorsFree();
    ui::DisplayFreeAll();
    ui::FreeFonts();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
