// The find's index of large groups (vocab/dbase_find.cpp): on randomised areas changed by
// inserts, replacements, deletes, rewrites, marks and moves of the blocks, the indexed find
// leaves every output of the record walk, and the areas end up byte for byte as with the walk
// alone; loads, clears and the import area drop what the index knew.
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "vocab/dbase_internal.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

// Everything a find leaves for the operation that called it, places as offsets from the area's
// start (-1: none) so that a failure reads.
struct FindOutputs {
    int bits;
    long group, prev_group, record, prev_record;
    int area;
    bool operator==(const FindOutputs&) const = default;
};

void PrintTo(const FindOutputs& o, std::ostream* os) {
    *os << "bits " << o.bits << " group " << o.group << " before " << o.prev_group << " record " << o.record
        << " before " << o.prev_record << " area " << o.area;
}

FindOutputs Outputs(int bits) {
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    detail::AreaRange(detail::dbSearch.FoundArea, &start, &end);
    auto at = [&](const uint8_t* p) { return p && start ? static_cast<long>(p - start) : -1L; };
    return {bits, at(detail::dbSearch.FoundMainLink), at(detail::dbSearch.PrevMainLink), at(detail::dbSearch.FoundRecord),
            at(detail::dbSearch.PrevRecord), detail::dbSearch.FoundArea};
}

// The find against the walk for each key: the find runs twice, since a group searched a second
// time without an edit is answered by its index.
void ExpectFindAsWalk(int area, const std::vector<Key>& keys) {
    DbLockGuard lock;
    for (const Key& k : keys) {
        const int n = static_cast<int>(k.size());
        detail::Find(area, k.data(), n);
        const FindOutputs indexed = Outputs(detail::Find(area, k.data(), n));
        const FindOutputs walked = Outputs(detail::FindByWalk(area, k.data(), n));
        ASSERT_EQ(indexed, walked) << "key " << testing::PrintToString(k) << " in area " << area;
    }
}

// Keys of one to five bytes over a few first bytes and a small alphabet with both ends of the
// byte range, so that groups are large, keys extend each other and the walk's stop at a larger
// next byte (and at 0xFF, which has none larger) is met.
Key RandomKey(std::mt19937& rng, const std::vector<uint8_t>& firsts) {
    static const uint8_t kBytes[] = {0, 1, 2, 'A', 'B', 0xFE, 0xFF};
    Key k(1 + rng() % 5);
    k[0] = firsts[rng() % firsts.size()];
    for (size_t i = 1; i < k.size(); ++i) k[i] = kBytes[rng() % sizeof kBytes];
    return k;
}

// What a run of changes gave: each operation's result, every find's bits, the prefix
// enumerations and the bytes of the areas.
struct Transcript {
    std::vector<int> results;
    std::vector<std::vector<Key>> enumerations;
    std::vector<std::string> bytes;
    bool operator==(const Transcript&) const = default;
};

struct FindCase {
    const char* what;
    int area;
    std::vector<uint8_t> firsts;   // the groups' key bytes
    uint32_t index_from;           // the smallest group indexed
};

