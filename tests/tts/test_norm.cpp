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
    EXPECT_EQ(g, (std::vector<std::string>{"mister ", "Jones, ", "come here; ", "now! ", "Ok? ", "Yes "}));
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
    // In pass mode the characters go straight on, and a word break after a blank adds none.
    NormRig pass;
    pass.cmd->punct_mode = 3;
    EXPECT_EQ(feed(pass, "a |b, c| d.", false), std::vector<std::string>{"a b, c d."});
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
    // 183 rules: e-mail 0 to 10, punctuation 11 to 59, normal text 60 to 182.
    EXPECT_EQ(rs.count, 183u);
    EXPECT_EQ(rs.section_start[0], 0u);
    EXPECT_EQ(rs.section_start[1], 11u);
    EXPECT_EQ(rs.section_start[2], 60u);
    EXPECT_EQ(rs.section_start[3], 183u);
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
    // The built-in lists hold at least the rows asked of them (lists may grow), the named
    // rows among them, and their keys sorted as the engine's search needs.
    const NormRuleSet& rs = NormBuiltinRules();
    const uint32_t sizes[23] = {0, 2, 51, 21, 21, 21, 4, 10, 12, 1, 7, 1, 2, 6, 17, 47, 8, 12, 12, 7, 12, 17, 10};
    ASSERT_EQ(rs.list_count, 22u);
    for (int i = 1; i <= 22; ++i) EXPECT_GE(rs.lists[i].count, sizes[i]) << "list " << i;
    auto row = [&](int list, const char* key) -> const char* {
        const NormWordList& wl = rs.lists[list];
        for (uint32_t i = 0; i < wl.count; ++i)
            if (std::strcmp(wl.rows[i].key, key) == 0) return wl.rows[i].replacement;
        return nullptr;
    };
    const struct {
        int list;
        const char* key;
        const char* replacement;
    } given[] = {
        {1, ".", " dot "}, {1, "/", " slash "}, {2, "AK", "Alaska"}, {2, "WY", "Wyoming"}, {3, "01", "ene"},
        {4, "03", "m\xe4r"}, {9, "big", "big-"}, {13, "AT&T", "A.T. & T."}, {13, "e.g.", "for example"},
        {13, "i.e.", "that is"}, {13, "w/o", "without"}, {14, "mit", "m i t"}, {15, "abc", "A.B.C."},
        {15, "apt", "apartment"}, {15, "vly", "valley"}, {15, "zko", "z k o"}, {16, "NW", "northwest"},
        {17, "Jan", ""}, {18, "May", ""}, {19, "Sun", "Sunday"}, {20, "ADT", "atlantic daylight time"},
        {20, "WST", "western standard time"}, {21, "II", "the 2nd"}, {21, "XX", "the 20th"}, {22, "1\x86", "uno"},
    };
    for (const auto& g : given) {
        const char* r = row(g.list, g.key);
        ASSERT_NE(r, nullptr) << "list " << g.list << " " << g.key;
        EXPECT_STREQ(r, g.replacement) << "list " << g.list << " " << g.key;
    }
    for (int i = 1; i <= 22; ++i)
        for (uint32_t k = 1; k < rs.lists[i].count; ++k) {
            const char* a = rs.lists[i].rows[k - 1].key;
            const char* b = rs.lists[i].rows[k].key;
            while (*a && RuleFold(static_cast<uint8_t>(*a)) == RuleFold(static_cast<uint8_t>(*b))) ++a, ++b;
            EXPECT_LE(RuleFold(static_cast<uint8_t>(*a)), RuleFold(static_cast<uint8_t>(*b))) << "list " << i << " row " << k;
        }
}


// ------------------------------------------------------------------ the authored rules

// What the rules make of a text: the flushes joined by "|", each with its blanks collapsed
// and trimmed (the rules leave blanks where they cut words apart).
std::string said(NormRig& rig, const std::string& text) {
    std::string out;
    for (const auto& f : rig.run(text)) {
        std::string t;
        for (char c : f)
            if (c != ' ' || (!t.empty() && t.back() != ' ')) t += c;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (!out.empty()) out += "|";
        out += t;
    }
    return out;
}

struct RuleCase {
    const char* in;
    const char* out;
};

void expect_cases(NormRig& rig, const std::vector<RuleCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(said(rig, c.in), c.out) << c.in;
}

