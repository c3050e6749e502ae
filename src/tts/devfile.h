// Device file names for the engine. The device's file system is one host folder, the
// device root: "\" is that folder and lookup is case-insensitive. A name that begins with
// "/" is taken as a host path as it stands (tools and tests on the host).
//
// This small adapter stands in until the platform's device-file layer is used here.
#pragma once
#include <cstdio>
#include <string>

namespace tts {

void DeviceFilesSetRoot(const std::string& host_folder);
const std::string& DeviceFilesRoot();
// The host path of a device file; an existing file is found whatever its letter case.
std::string DeviceToHostPath(const std::string& device_path);
// fopen through DeviceToHostPath.
FILE* DeviceFileOpen(const std::string& device_path, const char* mode);
// UTF-16 to 8-bit text: each unit keeps its low byte; stops at the first unit whose low
// byte is 0 or after max_len characters (false when the text was longer).
bool WideToAscii(const char16_t* text, std::string& out, size_t max_len);

}  // namespace tts
