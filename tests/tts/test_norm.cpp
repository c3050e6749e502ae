// The text normaliser and its rule engine, driven straight (no engine threads): text goes
// in character by character as the CMD task hands it over, and what would go into CMD->LTS
// is collected flush by flush.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tts/cmd.h"
#include "tts/dict.h"
#include "tts/kernel.h"
#include "norm_asm.h"
#include "tts/norm_engine.h"
#include "tts/norm_text.h"
#include "tts_test_util.h"

namespace {

using namespace tts;

// An instance reduced to what the normaliser reads: the kernel's mode word, language,
// dictionaries and debug word, and the CMD state's punctuation and skip modes.
struct NormRig {
    std::unique_ptr<TtsKernel> kernel = std::make_unique<TtsKernel>();
    std::unique_ptr<TtsHandle> handle = std::make_unique<TtsHandle>();
    std::unique_ptr<CmdState> cmd = std::make_unique<CmdState>();
    std::vector<std::string> flushes{std::string()};
    std::vector<uint8_t> main_bytes;

    NormRig() {
        handle->kernel = kernel.get();
        handle->cmd_state = cmd.get();
        NormSetSink(handle.get(), [this](const uint16_t* w, uint32_t n, bool end) {
            for (uint32_t i = 0; i < n; ++i) {
                if (w[i] < 32) continue;   // the force character, line ends
                if (w[i] > 0xFF) {   // an attribute: three words
                    flushes.back() += "{" + std::to_string(w[i]) + " " + std::to_string(w[i + 1]) + " " +
                                      std::to_string(w[i + 2]) + "}";
                    i += 2;
                    continue;
                }
                flushes.back() += static_cast<char>(w[i]);
            }
            if (end && !flushes.back().empty()) flushes.emplace_back();
        });
    }
    ~NormRig() {
        DictionaryFree(kernel->slots[0].main);
        DictionaryFree(kernel->slots[0].user);
    }
    // A main dictionary with these spellings.
    void dictionary(const std::vector<std::string>& words) {
        std::vector<tts_test::DictEntry> e;
        for (const auto& w : words) e.push_back({0, w, "x"});
        main_bytes = tts_test::DictionaryBytes(e);
        TtsDictionary& d = kernel->slots[0].main;
        DictionaryFree(d);
        tts_test::DeviceRoot root;
        tts_test::WriteFile(root.file("main.dic"), main_bytes);
        ASSERT_EQ(DictionaryLoad(handle.get(), d, "\\main.dic", true, false), 0u);
    }
    void put(const std::string& text) {
        for (unsigned char c : text) TextNormaliserPutChar(handle.get(), c, 0);
    }
    void mark(uint16_t value) {
        const uint16_t e[3] = {static_cast<uint16_t>(CTL_INDEX | kCtlTwoArgs), value, 0};
        NormaliserParkElement(handle.get(), e, 3);
    }
    // The text, then the end of the client's text (the force character).
    std::vector<std::string> run(const std::string& text) {
        put(text);
        TextNormaliserPutChar(handle.get(), kForceChar, 0);
        std::vector<std::string> out = flushes;
        if (out.back().empty()) out.pop_back();
        flushes.assign(1, std::string());
        return out;
    }
    std::string all(const std::string& text) {
        std::string s;
        for (const auto& f : run(text)) s += f;
        return s;
    }
};

// A file of data/tts. This file's path is as the compiler was given it: absolute, or relative
// to the build folder (the tests run in its "tests" folder, or in the build folder).
std::string read_source(const char* name) {
    const auto b = tts_test::ReadFile(std::string(TOLVERN_SOURCE_DIR) + "/data/tts/" + name);
    return std::string(b.begin(), b.end());
}

// A rule set assembled from source for one test (sections 0 and 1 empty unless given).
struct FixtureRules {
    normasm::Compiled c;
    NormRuleSet rs;
    explicit FixtureRules(const std::string& source) {
        std::string err;
        EXPECT_TRUE(normasm::Assemble(source, c, err)) << err;
        rs = NormBuiltinRules();   // its word lists and texts
        rs.pool = c.pool.data();
        rs.pool_size = static_cast<uint32_t>(c.pool.size());
        rs.offsets = c.offsets.data();
        rs.count = static_cast<uint32_t>(c.offsets.size());
        for (int k = 0; k < 5; ++k) rs.section_start[k] = c.section_start[k];
    }
};

// Runs section 2 of a rule set over a text (attributes from `marks`: position -> value).
struct EngineRun {
    NormText line, out, rest;
    NormRegister regs[kNormRegisters];
    NormProgress progress;
    std::string trace;
    std::string run(const NormRuleSet& rs, const std::string& text, const std::vector<std::pair<int, uint16_t>>& marks = {},
                    uint32_t mode = 0x100, bool full = false) {
        line.n = 0;
        for (unsigned char c : text) line.push(c, NormAttr{});
        for (const auto& m : marks) line.a[m.first].w[0] = m.second;
        char* buf = nullptr;
        size_t size = 0;
        FILE* f = open_memstream(&buf, &size);
        NormEnv env;
        env.trace = f;
        env.trace_hits = true;
        NormCall call;
        call.rules = &rs;
        call.line = &line;
        call.out = &out;
        call.rest = &rest;
        call.mode_word = mode;
        call.section = 2;
        call.full_buffer = full;
        call.registers = regs;
        call.progress = &progress;
        call.env = &env;
        par_process_input(call);
        std::fclose(f);
        trace.assign(buf, size);
        std::free(buf);
        std::string s;
        for (int i = 0; i < out.n; ++i) {
            if (out.c[i] == 0x82) s += "<";
            else s += static_cast<char>(out.c[i]);
            if (!out.a[i].empty()) s += "{" + std::to_string(out.a[i].w[0]) + "}";
        }
        return s;
    }
};

const char* const kHead = "section 0\nR0 stop\nsection 1\nR1 stop\nsection 2\n";

// ------------------------------------------------------------------ the normaliser

TEST(Normaliser, ClauseEndsAndAbbreviations) {
    NormRig rig;
    rig.dictionary({"dr."});
    const auto f = rig.run("Dr. Smith came home. Then he left.");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], "Dr. Smith came home. ");
    EXPECT_EQ(f[1], "Then he left. ");
    // Every clause punctuation mark before white space ends a clause; a word not in the
    // dictionary before a period does too.
    const auto g = rig.run("Mr. Jones, come here; now! Ok? Yes");
    EXPECT_EQ(g, (std::vector<std::string>{"Mr. ", "Jones, ", "come here; ", "now! ", "Ok? ", "Yes "}));
}

