// The engine's pipes and its spin semaphore (tts/pipe.cpp).
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "tts/pipe.h"
#include "tts_test_util.h"

using namespace tts;
using tts_test::RunProgram;

// A pipe made for 64 elements takes 63, and a write that would go past that blocks instead of
// failing or dropping data. The main thread fills the pipe, a second thread tries one more
// element, and a single read then lets it through.
TEST(TtsPipe, HoldsOneElementLessThanItsCapacity) {
    TtsPipe* p = PipeCreate(PIPE_BYTE, 64);
    ASSERT_NE(p, nullptr);
    // Atomic because the writer thread sets it while this thread is still polling it.
    std::atomic<bool> wrote_last{false};
    ASSERT_TRUE(RunProgram([&] {
        uint8_t b[63] = {};
        PipeWrite(p, b, 63);
        plat::Thread writer;
        writer.start("writer", [&] {
            const uint8_t x = 64;
            PipeWrite(p, &x, 1);   // waits: 63 + 1 would fill the pipe
            wrote_last = true;
            return 0;
        });
        plat::sleep_ms(100);
        EXPECT_FALSE(wrote_last.load());
        EXPECT_EQ(PipeCount(p), 63u);
        uint8_t one;
        PipeRead(p, &one, 1);
        writer.join();
        EXPECT_TRUE(wrote_last.load());
        // 63 held, less 1 read, plus the 1 that had been waiting: full again at 63.
        EXPECT_EQ(PipeCount(p), 63u);
    }));
    PipeFree(p);
}

// A read returns only with its full count, even when the elements lie on both sides of the ring's
// end. With indexes starting at 0, six in and six out leave them at 6, so 10 and 11 take places 6
// and 7 and 12 wraps to place 0.
TEST(TtsPipe, ReadWaitsForAllElementsAcrossTheEnd) {
    TtsPipe* p = PipeCreate(PIPE_U16, 8);
    ASSERT_TRUE(RunProgram([&] {
        const uint16_t first[6] = {1, 2, 3, 4, 5, 6};
        PipeWrite(p, first, 6);
        uint16_t skip[6];
        PipeRead(p, skip, 6);   // the indexes now stand near the end of the ring
        const uint16_t two[2] = {10, 11};
        PipeWrite(p, two, 2);
        uint16_t got[3] = {};
        std::atomic<bool> done{false};
        plat::Thread reader;
        reader.start("reader", [&] {
            PipeRead(p, got, 3);
            done = true;
            return 0;
        });
        plat::sleep_ms(50);
        // Two of the three elements are present here, and the read must not return with a part.
        EXPECT_FALSE(done.load());
        const uint16_t third = 12;
        PipeWrite(p, &third, 1);
        // got is a plain array filled by the reader, so it may be looked at only after the join.
        reader.join();
        EXPECT_EQ(got[0], 10);
        EXPECT_EQ(got[1], 11);
        EXPECT_EQ(got[2], 12);
    }));
    PipeFree(p);
}

// Closing ends a blocked read by an exception, TtsTaskExit, which leaves the endless loop.
TEST(TtsPipe, ClosingEndsTheReaderWithoutItSeeingTheElements) {
    TtsPipe* p = PipeCreate(PIPE_U32, 16);
    std::atomic<int> seen{0};
    int exit_code = -1;
    ASSERT_TRUE(RunProgram([&] {
        plat::Thread reader;
        reader.start("reader", [&] {
            try {
                for (;;) {
                    uint32_t w;
                    PipeRead(p, &w, 1);
                    ++seen;
                }
            } catch (const TtsTaskExit& e) {
                // The offset tells this way out from the initial -1: a final 100 means the
                // exception was caught with code 0.
                return e.code + 100;
            }
        });
        // Gives the reader time to block on the empty pipe before it is closed.
        plat::sleep_ms(10);
        PipeClose(p);
        // Written after the close, so the reader must not count them: seen stays 0.
        const uint32_t terminate[3] = {11, 11, 11};
        PipeWrite(p, terminate, 3);
        reader.join();
        exit_code = reader.exit_code();
    }));
    EXPECT_EQ(seen.load(), 0);
    EXPECT_EQ(exit_code, 100);
    PipeFree(p);
}

