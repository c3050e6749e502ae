// The device root filled from a small default image: the record of what the root has had, an
// index or cache kept beside the files it is made from, and the cases the record cannot tell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/root_fill.h"
#include "support/device_root.h"

namespace {

using test_support::DeviceRoot;
using test_support::TempFolder;

class RootFill : public ::testing::Test {
protected:
    RootFill() {
        image.write("Storage Card/VOC/KEYS.1", "image keys");
        image.write("Storage Card/VOC/SPELL.1", "image spell");
        image.write("Storage Card/VOC/RAVU.1", "image index");
        image.write("Storage Card/SCENES/FARM.ZYN", "image farm");
        image.write("Storage Card/SCENES/FARM.THB", "image farm thumbnail");
        image.write(".stamp", "");
    }
    bool has(const std::string& relative) const { return std::filesystem::exists(root.file(relative)); }
    void fill() const { host::fill_root(image.path().string()); }

    TempFolder image{"image"};
    DeviceRoot root;
};

TEST_F(RootFill, NewRootTakesTheImageOnceThenKeepsItsGaps) {
    fill();
    EXPECT_EQ(root.read("Storage Card/VOC/RAVU.1"), "image index");
    EXPECT_EQ(root.read("Storage Card/SCENES/FARM.THB"), "image farm thumbnail");
    EXPECT_FALSE(has(".stamp"));
    std::filesystem::remove(root.file("Storage Card/SCENES/FARM.ZYN"));
    std::filesystem::remove(root.file("Storage Card/SCENES/FARM.THB"));
    std::filesystem::remove_all(root.file("Storage Card/VOC"));
    // A newer image: a file new in it comes, in a folder the person removed.
    image.write("Storage Card/VOC/WORDS.TXT", "new");
    fill();
    EXPECT_FALSE(has("Storage Card/SCENES/FARM.ZYN"));
    EXPECT_FALSE(has("Storage Card/SCENES/FARM.THB"));
    EXPECT_FALSE(has("Storage Card/VOC/KEYS.1"));
    EXPECT_EQ(root.read("Storage Card/VOC/WORDS.TXT"), "new");
}

// The record names paths as the image spelled them; the root's own spelling of a name, or a
// record in another case, is the same name.
TEST_F(RootFill, NamesCompareWithoutRegardToCase) {
    root.write("storage card/voc/keys.1", "mine");
    root.write(".tolvern-image", "tolvern image entries 1\n\\STORAGE CARD\\SCENES\\farm.zyn\n");
    fill();
    EXPECT_EQ(root.read("storage card/voc/keys.1"), "mine");
    EXPECT_FALSE(has("Storage Card"));
    EXPECT_FALSE(has("storage card/SCENES/FARM.ZYN"));
    EXPECT_EQ(root.read("storage card/SCENES/FARM.THB"), "image farm thumbnail");
}

// An index or cache of the image is taken only with the files it is made from.
TEST_F(RootFill, IndexBesideTheRootsOwnFilesIsLeftToTheProgram) {
    const struct {
        const char* own;        // a file of the root's own
        const char* index;      // the image's index made from files like it
        bool filled;
    } cases[] = {
        {"Storage Card/VOC/KEYS.1", "Storage Card/VOC/RAVU.1", false},
        {"Storage Card/VOC/SETTINGS.1", "Storage Card/VOC/RAVU.1", false},
        {"Storage Card/VOC/KEYS.2", "Storage Card/VOC/RAVU.1", true},
        {"Storage Card/SCENES/FARM.ZYN", "Storage Card/SCENES/FARM.THB", false},
        {"Storage Card/SCENES/OCEAN.ZYN", "Storage Card/SCENES/FARM.THB", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " beside " + c.index);
        DeviceRoot fresh;
        fresh.write(c.own, "mine");
        fill();
        EXPECT_EQ(fresh.read(c.own), "mine");
        EXPECT_EQ(std::filesystem::exists(fresh.file(c.index)), c.filled);
        // Left out once, it is not offered again: the program's own index may be deleted.
        if (!c.filled) {
            fresh.write(c.index, "the program's");
            std::filesystem::remove(fresh.file(c.index));
            fill();
            EXPECT_FALSE(std::filesystem::exists(fresh.file(c.index)));
        }
    }
}

// A record of another kind is kept as it is, and the root gets nothing; emptied, the root is
// a fresh device all the same.
TEST_F(RootFill, RecordNotUnderstoodIsKept) {
    const std::string foreign = "tolvern image entries 2\nsomething else\n";
    root.write(".tolvern-image", foreign);
    root.write("Storage Card/VOC/KEYS.1", "mine");
    fill();
    EXPECT_FALSE(has("Storage Card/SCENES/FARM.ZYN"));
    EXPECT_EQ(root.read(".tolvern-image"), foreign);
    std::filesystem::remove_all(root.file("Storage Card"));
    fill();
    EXPECT_EQ(root.read("Storage Card/SCENES/FARM.ZYN"), "image farm");
    EXPECT_EQ(root.read(".tolvern-image"), foreign);
}

// What cannot be filled is not recorded as had: the next start tries again.
TEST_F(RootFill, FailedFillIsTriedAgain) {
    root.write("Storage Card/SCENES", "a file where the image has a folder");
    fill();
    EXPECT_EQ(root.read("Storage Card/VOC/KEYS.1"), "image keys");
    std::filesystem::remove(root.file("Storage Card/SCENES"));
    fill();
    EXPECT_EQ(root.read("Storage Card/SCENES/FARM.ZYN"), "image farm");
    EXPECT_EQ(root.read("Storage Card/SCENES/FARM.THB"), "image farm thumbnail");
}

}  // namespace
