// The scratch buffer pool (frame/buffer.cpp): record layout, size classes and fall-through,
// exhaustion and guard reports, give-back errors, reallocation, and many threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/buffer.h"
#include "platform/clock.h"
#include "platform/sync.h"

using namespace frame;

namespace {

struct Pool : ::testing::Test {
    void SetUp() override { BufInit(); }
    void TearDown() override {
        for (void*& p : held) BufFree(&p);
        BufInit();
    }

    uint8_t* take(int id, size_t size) {
        void* p = BufAlloc(id, size);
        if (p) held.push_back(p);
        return static_cast<uint8_t*>(p);
    }
    // Takes every buffer of the pool: ids 1 to 10 for the 8 KB class, 11 to 20 for the 256
    // class and 21 to 40 for the 64 class, in layout order.
    std::vector<uint8_t*> take_all() {
        std::vector<uint8_t*> all;
        for (int i = 0; i < BUF8K_COUNT; ++i) all.push_back(take(1 + i, BUF8K));
        for (int i = 0; i < BUF256_COUNT; ++i) all.push_back(take(11 + i, BUF256));
        for (int i = 0; i < BUF64_COUNT; ++i) all.push_back(take(21 + i, BUF64));
        return all;
    }
    void give_back(uint8_t* p) {
        auto it = std::find(held.begin(), held.end(), static_cast<void*>(p));
        ASSERT_NE(it, held.end());
        BufFree(&*it);
        held.erase(it);
    }