TEST(Normaliser, DictionaryCheckOnSmallAndLargeDictionaries) {
    NormRig rig;
    TtsHandle* h = rig.handle.get();
    EXPECT_EQ(ParDictCheck(h, "dr."), 0);   // no dictionary at all
    rig.dictionary({});
    EXPECT_EQ(ParDictCheck(h, "dr."), 0);
    rig.dictionary({"dr."});
    EXPECT_EQ(ParDictCheck(h, "Dr."), 1);
    EXPECT_EQ(ParDictCheck(h, "DR"), 0);   // "dr" is no entry
    EXPECT_EQ(ParDictCheck(h, "aa"), 0);
    EXPECT_EQ(ParDictCheck(h, "zz"), 0);
    EXPECT_EQ(ParDictCheck(h, ""), 0);
    std::vector<std::string> words;
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; b += 5) words.push_back(std::string(1, a) + b);
    rig.dictionary(words);
    for (const auto& w : words) EXPECT_EQ(ParDictCheck(h, (w + ".").c_str()), 1) << w;
    EXPECT_EQ(ParDictCheck(h, "ab"), 0);
    EXPECT_EQ(ParDictCheck(h, "A"), 0);
    EXPECT_EQ(ParDictCheck(h, "zzz"), 0);
    // An upper-case entry letter needs the same letter in the input.
    rig.dictionary({"NASA"});
    EXPECT_EQ(ParDictCheck(h, "NASA"), 1);
    EXPECT_EQ(ParDictCheck(h, "nasa"), 0);
}

