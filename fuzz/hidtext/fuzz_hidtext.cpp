// Fuzz target over the USB keyboard's character translator. The first byte picks the layout
// (its value modulo 12) and the second how the device answers (bit 0: the first reports answer
// busy; bit 1: the device is closed); the rest is the text, sent through HidSendText as the
// output route does. The reports go to a recording device (the report files of a temporary
// device root); every report must be whole, and a closed device must get none.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "access/hid.h"
#include "frame/Settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/hid.h"
#include "../scratch_root.h"

namespace {

const std::string& Root() {
    static const std::string root = [] {
        plat::clock_init(plat::ClockMode::Virtual);
        const std::string& made = fuzz_scratch::ScratchRoot("hid");
        frame::SettingsReset(frame::status);
        frame::IntSettingSet(frame::status.OutMethod, 1);
        return made;
    }();
    return root;
}

uintmax_t Size(const char* name) {
    std::error_code ec;
    const uintmax_t n = std::filesystem::file_size(Root() + "/" + name, ec);
    return ec ? 0 : n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    Root();
    std::filesystem::remove(Root() + "/hidkbd.bin");
    std::filesystem::remove(Root() + "/hidmouse.bin");
    const bool closed = data[1] & 2;
    access_methods::HidSetFunction(access_methods::g_HidDevice, !closed);
    access_methods::HidSetKeyboardLayout(data[0] % access_methods::NUM_KBD_LAYOUTS);
    access_methods::HidTranslatorReset();
    plat::hid_sim_busy((data[1] & 1) ? 3 : 0);
    access_methods::HidSendText(access_methods::g_HidDevice, data + 2, static_cast<int>(size - 2));
    if (Size("hidkbd.bin") % 8 != 0 || Size("hidmouse.bin") % 3 != 0) abort();
    if (closed && (Size("hidkbd.bin") != 0 || Size("hidmouse.bin") != 0)) abort();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
