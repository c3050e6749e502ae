// The forms of a word (vocab/wordforms.cpp, wordforms_chooser.cpp): where forms come from,
// their starting states, the chooser's pages and selections, and storing them into the
// icon-sequence or import area, with the questions, the refusal of a sequence that begins longer
// ones, and a full area.
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "vocab/keys.h"
#include "vocab/wordforms.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

constexpr uint8_t kLastIcon = 20;   // the last icon of the stored word's sequence

// Fixture for the form tests. Build fills table from the stored rules, a test then overrides the
// state of single entries, and Store acts on those states, so the three steps must run in that
// order.
struct WordForms : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        frame::IntSettingSet(frame::status.Locations, 1);
        LoadAreaKeys();
        // Clears the dependent flag of every slot, so that only the keys a test turns into grammar
        // keys itself can yield forms.
        for (int slot = 0; slot < KEY_SLOTS; ++slot) KeyIntSet(keysState.KeyGrid[slot].IsDependent, 0);
    }
    // Makes the grid key at slot a grammar key of icon kLastIcon with a rule; its icon.
    static uint8_t GrammarKey(int slot, const std::string& rule, uint32_t colour = 0x00FF00) {
        KeyIntSet(keysState.KeyGrid[slot].IsDependent, 1);
        KeyIntSet(keysState.KeyGrid[slot].DependsOn, kLastIcon);
        KeyIntSet(keysState.KeyGrid[slot].Color, static_cast<int32_t>(colour));
        const uint8_t g = static_cast<uint8_t>(int(keysState.KeyGrid[slot].Icon));
        // An empty rule leaves the record out, which gives a grammar key that HasWordForms counts
        // but BuildWordForms gets no form from.
        if (!rule.empty()) {
            EXPECT_EQ(Put(SEQ_AREA, {GRAMMAR_RULE_KEY, g, kLastIcon}, rule), DB_OK);
        }
        return g;
    }
    // Shared by Build and Store. The entry after the last form has an empty text when fewer than
    // MAX_FORMS were built.
    FormEntry table[MAX_FORMS];
    int Build(Key seq, const std::string& word, int import = 0) {
        return BuildWordForms(seq.data(), static_cast<int>(seq.size()), word.data(), static_cast<int>(word.size()),
                              table, import);
    }
    // Copies just the seqLen icons in use, so comparisons ignore whatever lies behind them in the
    // entry.
    static Key Seq(const FormEntry& e) { return Key(e.seq, e.seq + e.seqLen); }

    // Storing with scripted answers; the questions and notices are kept.
    std::vector<std::string> asked, told;
    // Gives the same answer to every question of one run. The texts pile up in asked and told over
    // several runs, so a test that stores twice has to clear them in between.
    FormsStored Store(bool answer, int import = 0) {
        FormsDialog d;
        d.ask = [this, answer](const std::string& t) {
            asked.push_back(t);
            return answer;
        };
        d.tell = [this](const std::string& t) { told.push_back(t); };
        return StoreWordForms(table, import, d);
    }
};