TEST(Normaliser, ShortLinesAndPassMode) {
    NormRig rig;
    EXPECT_EQ(rig.all("$5 20%"), "$5 20 percent ");
    rig.cmd->punct_mode = 3;
    EXPECT_EQ(rig.all("a.b e.g. $5"), "a.b e.g. $5");
    rig.cmd->punct_mode = 1;
    rig.cmd->skip_mode = 4;
    EXPECT_EQ(rig.all("a.b e.g."), "a.b e.g.");
}

TEST(Normaliser, WordListsAndMarks) {
    NormRig rig;
    EXPECT_EQ(rig.all("see e.g. this"), "see for example this ");
    EXPECT_EQ(rig.all("see i.e. this"), "see that is this ");
    EXPECT_EQ(rig.all("AT&T w/o rec'd"), "A.T. & T. without received ");
    // A word no rule matches keeps its index mark.
    rig.put("ab ");
    rig.mark(7);
    EXPECT_EQ(rig.all("zyxq"), "ab {24328 7 0}zyxq ");
    // A replaced word keeps its mark on a placeholder.
    rig.mark(9);
    EXPECT_EQ(rig.all("e.g."), "{24328 9 0}for example ");
}

TEST(Normaliser, EmailHeadersAndAddresses) {
    NormRig rig;
    rig.kernel->mode_word |= 0x1000;
    EXPECT_EQ(rig.all("Subject: Re: lunch\n"), "Subjectt: regarding, lunch.");
    EXPECT_EQ(rig.all("Mail bob@foo.com :-)\n"), "Mail bob at foo dot com smile!");
    const auto f = rig.run(
        "From: bob@foo.com\nX-Mailer: Foo\nReceived: by mail.foo.com\n\nFrom now on we eat early.\nFrom the desk.\n");
    EXPECT_EQ(f, (std::vector<std::string>{"From: bob at foo dot com.", "From now on we eat early.", "From the desk."}));
    // A body line beginning "From " opens no header; an address on it does.
    const auto g = rig.run("From now on\nDate: today\nFrom bob@foo.com Tue\nX-Y: z\n\nHi\n");
    EXPECT_EQ(g, (std::vector<std::string>{"From now on", "Date: today.", "Hi"}));
}

TEST(Normaliser, LongLineIsCutAtAWordAndCarried) {
    NormRig rig;
    std::string text;
    for (int i = 0; text.size() < 350; ++i) text += "word" + std::to_string(i % 10) + " ";
    text.resize(350);
    const auto f = rig.run(text);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_LE(f[0].size(), 301u);
    EXPECT_EQ(f[1][0], ' ');
    // No word lost or cut: the two flushes read back to the text.
    std::string joined = f[0] + f[1];
    std::string a, b;
    for (char c : joined) if (c != ' ') a += c;
    for (char c : text) if (c != ' ') b += c;
    EXPECT_EQ(a, b);
}

TEST(Normaliser, ExpandingAndOddInputStaysBounded) {
    NormRig rig;
    const struct {
        std::string unit;
        std::string expanded;   // what one unit becomes
    } cases[] = {
        {"a.b.c.d.e.com ", "a dot b dot c dot d dot e dot com "},
        {"Boston, MA ", "Boston, Massachusetts "},
        {"w/o 1% ", "without 1 percent "},
    };
    for (const auto& c : cases) {
        rig.kernel->mode_word |= 0x1000;   // one flush per line: the whole line expands at once
        std::string text, want;
        while (text.size() + c.unit.size() < 490) text += c.unit, want += c.expanded;
        const std::string got = rig.all(text + "\n");
        // Nothing lost: every unit comes out expanded, though the line outgrew 500.
        EXPECT_EQ(got, want) << c.unit;
        rig.kernel->mode_word &= ~0x1000u;
    }
    // Control bytes, 0x80 to 0x9F and NUL, placeholders only, a header line of 600 bytes.
    std::string odd;
    for (int i = 0; i < 600; ++i) odd += static_cast<char>(i % 3 == 0 ? 0 : 0x80 + i % 32);
    const std::string got = rig.all(odd);
    EXPECT_FALSE(got.empty());
    for (int i = 0; i < 200; ++i) rig.mark(static_cast<uint16_t>(i));
    const std::string marks = rig.all("");
    EXPECT_NE(marks.find("{24328 199 0}"), std::string::npos);
    EXPECT_NE(marks.find("{24328 0 0}"), std::string::npos);
    rig.kernel->mode_word |= 0x1000;
    EXPECT_EQ(rig.run("From: a@b.com\nX-Long: " + std::string(600, 'x') + "\n\nok\n"),
              (std::vector<std::string>{"From: a at b dot com.", "ok"}));
}

