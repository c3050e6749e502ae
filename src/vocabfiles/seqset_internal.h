// What the sequence-set loading and its report share: the report being written while a set
// loads (SeqSetInfo.txt), one routine per kind of line it tells.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "seqlists.h"

namespace vocabfiles {

class SeqSetReport {
public:
    // Active only while the report was asked for; every routine does nothing otherwise.
    explicit SeqSetReport(bool active) : active_(active) {}
    bool Active() const { return active_; }
    // Section 1: an unmasked entry, its path told step by step, then its word.
    void Entry(const SeqRecord& entry);
    // Section 3: a grid slot whose key has contents.
    void CoreKey(int slot);
    // Sections 4 to 6: a key of the set (page key, activity key, tool or icon sequence).
    void Key(const uint8_t* path, int length);
    // Section 7: the activities of the main activity row (two bytes each).
    void Row(const std::vector<uint8_t>& activities);
    // Writes the report anew to SEQ_SET_REPORT; false when it could not be written.
    bool Write() const;
    const std::string& Text() const { return text_; }

private:
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddCoreLabels(const uint8_t* icons, int count);
    void AddMessage(const char* message, int length);
    bool active_;
    std::string text_;
};

}  // namespace vocabfiles