// A seeded run of inserts, size-changing replacements, deletes, rewrites (one of which keeps
// the area's size while records inside a group move), marks and writes to the area in front,
// which move the searched area's bytes without changing them. After every change the find is
// held to the walk on random keys, and now and then on every stored key and its prefixes.
Transcript RunChanges(const FindCase& c, uint32_t index_from, bool compare) {
    detail::dbSearch.GroupIndexMinBytes = index_from;
    DbInitMemory(1);
    std::mt19937 rng(40);
    std::set<Key> stored;
    Transcript t;
    auto message = [&](size_t n) {
        std::string m(n, static_cast<char>('a' + rng() % 26));
        if (rng() % 4 == 0) m += ' ';   // stored as a flag
        return m;
    };
    for (int step = 0; step < 1500; ++step) {
        const unsigned op = rng() % 100;
        const Key k = RandomKey(rng, c.firsts);
        int r = 0;
        if (op < 50) {
            r = Put(c.area, k, message(rng() % 30));
            if (r == DB_OK) stored.insert(k);
        } else if (op < 65) {
            const std::string m = message(rng() % 40);
            r = DbReplaceRecord(c.area, k.data(), static_cast<int>(k.size()),
                                {.message = m.data(), .messageLen = static_cast<int>(m.size())});
            if (r == DB_OK) stored.insert(k);
        } else if (op < 88) {
            const Key victim = stored.empty() || rng() % 4 == 0 ? k : *std::next(stored.begin(), rng() % stored.size());
            r = Del(c.area, victim);
            stored.erase(victim);
        } else if (op < 91) {
            // One record grows by three bytes and a later one shrinks by three: the area keeps
            // its size, the records between them move.
            const size_t grow = rng() % (stored.size() + 1);
            const size_t shrink = grow + 1 + rng() % 20;
            size_t i = 0;
            std::string m;
            r = DbRewriteRecords(c.area, [&](const DbRecordInfo& info, RecordParts* parts) {
                const size_t at = i++;
                if (at != grow && at != shrink) return false;
                if (at == shrink && info.message.size() < 3) return false;
                m = at == grow ? info.message + "xyz" : info.message.substr(3);
                *parts = {.message = m.data(), .messageLen = static_cast<int>(m.size())};
                return true;
            });
        } else if (op < 97) {
            r = Put(SEQ_AREA, {static_cast<uint8_t>(rng() % 200), static_cast<uint8_t>(step % 250)}, message(rng() % 30));
        } else {
            r = DbSetRecordMasks(c.area, k.data(), std::min(static_cast<int>(k.size()), 5), 1, static_cast<int>(rng() % 2), 3);
        }
        t.results.push_back(r);
        std::vector<Key> probes;
        for (int i = 0; i < 8; ++i) probes.push_back(RandomKey(rng, c.firsts));
        if (step % 100 == 99)
            for (const Key& s : stored)
                for (size_t n = 1; n <= s.size(); ++n) probes.emplace_back(s.begin(), s.begin() + static_cast<long>(n));
        for (const Key& p : probes) t.results.push_back(Find(c.area, p));
        if (compare) ExpectFindAsWalk(c.area, probes);
        if (testing::Test::HasFatalFailure()) return t;
    }
    for (uint8_t first : c.firsts)
        for (const int second : {0, 1, 0x41, 0xFF}) {
            const uint8_t prefix[2] = {first, static_cast<uint8_t>(second)};
            std::vector<Key> keys;
            DbLocTable table{};
            keys.push_back({static_cast<uint8_t>(DbFindFirst(prefix, 2, &table, c.area))});
            uint8_t key[DB_MAX_KEY];
            int len = 0;
            while (DbFindNext(prefix, 2, key, &len) > 0) keys.emplace_back(key, key + len);
            t.enumerations.push_back(keys);
        }
    for (int area : {1, 2, 3, 4, 5, 6, 7}) t.bytes.push_back(AreaBytes(area));
    return t;
}

struct IndexedFind : DbFixture {
    void TearDown() override {
        detail::dbSearch.GroupIndexMinBytes = saved_from_;
        DbFixture::TearDown();
    }
    const uint32_t saved_from_ = detail::dbSearch.GroupIndexMinBytes;
};