TEST(Normaliser, DebugSwitchesPrintRuleHits) {
    NormRig rig;
    rig.kernel->debug_switches = 0x8010;
    testing::internal::CaptureStdout();
    rig.all("see e.g. this");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Rule hit:R"), std::string::npos);
    rig.kernel->debug_switches = 0x8020;
    rig.dictionary({"dr."});
    testing::internal::CaptureStdout();
    rig.all("Dr. Who");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("(Dr.)(PHIT)"), std::string::npos);
}

TEST(Normaliser, MarksInWordsAndCommandBreaks) {
    // Input: "{n}" parks index mark n, "|" is the blank that ends the word before an in-text
    // command; each row gives the flushes. A word reads as though its marks were not there,
    // and they follow it; a mark before a word stays before it.
    const struct {
        const char* in;
        std::vector<std::string> out;
    } cases[] = {
        {"a{1} b.", {"a {24328 1 0}b. "}},
        {"{1}a b.", {"{24328 1 0}a b. "}},
        {"x {1}a{2} b.", {"x {24328 1 0}a {24328 2 0}b. "}},
        {"ca{1}t{2} b.", {"cat {24328 1 0}{24328 2 0}b. "}},
        {"came home.{1} Then he left.", {"came home. {24328 1 0}", "Then he left. "}},
        {"Dr.{1} Smith came.", {"Dr. {24328 1 0}Smith came. "}},
        {"see e.g.{1} this", {"see for example {24328 1 0}", "this "}},
        {"it is 20%{1} more", {"it is 20 percent {24328 1 0}more "}},
        {"a{1}", {"a {24328 1 0}"}},
        {"a{1}{2}  b.", {"a {24328 1 0}{24328 2 0} b. "}},
        // A command's word break adds no blank where one is.
        {"a |b.", {"a ", "b. "}},
        {"a| b.", {"a ", "b. "}},
        {"a  | b.", {"a  ", "b. "}},
        {"a{1}| b.", {"a {24328 1 0}", "b. "}},
        {"a {1}| b.", {"a {24328 1 0}", "b. "}},
    };
    auto feed = [](NormRig& rig, const std::string& in, bool marks) {
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i] == '{') {
                const size_t close = in.find('}', i);
                if (marks) rig.mark(static_cast<uint16_t>(std::stoi(in.substr(i + 1, close - i - 1))));
                i = close;
            } else if (in[i] == '|') {
                TextNormaliserPutChar(rig.handle.get(), ' ', 0x0FFF);
            } else {
                rig.put(in.substr(i, 1));
            }
        }
        return rig.run("");
    };
    auto strip = [](std::vector<std::string> v) {
        for (auto& f : v)
            for (size_t p; (p = f.find("{24328")) != std::string::npos;) f.erase(p, f.find('}', p) - p + 1);
        return v;
    };
    for (const auto& c : cases) {
        NormRig rig;
        rig.dictionary({"dr."});
        const auto got = feed(rig, c.in, true);
        EXPECT_EQ(got, c.out) << c.in;
        // The same text as without the marks.
        NormRig plain;
        plain.dictionary({"dr."});
        EXPECT_EQ(strip(got), feed(plain, c.in, false)) << c.in;
    }
}

// ------------------------------------------------------------------ the rule engine

