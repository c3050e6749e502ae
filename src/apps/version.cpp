// Reads the card version once at start: the first line of "\Storage Card\cardversion", cut
// to 46 characters, or empty when the file is missing.
#include "version.h"

#include "platform/files.h"

namespace apps {

std::string CardVersion;

void ReadCardVersion() {
    CardVersion.clear();
    plat::File f;
    if (!f.open("\\Storage Card\\cardversion", plat::kFileRead, plat::Disposition::OpenExisting)) return;
    char buf[64] = {};
    long n = f.read(buf, sizeof buf - 1);
    if (n <= 0) return;
    std::string line(buf, static_cast<size_t>(n));
    line = line.substr(0, line.find_first_of("\r\n"));
    CardVersion = line.substr(0, 46);
}

}  // namespace apps
