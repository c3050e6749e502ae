// The text normaliser and its rule engine, driven straight (no engine threads): text goes
// in character by character as the CMD task hands it over, and what would go into CMD->LTS
// is collected flush by flush.
#include <gtest/gtest.h>

#include <cstring>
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
                if (w[i] == 0x0B) continue;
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

TEST(Normaliser, AbbreviationInDictionaryDoesNotEndTheClause) {
    NormRig rig;
    rig.dictionary({"dr."});
    const auto f = rig.run("Dr. Smith came home. Then he left.");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], "Dr. Smith came home. ");
    EXPECT_EQ(f[1], "Then he left. ");
}

}  // namespace