TEST_F(IndexedFind, LeavesWhatTheWalkLeavesAndTheSameBytes) {
    const FindCase cases[] = {
        {"every group indexed, down to a single record", SPELL_AREA, {'C', '0', 1}, 0},
        {"large groups only, as the device runs", SPELL_AREA, {'C'}, detail::dbSearch.GroupIndexMinBytes},
        {"pages, whose page 3 is looked up in the toolbox area", PAGE_AREA, {3, 4, 0xFF}, 0},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t answers = detail::dbSearch.GroupIndexAnswers;
        const Transcript indexed = RunChanges(c, c.index_from, true);
        if (HasFatalFailure()) return;
        EXPECT_GT(detail::dbSearch.GroupIndexAnswers, answers + 1000) << "the index answered too few finds to test it";
        const Transcript walked = RunChanges(c, UINT32_MAX, false);
        EXPECT_EQ(indexed.results, walked.results);
        EXPECT_EQ(indexed.enumerations, walked.enumerations);
        EXPECT_EQ(indexed.bytes, walked.bytes) << "the areas' bytes differ from those of the walk alone";
    }
}

// A large abbreviation group of the spelling area.
void FillAbbreviations(int area, int count, const std::string& suffix) {
    for (int n = 0; n < count; ++n) {
        const Key k = {'C', static_cast<uint8_t>('A' + n % 26), static_cast<uint8_t>('A' + n / 26 % 26),
                       static_cast<uint8_t>('0' + n % 7)};
        ASSERT_EQ(Put(area, k, "expansion " + std::to_string(n) + suffix), DB_OK);
    }
}

std::vector<Key> AbbreviationProbes() {
    std::vector<Key> keys = {{'C'}, {'C', 'Z', 'Z', 'Z'}, {'C', 0xFF}, {'B'}, {'D'}};
    for (int n = 0; n < 400; n += 7) {
        const Key k = {'C', static_cast<uint8_t>('A' + n % 26), static_cast<uint8_t>('A' + n / 26 % 26),
                       static_cast<uint8_t>('0' + n % 9)};
        keys.push_back(k);
        keys.push_back({k[0], k[1]});
    }
    return keys;
}

// A loaded area, a cleared one and a new import area are searched as they now stand, not
// through what was known of the memory before.
TEST_F(IndexedFind, LoadsClearsAndTheImportAreaDropTheIndex) {
    FillAbbreviations(SPELL_AREA, 400, "");
    ASSERT_EQ(DbSaveArea(SPELL_AREA), 1);
    DbClearArea(SPELL_AREA);
    FillAbbreviations(SPELL_AREA, 300, " and some more");
    const uint64_t answers = detail::dbSearch.GroupIndexAnswers;
    ExpectFindAsWalk(SPELL_AREA, AbbreviationProbes());
    EXPECT_GT(detail::dbSearch.GroupIndexAnswers, answers);

    DbClearArea(SPELL_AREA);
    EXPECT_EQ(Find(SPELL_AREA, {'C', 'A', 'A', '0'}), 0);
    ASSERT_EQ(DbLoadArea(SPELL_AREA, 1), 1);
    ExpectFindAsWalk(SPELL_AREA, AbbreviationProbes());
    EXPECT_EQ(Get(SPELL_AREA, {'C', 'B', 'A', '1'}), "expansion 1");
    EXPECT_EQ(Get(SPELL_AREA, {'C', 'Z', 'O', '4'}), "expansion 389");

    AltDbCreate(100000);
    FillAbbreviations(ALT_AREA, 300, "");
    ExpectFindAsWalk(ALT_AREA, AbbreviationProbes());
    AltDbRelease();
    EXPECT_EQ(Find(ALT_AREA, {'C', 'A', 'A', '0'}), 0);
    AltDbCreate(100000);
    FillAbbreviations(ALT_AREA, 250, " imported");
    ExpectFindAsWalk(ALT_AREA, AbbreviationProbes());
    EXPECT_EQ(Get(ALT_AREA, {'C', 'B', 'A', '1'}), "expansion 1 imported");
}

