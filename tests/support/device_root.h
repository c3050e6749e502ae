// The device root of a test: a fresh temporary folder that stands for the device's whole file
// system ("\") while the object lives, with the folders and files the test puts in it.
#pragma once

#include <string>

#include "support/temp_folder.h"

namespace test_support {

class DeviceRoot : public TempFolder {
public:
    // Makes the folder and makes it the device root.
    explicit DeviceRoot(const std::string& name = "root");
    // Makes the device root what it was before, then the folder goes.
    ~DeviceRoot();

    // A folder (and those above it), relative to the root: "Storage Card/VOC".
    void add_folder(const std::string& relative) const;
    // "Storage Card/System" with the fonts of the default device image.
    void add_image_fonts() const;

private:
    std::string previous_;
};

}  // namespace test_support