    std::vector<void*> held;
};

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

std::string ids(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += std::to_string(i) + " ";
    return s;
}

TEST_F(Pool, RecordsLieOneAfterTheOtherWithTheirHeaders) {
    std::vector<uint8_t*> all = take_all();
    for (uint8_t* p : all) ASSERT_NE(p, nullptr);

    // 8 KB records of 8204 bytes, then 256 records of 268, then 64 records of 76.
    for (size_t k = 1; k < all.size(); ++k) {
        ptrdiff_t step = all[k] - all[k - 1];
        ptrdiff_t expected = k <= 10 ? 8204 : k <= 20 ? 268 : 76;
        EXPECT_EQ(step, expected) << "record " << k;
    }
    for (size_t k = 0; k < all.size(); ++k) {
        const uint8_t* p = all[k];
        EXPECT_EQ(le32(p - 12), 0xABCDDCBAu) << "guard of record " << k;
        EXPECT_EQ(le32(p - 8), 1u) << "in-use slot of record " << k;
        EXPECT_EQ(le32(p - 4), k + 1) << "caller id slot of record " << k;
        EXPECT_EQ(BufCapacity(p), k < 10 ? 8192u : k < 20 ? 256u : 64u);
    }
    // The guard of each record directly follows the data of the record before it.
    EXPECT_EQ(le32(all[0] + 8192), 0xABCDDCBAu);
    EXPECT_EQ(le32(all[9] + 8192), 0xABCDDCBAu);
    EXPECT_EQ(le32(all[19] + 256), 0xABCDDCBAu);
    EXPECT_EQ(le32(all[39] + 64), 0xABCDDCBAu) << "a closing guard follows the last record";

    // Giving back clears the in-use byte and keeps the caller id for later reports.
    give_back(all[25]);
    EXPECT_EQ(le32(all[25] - 8), 0u);
    EXPECT_EQ(le32(all[25] - 4), 26u);
}

TEST_F(Pool, ARequestTakesTheSmallestClassThatFits) {
    struct Case {
        size_t size, capacity;
    } cases[] = {{0, 64}, {1, 64}, {64, 64}, {65, 256}, {256, 256}, {257, 8192}, {8192, 8192}};
    for (const Case& c : cases) {
        void* p = BufAlloc(5, c.size);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(BufCapacity(p), c.capacity) << "size " << c.size;
        BufFree(&p);
        EXPECT_EQ(p, nullptr);
    }
}

TEST_F(Pool, BuffersComeZeroFilledAndFirstFreeFirst) {
    uint8_t* a = take(3, 200);
    uint8_t* b = take(3, 200);
    EXPECT_EQ(b - a, 268);
    memset(a, 0xEE, 256);
    give_back(a);
    uint8_t* again = take(4, 10 + 100);
    EXPECT_EQ(again, a) << "the first free record of the class is taken";
    EXPECT_TRUE(std::all_of(again, again + 256, [](uint8_t v) { return v == 0; }));
}

TEST_F(Pool, ExhaustedClassesFallThroughToLargerOnesAndThenReportTheHolders) {
    for (int i = 0; i < BUF64_COUNT; ++i) ASSERT_NE(take(21 + i, 10), nullptr);
    uint8_t* p = take(11, 10);
    EXPECT_EQ(BufCapacity(p), 256u) << "with all 64-byte buffers held a small request takes a 256-byte one";
    for (int i = 1; i < BUF256_COUNT; ++i) ASSERT_NE(take(11 + i, 10), nullptr);
    p = take(1, 10);
    EXPECT_EQ(BufCapacity(p), 8192u);
    for (int i = 1; i < BUF8K_COUNT; ++i) ASSERT_NE(take(1 + i, 10), nullptr);

    testing::internal::CaptureStderr();
    EXPECT_EQ(BufAlloc(99, 10), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // Expression: caller, size and the 8 KB holders; "file": the 64-class holders after a
    // backslash; "line": the 256-class holders.
    std::string expected =
        "assertion failed: caller: 99 size: 10 " + ids(1, 10) + " (" + ids(21, 40) + ", line " + ids(11, 20) + ")\n";
    EXPECT_EQ(err, expected);
}

TEST_F(Pool, ARequestAboveEightKilobytesAlwaysFails) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(BufAlloc(7, 8193), nullptr);
    EXPECT_EQ(BufAlloc(7, SIZE_MAX), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("assertion failed: caller: 7 size: 8193  (, line )"), std::string::npos) << err;
    EXPECT_NE(err.find("size: 18446744073709551615"), std::string::npos) << err;
}

// One byte written past the end of a buffer breaks the next guard; the next call that
// checks reports "buffer error" with the class of the broken record and the caller id of
// the buffer that overran, and repairs the guard.
TEST_F(Pool, AnOverrunIsReportedWithTheCallerIdOfTheBufferThatOverran) {
    struct Case {
        const char* what;
        size_t size;
        int count;      // buffers taken; the last one overruns
        bool by_free;   // detected by the give-back of the overrunning buffer, else by a new request
        const char* report;
    } cases[] = {
        {"first 64-byte buffer, next request", 64, 1, false, "buffer error (buf64, line 77)"},
        {"first 64-byte buffer, give-back", 64, 1, true, "buffer error (buf64, line 77)"},
        {"last 64-byte buffer", 64, 20, true, "buffer error (buf64, line 77)"},
        {"last 8 KB buffer into the 256 class", 8192, 10, false, "buffer error (buf256, line 77)"},
        {"last 256-byte buffer into the 64 class", 256, 10, true, "buffer error (buf64, line 77)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BufInit();
        held.clear();
        uint8_t* p = nullptr;
        for (int i = 0; i < c.count; ++i) p = take(i + 1 == c.count ? 77 : 5, c.size);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(BufCapacity(p), c.size);
        p[c.size] = 0x55;

        testing::internal::CaptureStderr();
        if (c.by_free)
            give_back(p);
        else
            take(6, 10);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.report), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

        testing::internal::CaptureStderr();
        EXPECT_EQ(BufCheck(), 0) << "the guard was written back";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(Pool, AnOverrunOfAFreedBufferStillNamesItsLastCaller) {
    uint8_t* p = take(42, 30);
    give_back(p);
    p[64] = 0;   // a late write through a stale pointer
    testing::internal::CaptureStderr();
    EXPECT_EQ(BufCheck(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "assertion failed: buffer error (buf64, line 42)\n");
}

TEST_F(Pool, GivingBackSomethingThatIsNotAHeldBufferIsReportedAndClearsThePointer) {
    uint8_t* p64 = take(1, 64);
    uint8_t* p256 = take(1, 256);
    uint8_t* p8k = take(1, 8192);
    char outside[16];
    struct Case {
        const char* what;
        void* pointer;
        const char* report;
    } cases[] = {
        {"null", nullptr, "*ppBuf != NULL"},
        {"outside the pool", outside, "bFound"},
        {"inside a buffer", p64 + 1, "bFound"},
        {"a header", p256 - 4, "bFound"},
    };
    for (const Case& c : cases) {
        void* q = c.pointer;
        testing::internal::CaptureStderr();
        BufFree(&q);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.report), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(q, nullptr) << c.what;
    }
    EXPECT_EQ(le32(p64 - 8), 1u) << "a bad address gives nothing back";

    // A buffer given back twice.
    struct Twice {
        uint8_t* buffer;
        const char* report;
    } twice[] = {{p64, "p64->bInUse"}, {p256, "p256->bInUse"}, {p8k, "p8k->bInUse"}};
    for (const Twice& t : twice) {
        give_back(t.buffer);
        void* q = t.buffer;
        testing::internal::CaptureStderr();
        BufFree(&q);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(t.report), std::string::npos) << err;
        EXPECT_EQ(q, nullptr);
    }
}

TEST_F(Pool, ReallocationKeepsABufferThatIsBigEnoughAndReplacesOneThatIsNot) {
    char* text = static_cast<char*>(BufAlloc(8, 256));
    ASSERT_NE(text, nullptr);
    strcpy(text, "kept");
    char* same = BufRealloc(&text, 200, 8);
    EXPECT_EQ(same, text);
    EXPECT_STREQ(same, "kept");

    char* old = text;
    memset(old + 100, 'x', 100);
    char* bigger = BufRealloc(&text, 300, 8);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(text, bigger);
    EXPECT_EQ(BufCapacity(bigger), 8192u);
    EXPECT_TRUE(std::all_of(bigger, bigger + 8192, [](char v) { return v == 0; }));
    void* reused = BufAlloc(8, 256);
    EXPECT_EQ(reused, old) << "the smaller buffer was given back";
    BufFree(&reused);

    // Growing past the largest class fails: the held buffer is given back and nothing is held.
    testing::internal::CaptureStderr();
    EXPECT_EQ(BufRealloc(&text, 9000, 8), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("caller: 8 size: 9000"), std::string::npos);
    EXPECT_EQ(text, nullptr);
    void* again = BufAlloc(8, 8192);
    EXPECT_EQ(again, bigger);
    BufFree(&again);

    // A null pointer takes a new buffer; memory that is not from the pool is left alone.
    char* none = nullptr;
    char* fresh = BufRealloc(&none, 10, 8);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(BufCapacity(fresh), 64u);
    BufFree(&fresh);
    char local[4];
    char* foreign = local;
    testing::internal::CaptureStderr();
    EXPECT_EQ(BufRealloc(&foreign, 5000, 8), local);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Pool, CapacityIsZeroOutsideTheData) {
    uint8_t* p = take(1, 100);
    int local = 0;
    EXPECT_EQ(BufCapacity(nullptr), 0u);
    EXPECT_EQ(BufCapacity(&local), 0u);
    EXPECT_EQ(BufCapacity(p - 1), 0u) << "the header";
    EXPECT_EQ(BufCapacity(p + 255), 256u);
}

// Several threads take and give back buffers as fast as they can. Every buffer handed out is
// marked as owned; a buffer handed to a second thread, or changed while its owner holds it,
// shows as a double hand-out.
TEST_F(Pool, ThreadsNeverGetTheSameBufferTwice) {
    plat::clock_init(plat::ClockMode::Virtual);
    std::vector<uint8_t*> all = take_all();
    for (void*& p : held) BufFree(&p);
    held.clear();
    auto index_of = [&](const void* p) {
        auto it = std::find(all.begin(), all.end(), static_cast<const uint8_t*>(p));
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    };

    constexpr int kThreads = 6;
    constexpr int kRounds = 4000;
    std::atomic<int> owner[BUF_COUNT] = {};
    std::atomic<int> double_handouts{0}, changed{0}, not_zeroed{0}, failures{0}, unknown{0};

    auto body = [&](int tag) {
        uint32_t seed = 12345u * static_cast<uint32_t>(tag);
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        struct Held {
            uint8_t* p;
            size_t size;
            size_t capacity;
        };
        std::vector<Held> mine;
        auto count = [&](size_t size) { return std::count_if(mine.begin(), mine.end(), [&](const Held& h) { return h.size == size; }); };
        auto release = [&](size_t k) {
            Held h = mine[k];
            for (size_t i = 0; i < h.capacity; ++i)
                if (h.p[i] != tag) {
                    ++changed;
                    break;
                }
            if (owner[index_of(h.p)].exchange(0) != tag) ++double_handouts;
            void* q = h.p;
            BufFree(&q);
            mine.erase(mine.begin() + static_cast<ptrdiff_t>(k));
        };
        for (int round = 0; round < kRounds; ++round) {
            // At most 6 held per thread, one of them 8 KB and one 256-sized: 36 records at
            // most, so the pool is never exhausted.
            if (mine.size() < 6 && (mine.empty() || next() % 3 != 0)) {
                const size_t sizes[] = {1, 40, 64, 200, 5000};
                size_t size = sizes[next() % 5];
                if ((size == 200 || size == 5000) && count(size) > 0) size = 64;
                auto* p = static_cast<uint8_t*>(BufAlloc(tag, size));
                if (p == nullptr) {
                    ++failures;
                    continue;
                }
                int idx = index_of(p);
                if (idx < 0) {
                    ++unknown;
                    continue;
                }
                if (owner[idx].exchange(tag) != 0) ++double_handouts;
                size_t capacity = BufCapacity(p);
                if (!std::all_of(p, p + capacity, [](uint8_t v) { return v == 0; })) ++not_zeroed;
                memset(p, tag, capacity);
                mine.push_back({p, size, capacity});
            } else {
                release(next() % mine.size());
            }
            if (round % 64 == 0) std::this_thread::yield();
        }
        while (!mine.empty()) release(mine.size() - 1);
        return 0;
    };

    testing::internal::CaptureStderr();
    std::unique_ptr<plat::Thread> threads[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        threads[t] = std::make_unique<plat::Thread>();
        ASSERT_TRUE(threads[t]->start("pool" + std::to_string(t), [&body, t] { return body(t + 1); }));
    }
    for (auto& t : threads) EXPECT_TRUE(t->join());
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(double_handouts.load(), 0);
    EXPECT_EQ(changed.load(), 0);
    EXPECT_EQ(not_zeroed.load(), 0);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(unknown.load(), 0);
    EXPECT_TRUE(err.empty()) << err.substr(0, 400);
    // Everything came back.
    for (int k = 0; k < BUF_COUNT; ++k) EXPECT_EQ(le32(all[k] - 8), 0u) << "record " << k;
}

}  // namespace