TEST(RuleEngine, NodesRewriteAndKeepAttributes) {
    const struct {
        const char* rule;
        const char* in;
        const char* out;
    } cases[] = {
        {"R2 mode=any : del(\"xx\")", "xx{5} a", "<{5} a"},
        {"R2 mode=any : repl(\"ab\" -> \"one two\")", "a{5}b{6} c", "<{5}one {6}two c"},
        {"R2 mode=any : repl(\"ab\" -> \"one\")", "a{5}b c", "<{5}one c"},
        {"R2 mode=any : before(\"ab\" -> \"<\")", "ab c", "<ab c"},
        {"R2 mode=any : after(\"ab\" -> \"!\")", "ab c", "ab! c"},
        {"R2 mode=any : between(letter*3 -> \"-\")", "abc d", "a-b-c d"},
        // A consonant and a letter of the y class (y and the vowels).
        {"R2 mode=any : ytest(letter*2-) after(-> \"!\")", "sky brr dog", "sky! brr dog!"},
        {"R2 mode=any : opt(\"x\") repl(\"ab\" -> \"AB\")", "ab xab xb", "AB xAB xb"},
        {"R2 mode=any : store3(letter*1-) '=' reg3", "ab=ab ab=ba", "ab=ab ab=ba"},
        {"R2 mode=any : store3(letter*1-) '=' repl(reg3 -> \"same\")", "ab=ab", "ab=same"},
        {"R2 mode=any : ?letter*1- repl('1' -> \" one\")", "ab1 c1", "ab one c one"},
        {"R2 mode=any : repl(num(10-20) -> \"teen\")", "9 15 25 150", "9 teen 25 150"},
        {"R2 mode=any : list16!(upper*1-2)", "N NNW x", "north NNW x"},
        {"R2 mode=any : list17=(upper lower*2) repl(reg9 -> \"\")", "Jan x", "Jan x"},
        {"R2 mode=any : sub(R3)\nR3 mode=0 : repl(\"q\" -> \"Q\")", "q r", "Q r"},
        {"R2 mode=any : repl(num(1-31) -> $0.matched)", "3 32", "third 32"},
        {"R2 mode=any : setnum(\"x\" -> \"42\") repl(-> $0.saved)", "x", "x"},
    };
    for (const auto& c : cases) {
        FixtureRules fr(std::string(kHead) + c.rule + "\n");
        EngineRun e;
        // Input: characters with {n} after one give it an attribute.
        std::string text;
        std::vector<std::pair<int, uint16_t>> marks;
        for (const char* p = c.in; *p; ++p) {
            if (*p == '{') {
                marks.push_back({static_cast<int>(text.size()) - 1, static_cast<uint16_t>(std::atoi(p + 1))});
                p = std::strchr(p, '}');
                continue;
            }
            text += *p;
        }
        EXPECT_EQ(e.run(fr.rs, text, marks), c.out) << c.rule;
    }
}

TEST(RuleEngine, ControlRulesAndTheReturnStack) {
    // Eleven nested calls: the innermost return is lost.
    std::string src = kHead;
    for (int i = 0; i < 11; ++i) src += "R" + std::to_string(2 + i) + " call R" + std::to_string(3 + i) + "\n";
    src += "R13 mode=any : repl(\"a\" -> \"A\")\nR14 return\n";
    FixtureRules fr(src);
    EngineRun e;
    EXPECT_EQ(e.run(fr.rs, "a"), "A");
    EngineRun e2;
    EXPECT_EQ(e2.run(fr.rs, "b"), "b");
    EXPECT_NE(e2.trace.find("par_set_return_level;too many levels of gorets throwing away"), std::string::npos);
    // A return with nothing to return to goes on with the next rule.
    FixtureRules lone(std::string(kHead) + "R2 return\nR3 mode=any : repl(\"b\" -> \"B\")\n");
    EngineRun e3;
    EXPECT_EQ(e3.run(lone.rs, "b"), "B");
    EXPECT_NE(e3.trace.find("par_get_return_level;no place to go to, going to next rule 3"), std::string::npos);
    // Masks, dictionary conditions and go-to.
    FixtureRules masks(std::string(kHead) +
                       "R2 mode=0x8 : repl(\"a\" -> \"8\")\n"
                       "R3 lang=0x2 mode=any : repl(\"a\" -> \"L\")\n"
                       "R4 goto R6\n"
                       "R5 mode=any : repl(\"a\" -> \"5\")\n"
                       "R6 mode=any : repl(\"a\" -> \"6\")\n");
    EngineRun e4;
    EXPECT_EQ(e4.run(masks.rs, "a", {}, 0x100), "6");
    EXPECT_EQ(e4.run(masks.rs, "a", {}, 0x108), "8");
}