TEST_F(WordForms, FormsComeFromGrammarKeysAndRuleRecords) {
    const Key seq = {5, kLastIcon};
    EXPECT_EQ(HasWordForms(2, seq.data()), 0);
    EXPECT_EQ(Build(seq, "dog"), 0);

    // A grammar key in the activity row (row 0 with Locations 1) does not count.
    KeyIntSet(keysState.KeyGrid[0x02].IsDependent, 1);
    KeyIntSet(keysState.KeyGrid[0x02].DependsOn, kLastIcon);
    EXPECT_EQ(HasWordForms(2, seq.data()), 0);
    KeyIntSet(keysState.KeyGrid[0x02].IsDependent, 0);

    // A grammar key without its rule record is offered but gives no form.
    const uint8_t g = GrammarKey(0x13, "");
    EXPECT_EQ(HasWordForms(2, seq.data()), 1);
    EXPECT_EQ(Build(seq, "dog"), 0);
    // The same key GrammarKey would have written. The two extra strings come back as the icon and
    // label of the form.
    ASSERT_EQ(Put(SEQ_AREA, {GRAMMAR_RULE_KEY, g, kLastIcon}, "s", "PLURAL", "plural"), DB_OK);

    // Rule records: one of two icons; one that would make six icons from a five-icon word.
    ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, 9, 10}, "ed", nullptr, nullptr, 0x0000FF), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, 30, 31, 32}, "ing"), DB_OK);

    // The grammar key's form comes first, then those of the rule records. A form drops the word's
    // last icon and puts the rule's icons in its place: {5, 20} with the rule icons 9, 10 becomes
    // {5, 9, 10}. The ending is simply appended, hence "doged".
    ASSERT_EQ(Build(seq, "dog"), 3);
    EXPECT_EQ(Seq(table[0]), (Key{5, g}));
    EXPECT_STREQ(table[0].text, "dogs");
    EXPECT_STREQ(table[0].icon, "PLURAL");
    EXPECT_STREQ(table[0].label, "plural");
    EXPECT_EQ(table[0].colour & 0xFFFFFF, 0x00FF00u);   // the grammar key's colour
    EXPECT_EQ(Seq(table[1]), (Key{5, 9, 10}));
    EXPECT_STREQ(table[1].text, "doged");
    EXPECT_EQ(table[1].colour & 0xFFFFFF, 0x0000FFu);   // the rule record's colour
    EXPECT_EQ(Seq(table[2]), (Key{5, 30, 31, 32}));
    EXPECT_EQ(table[3].text[0], 0);

    // Forms longer than five icons are not offered.
    ASSERT_EQ(Build({1, 2, 3, kLastIcon}, "dog"), 2);
    // Three icons stay once the last is dropped: 3 + 2 = 5 still fits, while the "ing" rule would
    // give 3 + 3 = 6 and is left out.
    EXPECT_EQ(Seq(table[1]), (Key{1, 2, 3, 9, 10}));
    // Four icons stay here, so only the grammar key with its single icon fits; the other rules
    // would give 6 and 7.
    ASSERT_EQ(Build({1, 2, 3, 5, kLastIcon}, "dog"), 1);
    EXPECT_EQ(Seq(table[0]), (Key{1, 2, 3, 5, g}));
}

TEST_F(WordForms, StartingStatesFollowWhatIsStored) {
    ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, 9}, "s"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, 10}, "ed"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, 11}, "ing"), DB_OK);
    // The rules turn {5, 20} into {5, 9}, {5, 10} and {5, 11}. The first two are stored here and
    // the third is not, which gives one entry for each column of the cases.
    ASSERT_EQ(Put(SEQ_AREA, {5, 9}, "dogs"), DB_OK);     // the same text
    ASSERT_EQ(Put(SEQ_AREA, {5, 10}, "other"), DB_OK);   // another text
    struct Case {
        int import;
        uint32_t same, other, none;
    } cases[] = {{0, FORM_STORE, FORM_ERASE, FORM_ERASE}, {1, FORM_NOTHING, FORM_NOTHING, FORM_STORE}};
    // Both cases look at the same stored records. Outside an import only a form already stored
    // with the same text starts as FORM_STORE; during one, a sequence already in use is left alone
    // and only an unused one is stored.
    for (const Case& c : cases) {
        ASSERT_EQ(Build({5, kLastIcon}, "dog", c.import), 3);
        EXPECT_EQ(table[0].state, c.same) << c.import;
        EXPECT_EQ(table[1].state, c.other) << c.import;
        EXPECT_EQ(table[2].state, c.none) << c.import;
    }
}

TEST_F(WordForms, AtMost35FormsAreOffered) {
    // Forty rules with the icons 60 to 99, more than the table holds. They are taken in key order
    // and the surplus is dropped from the end, so the last entry has icon 60 + MAX_FORMS - 1.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, uint8_t(60 + i)}, "s"), DB_OK);
    EXPECT_EQ(Build({kLastIcon}, "cat"), MAX_FORMS);
    EXPECT_EQ(Seq(table[MAX_FORMS - 1]), (Key{uint8_t(60 + MAX_FORMS - 1)}));
}