// Capacity 4 holds three elements, so a write of two blocks until the reset empties the pipe.
TEST(TtsPipe, ResetWakesAWaitingWriter) {
    TtsPipe* p = PipeCreate(PIPE_BYTE, 4);
    ASSERT_TRUE(RunProgram([&] {
        const uint8_t b[3] = {1, 2, 3};
        PipeWrite(p, b, 3);
        std::atomic<bool> done{false};
        plat::Thread writer;
        writer.start("writer", [&] {
            PipeWrite(p, b, 2);
            done = true;
            return 0;
        });
        plat::sleep_ms(20);
        EXPECT_FALSE(done.load());
        PipeReset(p);
        writer.join();
        // Only the waiting writer's two elements remain; the three from before the reset are gone.
        EXPECT_EQ(PipeCount(p), 2u);
    }));
    PipeFree(p);
}

// Writers wait until all their elements fit: of two waiting, the one needing one place goes
// on after one read while the one needing three waits for the reads that free three.
TEST(TtsPipe, WritersWaitUntilAllTheirElementsFit) {
    TtsPipe* p = PipeCreate(PIPE_BYTE, 8);
    ASSERT_NE(p, nullptr);
    std::atomic<bool> wrote_three{false}, wrote_one{false};
    ASSERT_TRUE(RunProgram([&] {
        const uint8_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
        PipeWrite(p, seven, 7);
        plat::Thread three, one;
        three.start("writer of three", [&] {
            const uint8_t x[3] = {8, 9, 10};
            PipeWrite(p, x, 3);
            wrote_three = true;
            return 0;
        });
        // Lets the larger write start waiting first, so that the smaller one has to overtake it.
        plat::sleep_ms(10);
        one.start("writer of one", [&] {
            const uint8_t x = 11;
            PipeWrite(p, &x, 1);
            wrote_one = true;
            return 0;
        });
        plat::sleep_ms(50);
        EXPECT_FALSE(wrote_three.load());
        EXPECT_FALSE(wrote_one.load());
        uint8_t got[4] = {};
        PipeRead(p, got, 1);
        one.join();
        EXPECT_TRUE(wrote_one.load());
        plat::sleep_ms(50);
        EXPECT_FALSE(wrote_three.load()) << "one place was free, three are needed";
        // Three reads bring the count from 7 to 4, just enough room for the three waiting
        // elements.
        PipeRead(p, got + 1, 3);
        three.join();
        EXPECT_TRUE(wrote_three.load());
        EXPECT_EQ(PipeCount(p), 7u);
        uint8_t rest[7] = {};
        PipeRead(p, rest, 7);
        EXPECT_EQ(std::vector<uint8_t>(got, got + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
        // 11 comes before 8, 9 and 10: elements stand in the order their writes went through, not
        // the order of the calls.
        EXPECT_EQ(std::vector<uint8_t>(rest, rest + 7), (std::vector<uint8_t>{5, 6, 7, 11, 8, 9, 10}));
    }));
    PipeFree(p);
}

TEST(TtsPipe, RefusesUnknownTypes) {
    EXPECT_EQ(PipeCreate(7, 16), nullptr);
    EXPECT_EQ(PipeCreate(PIPE_U16, 0), nullptr);
}

// The lock returns 1 when taken and 0 on timeout. Its limit counts in seconds, as a limit of 1 has
// to last at least 1000 ms.
TEST(SpinSemaphore, OwnerTakesItAgainOthersTimeOut) {
    SpinSemaphore sem;
    ASSERT_TRUE(RunProgram([&] {
        EXPECT_EQ(SpinSemaphoreLock(sem, 5), 1);
        EXPECT_EQ(SpinSemaphoreLock(sem, 5), 1);   // recursion by its owner
        int other = -1;
        plat::Millis took = 0;
        plat::Thread t;
        t.start("other", [&] {
            const plat::Millis start = plat::now_ms();
            other = SpinSemaphoreLock(sem, 1);
            took = plat::now_ms() - start;
            return 0;
        });
        t.join();
        EXPECT_EQ(other, 0);
        EXPECT_GE(took, 1000);
        // One unlock for each of the owner's two locks, before another thread tries again.
        SpinSemaphoreUnlock(sem);
        SpinSemaphoreUnlock(sem);
        plat::Thread t2;
        t2.start("other", [&] {
            other = SpinSemaphoreLock(sem, 1);
            SpinSemaphoreUnlock(sem);
            return 0;
        });
        t2.join();
        EXPECT_EQ(other, 1);
    }));
}
