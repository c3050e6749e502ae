// A test's device root: a temporary folder made the platform's device root while it lives,
// with helpers that add folders and the device image's fonts.
#include "support/device_root.h"

#include <filesystem>

#include "platform/files.h"
#include "support/image_paths.h"

namespace fs = std::filesystem;

namespace test_support {

DeviceRoot::DeviceRoot(const std::string& name) : TempFolder(name), previous_(plat::device_root()) {
    plat::set_device_root(path().string());
}

DeviceRoot::~DeviceRoot() { plat::set_device_root(previous_); }

void DeviceRoot::add_folder(const std::string& relative) const { fs::create_directories(path() / relative); }

void DeviceRoot::add_image_fonts() const {
    const fs::path system = path() / "Storage Card" / "System";
    fs::create_directories(system);
    // The files only: the image's System folder also holds folders (the progress pictures).
    for (const auto& e : fs::directory_iterator(TOLVERN_SUPPORT_FONT_DIR))
        if (e.is_regular_file()) fs::copy_file(e.path(), system / e.path().filename());
}

}  // namespace test_support