TEST_F(WordForms, TheChooserPagesAndSelects) {
    for (int i = 0; i < 11; ++i) snprintf(table[i].text, sizeof table[i].text, "form%d", i);
    // Eleven forms make a page of 8 and a page of 3. On the second page key 2 stands for entry 8 +
    // 2 = 10, and key 3 has no entry. Previous and More return false at either end and stay on
    // their page.
    FormsChooser c{table, 11, 1};
    EXPECT_EQ(c.Pages(), 2);
    EXPECT_EQ(c.OnPage(), 8);
    EXPECT_FALSE(c.Previous());
    EXPECT_TRUE(c.More());
    EXPECT_EQ(c.OnPage(), 3);
    EXPECT_EQ(c.EntryOfKey(2), 10);
    EXPECT_EQ(c.EntryOfKey(3), -1);
    EXPECT_FALSE(c.More());
    EXPECT_TRUE(c.Previous());
    EXPECT_EQ(c.EntryOfKey(7), 7);

    // Selecting: any state but 1 becomes 1, and 1 becomes 2.
    table[0].state = FORM_NOTHING;
    table[1].state = FORM_STORE;
    table[2].state = FORM_ERASE;
    for (int i = 0; i < 3; ++i) c.Toggle(i);
    EXPECT_EQ(table[0].state, FORM_STORE);
    EXPECT_EQ(table[1].state, FORM_ERASE);
    EXPECT_EQ(table[2].state, FORM_STORE);
    // Chosen counts every entry whose state is not FORM_NOTHING, so forms marked for erasing count
    // as well.
    c.SetAll(FORM_ERASE);
    EXPECT_EQ(c.Chosen(), 11);
    c.SetAll(FORM_NOTHING);   // Cancel
    EXPECT_EQ(c.Chosen(), 0);

    // Exactly eight forms fill one page and must not open an empty second one.
    FormsChooser one{table, 8, 1};
    EXPECT_EQ(one.Pages(), 1);
    EXPECT_FALSE(one.More());

    // Up to 23 characters are shown whole. A longer text keeps its first 10 and last 10 around
    // three dots, which is 23 again: the 26 letters lose the six from K to P.
    struct {
        std::string text, shown;
    } texts[] = {{"short", "short"},
                 {std::string(23, 'a'), std::string(23, 'a')},
                 {"abcdefghijKLMNOPQRSTUVWXYz", "abcdefghij...QRSTUVWXYz"}};
    for (const auto& t : texts) EXPECT_EQ(FormKeyText(t.text.c_str()), t.shown);
}

TEST_F(WordForms, StoringWritesErasesAndAsksBeforeChangingAnotherText) {
    // All five rules add the same ending, so each form reads "dogs" and the entries differ only in
    // what is stored under their sequence and in their state.
    for (uint8_t r : {9, 10, 11, 12, 13}) ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, r}, "s"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {5, 9}, "dogs"), DB_OK);     // same: rewritten without a question
    ASSERT_EQ(Put(SEQ_AREA, {5, 10}, "pups"), DB_OK);    // other: replacing asks
    ASSERT_EQ(Put(SEQ_AREA, {5, 11}, "hounds"), DB_OK);  // erasing another text asks
    ASSERT_EQ(Put(SEQ_AREA, {5, 12}, "dogs"), DB_OK);    // erasing the same text does not
    ASSERT_EQ(Build({5, kLastIcon}, "dog"), 5);
    table[1].state = FORM_STORE;
    table[2].state = FORM_ERASE;
    table[3].state = FORM_ERASE;
    table[4].state = FORM_STORE;

    // Answering no skips just the entry asked about; the entries after it are still handled.
    FormsStored r = Store(false);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("pups"), std::string::npos);
    EXPECT_NE(asked[1].find("hounds"), std::string::npos);
    EXPECT_EQ(Get(SEQ_AREA, {5, 10}), "pups");
    EXPECT_EQ(Get(SEQ_AREA, {5, 11}), "hounds");
    EXPECT_EQ(Find(SEQ_AREA, {5, 12}), 0);
    EXPECT_EQ(Get(SEQ_AREA, {5, 13}), "dogs");
    // Only {5, 12} counts, as erasing {5, 11} was declined.
    EXPECT_EQ(r.erased, 1);

    asked.clear();
    // Put back so that the second run again has a record to erase without a question. The states
    // in table are still those set above.
    ASSERT_EQ(Put(SEQ_AREA, {5, 12}, "dogs"), DB_OK);
    r = Store(true);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Get(SEQ_AREA, {5, 10}), "dogs");
    EXPECT_EQ(Find(SEQ_AREA, {5, 11}), 0);
    EXPECT_TRUE(told.empty());
}

TEST_F(WordForms, AFormWhoseSequenceBeginsLongerOnesIsNotStoredAndTheUserIsTold) {
    ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, 9}, "s"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {5, 9}, "pups"), DB_OK);
    // {5, 9} is now the beginning of a longer stored sequence, which is what makes storing the
    // form fail.
    ASSERT_EQ(Put(SEQ_AREA, {5, 9, 40}, "longer"), DB_OK);
    ASSERT_EQ(Build({5, kLastIcon}, "dog"), 1);
    table[0].state = FORM_STORE;
    // The answer is yes, so it is the refusal and not a declined question that keeps "pups".
    const FormsStored r = Store(true);
    EXPECT_EQ(r.refused, 1);
    EXPECT_EQ(r.stored, 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\"dogs\""), std::string::npos);
    EXPECT_EQ(Get(SEQ_AREA, {5, 9}), "pups");
    EXPECT_EQ(Get(SEQ_AREA, {5, 9, 40}), "longer");
}