// An index outlives moves of the blocks (its places are relative to the group) but never a
// change of the group's own records.
TEST_F(IndexedFind, AnIndexOutlivesMovesButNotEdits) {
    FillAbbreviations(SPELL_AREA, 400, "");
    ExpectFindAsWalk(SPELL_AREA, {{'C', 'A', 'A', '0'}});
    for (int n = 0; n < 50; ++n) ASSERT_EQ(Put(SEQ_AREA, {static_cast<uint8_t>(n)}, "moves the spellings"), DB_OK);
    uint64_t answers = detail::dbSearch.GroupIndexAnswers;
    EXPECT_EQ(Find(SPELL_AREA, {'C', 'B', 'A', '1'}), 2);
    EXPECT_EQ(detail::dbSearch.GroupIndexAnswers, answers + 1) << "a move of the blocks dropped the index";
    ExpectFindAsWalk(SPELL_AREA, AbbreviationProbes());

    ASSERT_EQ(Del(SPELL_AREA, {'C', 'B', 'A', '1'}), DB_OK);
    answers = detail::dbSearch.GroupIndexAnswers;
    EXPECT_EQ(Find(SPELL_AREA, {'C', 'B', 'A', '1'}), 0);
    EXPECT_EQ(detail::dbSearch.GroupIndexAnswers, answers) << "the first find after a delete walks";
    ExpectFindAsWalk(SPELL_AREA, AbbreviationProbes());
}

// A group whose records are out of order (memory overwritten) is never indexed: the walk
// answers, as it always did.
TEST_F(IndexedFind, AGroupOutOfOrderIsLeftToTheWalk) {
    detail::dbSearch.GroupIndexMinBytes = 0;
    ASSERT_EQ(Put(SPELL_AREA, {'C', 'A'}, "one"), DB_OK);
    ASSERT_EQ(Put(SPELL_AREA, {'C', 'B'}, "two"), DB_OK);
    ASSERT_EQ(Put(SPELL_AREA, {'C', 'C'}, "six"), DB_OK);
    // The records are 8 bytes each behind the group head; the first and third swap keys.
    std::swap(dbMem.SpellAreaStart[6 + 4], dbMem.SpellAreaStart[6 + 16 + 4]);
    const uint64_t answers = detail::dbSearch.GroupIndexAnswers;
    ExpectFindAsWalk(SPELL_AREA, {{'C', 'A'}, {'C', 'B'}, {'C', 'C'}, {'C'}, {'C', 'D'}});
    EXPECT_EQ(detail::dbSearch.GroupIndexAnswers, answers);
}

// A prefix enumeration goes on at the right record after a rewrite that moved records inside
// the area without changing its size.
TEST_F(IndexedFind, AnEnumerationSurvivesARewriteThatKeepsTheAreaSize) {
    for (const char* k : {"CAA", "CAB", "CAC", "CAD"}) ASSERT_EQ(Put(SPELL_AREA, Key(k, k + 3), "message"), DB_OK);
    const uint8_t prefix[2] = {'C', 'A'};
    ASSERT_EQ(DbFindFirst(prefix, 2, nullptr, SPELL_AREA), 1);
    uint8_t key[DB_MAX_KEY];
    int len = 0;
    ASSERT_EQ(DbFindNext(prefix, 2, key, &len), 1);
    // The first record grows by three bytes, the last shrinks by three.
    std::string m;
    ASSERT_EQ(DbRewriteRecords(SPELL_AREA,
                               [&](const DbRecordInfo& info, RecordParts* parts) {
                                   if (info.key[2] != 'A' && info.key[2] != 'D') return false;
                                   m = info.key[2] == 'A' ? info.message + "xyz" : info.message.substr(3);
                                   *parts = {.message = m.data(), .messageLen = static_cast<int>(m.size())};
                                   return true;
                               }),
              2);
    std::vector<std::string> rest;
    while (DbFindNext(prefix, 2, key, &len) > 0) rest.emplace_back(reinterpret_cast<const char*>(key), len);
    EXPECT_EQ(rest, (std::vector<std::string>{"CAB", "CAC", "CAD"}));
}

}  // namespace