TEST(NormRules, PunctuationModes) {
    const struct {
        int mode;   // 0 none, 1 some, 2 all
        const char* in;
        const char* out;
    } cases[] = {
        // A rewrite in one mode's rules never runs on into another mode's rules.
        {1, "I went...home", "I went, home"},
        {0, "I went...home", "I went, home"},
        {1, "a--b", "a, b"},
        {1, "a*b x^y", "a*b x^y"},
        {0, "a*b x^y", "a b x y"},
        {2, "a*b x^y", "a star b x caret y"},
        {2, "a...b", "a ellipsis b"},
        {2, "{x} <y> a|b", "open brace x close brace less than y greater than a vertical bar b"},
        {2, "(a) [b]", "open paren a close paren open bracket b close bracket"},
        {2, "50% off", "50 percent off"},
        // Runs of "!" and "?" are one sign; emphasis marks around a word go.
        {1, "What??? No!!! Ok?!", "What?|No!|Ok?"},
        {0, "What???", "What?"},
        {2, "What???", "What question mark?"},
        {1, "a *really* _big_ one", "a really big one"},
        {1, "\"Hi,\" he said, \"how are you?\" ok (see here.)", "Hi, he said,|how are you? ok see here."},
        // Numbers keep their signs in every mode, for the number readers.
        {2, "1,000,000 and 3.5 and 10.0.0.1", "1,000,000 and 3.5 and 10 dot 0 dot 0 dot 1"},
        {2, "at 5:30:15 or 10:30a", "at 5:30:15 or 10:30 a m"},
        {2, "on 1/5/2024 call 555-1212", "on January fifth, 2024 call 5 5 5, 1 2 1 2"},
        {2, "9am-5pm", "9 a m to 5 p m"},
        {2, "bob@foo.com", "bob at foo dot com"},
        {2, "a :P b", "a tongue out! b"},
        {0, "-5 and .5 and +/-3 and \xb1" "2", "minus 5 and point 5 and plus or minus 3 and plus or minus 2"},
        {2, "-5 and .5 and +/-3", "minus 5 and point 5 and plus or minus 3"},
    };
    NormRig rig;
    for (const auto& c : cases) {
        rig.cmd->punct_mode = c.mode;
        EXPECT_EQ(said(rig, c.in), c.out) << "mode " << c.mode << ": " << c.in;
    }
}

TEST(NormRules, TimesAndDates) {
    NormRig rig;
    rig.dictionary({"jan."});
    expect_cases(rig, {
        {"at 5pm EST", "at 5 p m eastern standard time"},
        {"at 5:30 a.m. today", "at 5:30 a m.|today"},
        {"at 14:30 GMT or 5 PST", "at 14:30 greenwich mean time or 5 pacific standard time"},
        {"at 5pm ET", "at 5 p m eastern time"},
        {"at 10:30a or 4p", "at 10:30 a m or 4 p m"},
        {"from 9am-5pm or 9-5pm", "from 9 a m to 5 p m or 9 to 5 p m"},
        {"from 9:00-17:30", "from 9:00 to 17:30"},
        {"at 12:00 UTC+5:30", "at 12:00 u t c plus 5:30"},
        // Day numbers, after month names and abbreviations (read in full).
        {"the 1st and 22nd and 11st", "the first and twenty second and 11st"},
        {"on July 4th", "on July fourth"},
        {"on Jan. 5 or Sept 3", "on January fifth or September third"},
        {"Chapter 5 and Elm 3", "Chapter 5 and Elm 3"},
        {"on 5 January or 3 Feb", "on the fifth of January or the third of February"},
        {"Jan 5-10 and May 1st-3rd", "January fifth to tenth and May first to third"},
        {"Jan-Mar and Jan 2024", "January to March and January 2024"},
        {"Mon Jan 5 and Mon-Fri", "Monday January fifth and Monday to Friday"},
        {"Tues. and Thurs", "Tuesday|and Thurs"},
        {"on 1/5/2024 or 12-25-24", "on January fifth, 2024 or December twenty fifth, 24"},
        {"on 2024-01-05", "on January fifth, 2024"},
        {"the 1990s and '90s and mid-80s", "the 19 nineties and nineties and mid eighties"},
        {"class of '24", "class of 24"},
        {"3/4 cup", "3/4 cup"},
    });
}