TEST(RuleEngine, InsideWordMatchesAreUndone) {
    FixtureRules fr(std::string(kHead) +
                    "R2 mode=any inword=R4 : repl(\"ab\" -> \"X\")\n"
                    "R3 mode=any : repl(\"abc\" -> \"never\")\n"
                    "R4 mode=any : repl(\"abc\" -> \"Y\")\n"
                    "R5 return\n"
                    "R6 mode=any : repl(\"ab\" -> \"Z \")\n");
    EngineRun e;
    // "ab" alone: a hit; inside "abc" R2 is undone and R4 takes the word; inside "abd"
    // R4 fails and its return leads back to R3, then R6 makes a word end.
    EXPECT_EQ(e.run(fr.rs, "ab abc abd"), "X Y Z d");
}

TEST(RuleEngine, ErrorsAreReportedAndFail) {
    // A register of 30 characters is an error; 29 are kept.
    FixtureRules fr(std::string(kHead) + "R2 mode=any : store1(letter*1-) repl(reg1 -> \"ok\")\n");
    EngineRun e;
    EXPECT_EQ(e.run(fr.rs, std::string(29, 'a')), std::string(29, 'a'));
    EXPECT_EQ(e.regs[1].n, 29);
    EngineRun e2;
    EXPECT_EQ(e2.run(fr.rs, std::string(30, 'a')), std::string(30, 'a'));
    EXPECT_NE(e2.trace.find("error in rule at position"), std::string::npos);
    // A section past 3.
    NormRuleSet rs = fr.rs;
    EngineRun e3;
    NormText line, out;
    NormProgress prog;
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    NormEnv env;
    env.trace = f;
    NormCall call;
    call.rules = &rs;
    call.line = &line;
    call.out = &out;
    call.progress = &prog;
    call.env = &env;
    call.section = 4;
    par_process_input(call);
    std::fclose(f);
    EXPECT_NE(std::string(buf, size).find("no such rule section 4"), std::string::npos);
    std::free(buf);
}

TEST(RuleEngine, FullBufferStopsAtTwoThirds) {
    FixtureRules fr(std::string(kHead) + "R2 mode=any : \"zz\"\n");
    EngineRun e;
    std::string text;
    for (int i = 0; i < 30; ++i) text += "abcd ";
    const std::string out = e.run(fr.rs, text, {}, 0x100, true);
    EXPECT_GE(e.progress.input_offset, 100);
    EXPECT_LT(e.progress.input_offset, 106);
    EXPECT_EQ(out.size(), static_cast<size_t>(e.progress.input_offset));
    EXPECT_EQ(e.rest.n, 150 - e.progress.input_offset);
}

// ------------------------------------------------------------------ the rule index

// The texts the normaliser's benchmark feeds it.
const char* const kBenchProse =
    "Dr. Smith came home at 5:30 pm EST on Jan 5th. He paid $18.50, or 20% more, e.g. for the "
    "apartment on 123 N Main St. in Boston, MA. Call 555-1234 or write to bob@foo.com -- see "
    "www.foo.org/news (the 3rd item). Henry VIII ruled; i.e. the 16th century... ok? Yes! ";
const char* const kBenchMail =
    "From: bob@foo.com\nTo: ann@bar.net\nSubject: Re: lunch\nX-Mailer: Foo 2.0\n\n"
    "Mail me at bob@foo.com :-) The meeting is at 10:15 am on 3/14/2025.\n";

