// The free space of the vocabulary volume (vocab/free_space.cpp): the reserve, large volumes,
// and the check's buzz and box on a full volume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_probe.h"
#include "ui/menu_test_util.h"
#include "ui/status_fixture.h"
#include "platform/files.h"
#include "vocab/free_space.h"

namespace {

using FreeSpace = status_test::StatusTest;

// ================================================================ free space

TEST(VocFreeSpace, KeepsTheReserveAndHoldsLargeVolumesAtTheLargestCount) {
    struct Case {
        int64_t free_bytes;
        uint32_t want;
    };
    const Case cases[] = {
        {-1, 0},                          // the volume could not be asked
        {0, 0},
        {2500000, 0},                     // exactly the reserve counts as full
        {2500001, 1},
        {100000000, 97500000},
        {int64_t{1} << 32, 0xFFFFFFFFu - 2500000},              // not its low 32 bits (0)
        {(int64_t{1} << 32) + 1000000, 0xFFFFFFFFu - 2500000},  // not 1,000,000
    };
    for (const Case& c : cases) EXPECT_EQ(vocab::VocFreeSpaceFrom(c.free_bytes), c.want) << c.free_bytes;
}

TEST_F(FreeSpace, AVolumeWithRoomPassesTheCheckWithoutABuzz) {
    // The test's device root lies on a host volume with far more than the reserve free.
    EXPECT_GT(vocab::VocFreeSpace(0), 0u);
    EXPECT_EQ(vocab::CheckVocSpace(), 1);
    EXPECT_EQ(TraceCount("tone rasp"), 0);
}

// Without the vocabulary folder the volume cannot be asked: it counts as full, as does one
// with no more than the reserve free.
class VocSpaceBoxTest : public menu_test::MenuFixture {};

TEST_F(VocSpaceBoxTest, AFullVolumeBuzzesAndSaysSoInABox) {
    ASSERT_FALSE(plat::file_exists("\\Storage Card\\VOC"));
    EXPECT_EQ(vocab::VocFreeSpace(0), 0u);
    static int result;
    result = -1;
    StartLogic([] { result = vocab::CheckVocSpace(); });
    EXPECT_FALSE(LogicDone());   // the box waits for its OK
    Post(0);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 0);
    const std::string trace = Trace();
    const size_t buzz = trace.find("tone rasp"), box = trace.find("msgbox \"" + std::string(ui::TXT[658]) + "\" answer 1");
    EXPECT_NE(buzz, std::string::npos) << trace;
    EXPECT_NE(box, std::string::npos) << trace;
    EXPECT_LT(buzz, box);
}

}  // namespace