TEST(NormRules, MoneyPercentAndNumbers) {
    NormRig rig;
    expect_cases(rig, {
        {"$5M and $2.5bn and $50K", "$5 million and $2.5 billion and $50 thousand"},
        {"$5-10 or $5-$10", "$5 to $10 or $5 to $10"},
        {"owe -$5", "owe minus $5"},
        {"\xa5" "500 each", "500 yen each"},
        {"$18.50 and $5", "$18.50 and $5"},
        {"a 50K salary", "a 50 thousand salary"},
        {"20% and 20 % and 10-20%", "20 percent and 20 percent and 10 to 20 percent"},
        {"+5% and 18+", "plus 5 percent and 18 plus"},
        {"2+2=4 and 6\xf7" "3", "2 plus 2 equals 4 and 6 divided by 3"},
        {"2^8 and x\xb2 and y\xb3", "2 to the power of 8 and x squared and y cubed"},
        {"a 2x4 or 8.5 x 11 or 4x4x8", "a 2 by 4 or 8.5 by 11 or 4 by 4 by 8"},
        {"10x faster", "10 times faster"},
        {"5-10 and 1990-95", "5 to 10 and 1990 to 95"},
        {"3 1/2 cups and 20/20 and 24/7", "3 and 1/2 cups and 20 20 and 24 7"},
        {"a 16:9 screen", "a 16 to 9 screen"},
        {"~5 min and ~1 hr and ~3.5", "about 5 minutes and about 1 hour and about 3.5"},
        {"72\xb0" "F and 72 \xb0" "C and 70-75\xb0" "F", "72\xb0 Fahrenheit and 72\xb0 Celsius and 70 to 75\xb0 Fahrenheit"},
        {"at 45\xb0" "N", "at 45\xb0 north"},
        {"5'10 tall", "5 feet 10 tall"},
        {"No.1 fan and #1", "number 1 fan and number 1"},
        {"COVID-19 and a 5-year-old and 21st-century", "COVID 19 and a 5 year old and 21st century"},
        {"v1.2.3 at 192.168.1.1", "version 1.2.3 at 192 dot 168 dot 1 dot 1"},
        {"pi is 3.14", "pi is 3.14"},
    });
}

TEST(NormRules, UnitsAfterNumbers) {
    NormRig rig;
    expect_cases(rig, {
        {"5 ft and 1 ft and 5ft", "5 feet and 1 foot and 5 feet"},
        {"10 lbs and 1 lb and 3 oz", "10 pounds and 1 pound and 3 ounces"},
        {"60 mph and 100 km", "60 miles per hour and 100 kilometers"},
        {"3 sq ft and 1 sq mi", "3 square feet and 1 square mile"},
        {"5 m\xb2 or 2 ft\xb3", "5 m squared or 2 cubic feet"},
        {"2 hrs and 1 hr and 30 min", "2 hours and 1 hour and 30 minutes"},
        {"5 GB and 100 USD", "5 gigabytes and 100 dollars"},
        {"60 km/h and $5/hr and 3/day", "60 kilometers per hour and $5 per hour and 3 per day"},
        // Only after a number: "in", "ft" and "min" keep their meaning elsewhere; a title
        // ("Ms") is no unit.
        {"come in and ft and min", "come in and ft and min"},
        {"a 5 ms delay", "a 5 ms delay"},
    });
}

TEST(NormRules, TelephoneNumbers) {
    NormRig rig;
    expect_cases(rig, {
        {"call 555-1212", "call 5 5 5, 1 2 1 2"},
        {"call 617-555-1212", "call 6 1 7, 5 5 5, 1 2 1 2"},
        {"call (617) 555-1212", "call 6 1 7, 5 5 5, 1 2 1 2"},
        {"call (617)555-1212", "call 6 1 7, 5 5 5, 1 2 1 2"},
        {"call 1-800-555-1212", "call 1, 8 0 0, 5 5 5, 1 2 1 2"},
        {"call 617.555.1212", "call 6 1 7, 5 5 5, 1 2 1 2"},
        {"call 617 555 1212", "call 6 1 7, 5 5 5, 1 2 1 2"},
        {"ext 123 or x45", "extension 123 or extension 45"},
    });
}

TEST(NormRules, InternetNamesAndFiles) {
    NormRig rig;
    expect_cases(rig, {
        {"see foo.com/a/b", "see foo dot com slash a slash b"},
        {"see www.foo.org/news/a.html", "see www dot foo dot org slash news slash a dot html"},
        {"see http://foo.io and https://www.bar.net", "see foo dot io and www dot bar dot net"},
        {"mail bob@foo.com or mailto:ann@bar.us", "mail bob at foo dot com or ann at bar dot us"},
        {"the .com boom", "the dot com boom"},
        {"open report.pdf or a.txt", "open report dot p d f or a dot text"},
        {"in /usr/local/bin", "in slash usr slash local slash bin"},
        {"#MondayMotivation by @bob_99", "hashtag MondayMotivation by at bob_99"},
        {"e-mail me", "e mail me"},
    });
}