TEST(RuleIndex, StartsOfRuleBodies) {
    // For each rule: characters it may begin at, and characters the index must rule out
    // ("" where it must allow every character).
    const struct {
        const char* rule;
        const char* may;
        const char* never;
    } cases[] = {
        {"R2 mode=any : \"ab\"", "a", "Ab 1"},
        {"R2 mode=any : i\"ab\"", "aA", "b "},
        {"R2 mode=any : 'x' \"y\"", "x", "y"},
        {"R2 mode=any : num(1-12) 'x'", "0159", "ax "},
        {"R2 mode=any : upper*2-", "AZ", "az1"},
        {"R2 mode=any : !white*1-", "a1.", " "},
        {"R2 mode=any : set{\"ab\" | 'c' | num(0-)}*1-", "ac7", "bd "},
        // A part that may match nothing lets the next part begin.
        {"R2 mode=any : opt('x') upper*0- 'y'", "xAy", "az1"},
        {"R2 mode=any : del(opt('-')) 'q'", "-q", "x"},
        {"R2 mode=any : repl(\"ab\" -> \"c\")", "a", "bc"},
        {"R2 mode=any : list16!(upper*1-2)", "N", "n"},
        // What a register holds, a sub-rule, and effects that outlive a failed attempt before
        // anything is consumed are not known: those rules may begin anywhere.
        {"R2 mode=any : reg1 'x'", "", ""},
        {"R2 mode=any : sub(R3)\nR3 mode=0 : 'q'", "", ""},
        {"R2 mode=any : store1(upper*0-) 'x'", "", ""},
        {"R2 mode=any : repl(-> \"z\") 'x'", "", ""},
        {"R2 mode=any : ?!white*0- 'x'", "", ""},
    };
    for (const auto& c : cases) {
        FixtureRules fr(std::string(kHead) + c.rule + "\n");
        const NormRuleIndexPtr ix = NormIndexRules(fr.rs);
        const uint32_t r = fr.rs.section_start[2];
        if (!*c.may) {
            for (int ch = 0; ch < 256; ++ch) EXPECT_TRUE(NormRuleMayStart(*ix, r, static_cast<uint8_t>(ch))) << c.rule << " " << ch;
            continue;
        }
        for (const char* p = c.may; *p; ++p) EXPECT_TRUE(NormRuleMayStart(*ix, r, static_cast<uint8_t>(*p))) << c.rule << " " << *p;
        for (const char* p = c.never; *p; ++p) EXPECT_FALSE(NormRuleMayStart(*ix, r, static_cast<uint8_t>(*p))) << c.rule << " " << *p;
    }
}

TEST(RuleIndex, SameOutputWithAndWithoutTheIndex) {
    // The fuzz corpus (as the fuzz target reads it: the first three bytes choose the modes,
    // 0xFF parks an index mark) and the benchmark's texts, in every punctuation mode, with
    // and without e-mail mode.
    struct Input {
        std::string name, text;
        int punct, skip;
        uint32_t mode;
    };
    std::vector<Input> inputs;
    static const uint32_t kModes[] = {0x100, 0x1100, 0x500, 0x1500, 0x104, 0x108};
    const std::string dir = std::string(TOLVERN_SOURCE_DIR) + "/fuzz/ttsnorm/corpus";
    std::vector<std::string> texts{kBenchProse, kBenchMail};
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const auto b = tts_test::ReadFile(entry.path().string());
        if (b.size() < 3) continue;
        inputs.push_back({entry.path().filename().string(), std::string(b.begin() + 3, b.end()), b[0] & 3,
                          (b[1] & 7) % 6, kModes[b[2] % 6]});
        texts.push_back(inputs.back().text);
    }
    ASSERT_GE(inputs.size(), 4u);
    for (size_t t = 0; t < texts.size(); ++t)
        for (int punct = 0; punct < 3; ++punct)
            for (uint32_t mode : {0x100u, 0x1100u})
                inputs.push_back({"text " + std::to_string(t), texts[t], punct, 0, mode});
    for (const Input& in : inputs) {
        std::vector<std::string> got[2];
        for (int on = 0; on < 2; ++on) {
            NormRig rig;
            rig.dictionary({"dr.", "st."});
            NormUseRuleIndex(rig.handle.get(), on == 1);
            rig.cmd->punct_mode = in.punct;
            rig.cmd->skip_mode = in.skip;
            rig.kernel->mode_word = in.mode;
            for (size_t i = 0; i < in.text.size(); ++i) {
                if (static_cast<uint8_t>(in.text[i]) == 0xFF) rig.mark(static_cast<uint16_t>(i));
                else rig.put(in.text.substr(i, 1));
            }
            got[on] = rig.run("");
        }
        EXPECT_FALSE(got[1].empty()) << in.name;
        EXPECT_EQ(got[0], got[1]) << in.name << " punct " << in.punct << " skip " << in.skip << " mode " << in.mode;
    }
}

