// Temporary folders and whole host files, for the tests of every program (header only: the
// image library's tests use it without the platform stand-in).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

// Writes bytes to a host file, replacing it.
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of a host file; none when it cannot be read.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder of its own under the system's temporary folder ("tolvern-NAME-XXXXXX"),
// removed with everything in it when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& name = "test") {
        std::string templ = (std::filesystem::temp_directory_path() / ("tolvern-" + name + "-XXXXXX")).string();
        if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot make a temporary folder " + templ);
        path_ = templ;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The host path of a file or folder in it ("Storage Card/VOC/KEYS.1").
    std::string file(const std::string& relative) const { return (path_ / relative).string(); }

    // Host-side access to the files in it, bypassing the code under test. write replaces a
    // file and makes the folders on its way; read gives "" for a file that cannot be read.
    void write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(path_ / relative, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::filesystem::path path_;
};

}  // namespace test_support