TEST(NormRules, AbbreviationsNamesAndAddresses) {
    NormRig rig;
    expect_cases(rig, {
        {"Mr Smith and Mrs Jones and Ms Lee", "mister Smith and misses Jones and miz Lee"},
        {"Rev King and Sgt Pepper", "reverend King and sergeant Pepper"},
        {"Mt Everest and Ft Worth and Pt Reyes", "mount Everest and Fort Worth and Point Reyes"},
        {"Mr and Mrs", "Mr and Mrs"},
        {"123 Main Ave and Elm Rd", "123 Main avenue and Elm road"},
        {"John Smith Jr and Acme Inc", "John Smith junior and Acme incorporated"},
        {"5 Elm St NW and 9 Oak Ave S", "5 Elm St northwest and 9 Oak avenue south"},
        {"123 N Main", "123 north Main"},
        {"Apt 5B and Rte 66 and PO Box 12", "apartment 5B and route 66 and p o Box 12"},
        {"approx 5 and vol 3", "approximately 5 and volume 3"},
        {"World War II and Part IV", "World War 2 and Part 4"},
        {"Henry VIII and Louis XIV", "Henry the eighth and Louis the fourteenth"},
        {"AT&T w/o rec'd", "A.T. & T. without received"},
        {"c/o Bob and n/a and and/or", "care of Bob and not applicable and and or"},
        {"asap btw FYI lol", "as soon as possible by the way for your information l o l"},
        {"AAA and vs Bob", "eyh eyh eyh and versus Bob"},
        {"R&D and Q&A", "R and D and Q and A"},
        {"C# and C++ and A+", "C sharp and C plus plus and A plus"},
        {"his/her and yes/no", "his her and yes no"},
        {"sooo good hmmm www", "so good hm www"},
    });
    // A period after the abbreviation goes with it.
    EXPECT_EQ(said(rig, "see Apt. 5"), "see apartment|5");
}

TEST(NormRules, EmoticonsSignsAndWindowsText) {
    NormRig rig;
    expect_cases(rig, {
        {"ok :-) :) ;-) :-D", "ok smile! smile! wink! grin!"},
        {"ok :P :D XD :/", "ok tongue out! grin! laugh! skeptical!"},
        {"ok :* ^_^ T_T -_- ;P :O", "ok kiss! smile! crying! annoyed!|wink, tongue out! surprise!"},
        {"a = b and c ~ d", "a equals b and c tilde d"},
        {"\xa9" "2024 Acme\x99 \xa7" "5", "copyright 2024 Acme trademark section 5"},
        {"don\x92t say \x93hi,\x94 ok", "don't say hi, ok"},
        {"wait\x85 now\x97or 3\x96" "5", "wait, now, or 3 to 5"},
        {"a &amp; b", "a and|b"},
    });
}

TEST(NormRules, PlainProseIsLeftAlone) {
    NormRig rig;
    expect_cases(rig, {
        {"I am 5 and she is 3 in a row", "I am 5 and she is 3 in a row"},
        {"Chapter 5 says Elm 3 is May", "Chapter 5 says Elm 3 is May"},
        {"the Sun rose and we Sat down", "the Sun rose and we Sat down"},
        {"we did it 3 times in 10 years", "we did it 3 times in 10 years"},
        {"a cool book by Jan and Bob", "a cool book by Jan and Bob"},
        {"good sweet coffee", "good sweet coffee"},
        // Words that begin like an abbreviation are no abbreviation.
        {"flurbed Stevens Fletcher Mrsa John Srinivasan", "flurbed Stevens Fletcher Mrsa John Srinivasan"},
        {"Main Stevens and Warren II", "Main Stevens and Warren the second"},
    });
}

TEST(NormRules, StateCodes) {
    NormRig rig;
    // The clause ends after the comma, so the code begins the next flush: it is read as a
    // state only right after a capitalised word and a comma, and only when it is no word.
    expect_cases(rig, {
        {"Boston, MA", "Boston,|Massachusetts"},
        {"Boston, MA.", "Boston,|Massachusetts."},
        {"St. Paul, MN 55101", "St.|Paul,|Minnesota 5 5 1 0 1"},
        {"Paris, OK?", "Paris,|OK?"},
        {"Yes, IN the box", "Yes,|IN the box"},
        {"well, MA", "well,|MA"},
        {"Boston, then MA", "Boston,|then MA"},
        {"MA", "MA"},
        // Before a ZIP code (ZIP+4 too) a code is a state anywhere.
        {"to MA 02134-1234", "to Massachusetts 0 2 1 3 4, 1 2 3 4"},
        {"to OK 73101", "to Oklahoma 7 3 1 0 1"},
        {"to MA 0213", "to MA 0213"},
    });
    // One flush later the comma no longer counts.
    EXPECT_EQ(said(rig, "Boston, and so. MA"), "Boston,|and so.|MA");
    // E-mail mode keeps the line in one clause.
    rig.kernel->mode_word |= 0x1000;
    EXPECT_EQ(said(rig, "Boston, MA 02134 or Paris, OK\n"), "Boston, Massachusetts 0 2 1 3 4 or Paris, OK");
    EXPECT_EQ(said(rig, "Hi Bob, how are you\n"), "Hi Bob, how are you");
}

}  // namespace
