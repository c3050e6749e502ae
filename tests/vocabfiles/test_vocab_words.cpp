// The first vocabulary's words are English words of the word list the build names (Debian's
// wamerican, American spelling): the core words of the pages, the words of the messages and
// their labels, of the keyboard's labels and of the activities.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "vocabfiles/image_paths.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Split(const std::string& s, char at) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, at);) out.push_back(part);
    return out;
}

// The words of a text: runs of ASCII letters, with apostrophes inside ("don't").
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (letter(c) || (c == '\'' && !word.empty() && i + 1 < text.size() && letter(text[i + 1]))) {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

struct VocabWords : ::testing::Test {
    static std::unordered_set<std::string> list;
    static void SetUpTestSuite() {
        for (const std::string& w : Lines(TOLVERN_WORD_LIST)) list.insert(w);
    }
    // A word of the list as it is, or lower-cased (a word that begins a sentence).
    static bool Known(const std::string& w) {
        if (list.count(w)) return true;
        std::string lower = w;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return list.count(lower) > 0;
    }
    static std::string Unknown(const std::vector<std::string>& words) {
        std::string out;
        for (const std::string& w : words)
            if (!Known(w)) out += w + " ";
        return out;
    }
};
std::unordered_set<std::string> VocabWords::list;

TEST_F(VocabWords, TheListIsThere) { EXPECT_GT(list.size(), 50000u) << TOLVERN_WORD_LIST; }

TEST_F(VocabWords, EveryCoreWordIsAnEnglishWord) {
    std::vector<std::string> words;
    for (const std::string& line : Lines(std::string(TOLVERN_DATA_DIR) + "/vocab/pages.txt")) {
        if (line.empty() || line[0] == '#' || line.rfind("page ", 0) == 0) continue;
        for (const std::string& cell : Split(line, '\t')) {
            if (cell.empty() || std::string("@^=!-").find(cell[0]) != std::string::npos) continue;
            for (const std::string& w : Words(cell)) words.push_back(w);
        }
    }
    EXPECT_GT(words.size(), 250u);
    EXPECT_EQ(Unknown(words), "");
}

TEST_F(VocabWords, EveryWordOfTheMessagesAndLabelsIsAnEnglishWord) {
    struct Source {
        const char* file;
        size_t column;
        const char* skip = "";   // the first cell of lines whose column holds no words
    };
    for (const Source& s : {Source{"messages.tsv", 2}, Source{"messages.tsv", 3}, Source{"keyboard.tsv", 3},
                            Source{"activities.txt", 1}, Source{"activities.txt", 2, "activity"}}) {
        SCOPED_TRACE(s.file);
        std::vector<std::string> words;
        for (const std::string& line : Lines(std::string(TOLVERN_DATA_DIR) + "/vocab/" + s.file)) {
            if (line.empty() || line[0] == '#') continue;
            const std::vector<std::string> cells = Split(line, '\t');
            if (cells.size() > s.column && cells[0] != s.skip)
                for (const std::string& w : Words(cells[s.column])) words.push_back(w);
        }
        EXPECT_FALSE(words.empty());
        EXPECT_EQ(Unknown(words), "");
    }
}

}  // namespace