TEST_F(WordForms, QuestionsQuoteALongMessageCut) {
    ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, 9}, "s"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, 10}, "s"), DB_OK);
    // Texts far too long to quote whole. The question has to shorten the quoted text rather than
    // its own end, where the icon names stand.
    ASSERT_EQ(Put(SEQ_AREA, {5, 9}, std::string(8000, 'x')), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {5, 10}, std::string(8000, 'y')), DB_OK);
    ASSERT_EQ(Build({5, kLastIcon}, "dog"), 2);
    table[0].state = FORM_STORE;
    table[1].state = FORM_ERASE;
    Store(false);
    ASSERT_EQ(asked.size(), 2u);
    const std::string names = SequenceIconNames(table[0].seq, 2);
    for (const std::string& q : asked) {
        EXPECT_LE(q.size(), static_cast<size_t>(ui::MAX_MSGBOX_LEN));
        EXPECT_NE(q.find("..."), std::string::npos) << q;
        EXPECT_NE(q.find(names + "?"), std::string::npos) << q;   // the names survive the cut
    }
    EXPECT_NE(asked[0].find("\"dogs\""), std::string::npos);
}

TEST_F(WordForms, AFullAreaKeepsTheOldRecordAndStopsStoring) {
    // The new text is 3 + 200 characters long, so replacing "old" needs room that the filled area
    // no longer has.
    ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, 9}, std::string(200, 's')), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, 10}, "s"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {5, 9}, "old"), DB_OK);
    ASSERT_EQ(Build({5, kLastIcon}, "dog"), 2);
    table[0].state = FORM_STORE;
    table[1].state = FORM_STORE;
    // Fill the area with ever smaller records until not even the small form fits.
    int next = 0;
    // Each size is written until the area reports full, then the next smaller one fills the gap
    // that is left.
    for (size_t size : {8000, 400, 20, 1}) {
        const std::string filler(size, 'f');
        // Counts next in base 144 over three icons to get a new key each time: 150 gives {100, 1,
        // 6}. The first icon starts at 100, which keeps the fillers apart from the word's own {5,
        // ...} records.
        while (Put(SEQ_AREA, {uint8_t(100 + next / 144 / 144), uint8_t(next / 144 % 144), uint8_t(next % 144)}, filler) != DB_FULL)
            ++next;
        ++next;
    }
    const FormsStored r = Store(true);
    EXPECT_TRUE(r.full);
    // A failed write must leave the earlier record in place, so it may not be lost before the new
    // one is known to fit.
    EXPECT_EQ(Get(SEQ_AREA, {5, 9}), "old");
    EXPECT_EQ(Find(SEQ_AREA, {5, 10}), 0);   // storing stopped at the first full write
}

TEST_F(WordForms, DuringAnImportFormsGoToTheImportArea) {
    // The import area has to exist before records can be put there. The rules are still read from
    // SEQ_AREA.
    AltDbCreate(100000);
    ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, 9}, "s"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {FORM_RULE_KEY, kLastIcon, 10}, "ed"), DB_OK);
    ASSERT_EQ(Build({5, kLastIcon}, "dog", 1), 2);
    ASSERT_EQ(Put(ALT_AREA, {5, 9}, "old"), DB_OK);
    // Both forms start as FORM_STORE, since neither sequence was in use when the table was built.
    // The first keeps that state.
    table[1].state = FORM_ERASE;
    ASSERT_EQ(Put(ALT_AREA, {5, 10}, "older"), DB_OK);
    // With false as the answer, any question would block a change. Both records change all the
    // same, because the import area is written without asking.
    const FormsStored r = Store(false, 1);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Get(ALT_AREA, {5, 9}), "dogs");
    EXPECT_EQ(Find(ALT_AREA, {5, 10}), 0);
    EXPECT_EQ(Find(SEQ_AREA, {5, 9}), 0);
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.erased, 1);
}

TEST(WordFormPictures, TheBoxesAndTheCategoryCornerAreDrawn) {
    std::vector<std::vector<uint8_t>> seen;
    for (int id : {227, 228, 229, 273}) {
        const plat::Bitmap b = ui::LoadPictureResource(id);
        // Stops the test before the size and bytes of a picture that did not load are used.
        ASSERT_TRUE(b.valid()) << id;
        EXPECT_EQ(b.width(), 20);
        EXPECT_EQ(b.height(), 16);
        std::vector<uint8_t> bytes(b.bits(), b.bits() + b.size_bytes());
        // Compares with all pictures loaded so far, so every pair is checked once and no two ids
        // may share an image.
        for (const auto& other : seen) EXPECT_NE(bytes, other) << id;
        seen.push_back(bytes);
    }
}

}  // namespace