// ------------------------------------------------------------------ the assembler

TEST(RuleAssembler, BuiltInRulesListAsTheirSource) {
    const std::string src = read_source("norm_rules.txt");
    ASSERT_FALSE(src.empty());
    const NormRuleSet& rs = NormBuiltinRules();
    normasm::Compiled c;
    c.pool.assign(rs.pool, rs.pool + rs.pool_size);
    c.offsets.assign(rs.offsets, rs.offsets + rs.count);
    for (int k = 0; k < 5; ++k) c.section_start[k] = rs.section_start[k];
    c.sections = 3;
    std::string listing, err;
    ASSERT_TRUE(normasm::Disassemble(c, listing, err)) << err;
    EXPECT_EQ(listing, normasm::SourceLines(src));
}

TEST(RuleAssembler, RefusesMalformedRulesNamingTheLine) {
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"R2 mode=any : grp(\"a\"", "')' expected"},
        {"R2 mode=any : repl(\"a\")", "'->' and a text expected"},
        {"R2 mode=any : ?letter", "'?' needs an element after it"},
        {"R2 mode=any : bogus", "unknown element"},
        {"R2 mode=any next=R9 : \"a\"", "rule R9 does not exist"},
        {"R3 mode=any : \"a\"", "out of order"},
        {"R2 : \"a\"", "needs mode="},
        {"R2 mode=any : store12(\"a\")", "no such register"},
        {"R2 mode=any : repl(\"a\" -> \"b\" $1.first)", "a numbered text stands alone"},
        {"R2 mode=any : num(5-2)", "range maximum below its minimum"},
        {"R2 mode=any : \"unclosed", "unclosed quote"},
    };
    for (const auto& c : cases) {
        normasm::Compiled out;
        std::string err;
        EXPECT_FALSE(normasm::Assemble(std::string(kHead) + c.body + "\n", out, err)) << c.body;
        EXPECT_NE(err.find("line 6: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    std::string long_body = "R2 mode=any :";
    for (int i = 0; i < 60; ++i) long_body += " \"abcd\"";
    normasm::Compiled out;
    std::string err;
    EXPECT_FALSE(normasm::Assemble(std::string(kHead) + long_body + "\n", out, err));
    EXPECT_NE(err.find("longer than 255"), std::string::npos) << err;
}

TEST(RuleAssembler, ListsAreSortedAndChecked) {
    normasm::Lists l;
    std::string err;
    ASSERT_TRUE(normasm::ParseLists("list 1\n\"b\" \"B\"\n\"A\" \"a\"\ntexts 0\n\"x\"\nsymbol 2e 2e\n", l, err)) << err;
    EXPECT_EQ(l.lists[0][0].first, "A");
    EXPECT_FALSE(normasm::ParseLists("list 2\n", l, err));
    EXPECT_NE(err.find("line 1"), std::string::npos);
    EXPECT_FALSE(normasm::ParseLists("list 1\n\"a\"\n", l, err));
    EXPECT_NE(err.find("line 2"), std::string::npos);
    // The built-in lists hold every row asked of them.
    const NormRuleSet& rs = NormBuiltinRules();
    const uint32_t sizes[23] = {0, 2, 51, 21, 21, 21, 4, 10, 12, 1, 7, 1, 2, 6, 17, 47, 8, 12, 12, 7, 12, 17, 10};
    ASSERT_EQ(rs.list_count, 22u);
    for (int i = 1; i <= 22; ++i) EXPECT_EQ(rs.lists[i].count, sizes[i]) << "list " << i;
}

}  // namespace
