// Builds MTI records for tests: the letter, the bytes in hex and the checksum that makes them sum
// to 255, with CR LF, as the format spells a record.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline std::string Rec(char letter, const std::vector<int>& bytes) {
    std::string s(1, letter);
    int sum = 0;
    char two[3];
    for (int b : bytes) {
        snprintf(two, sizeof two, "%02X", b & 255);
        s += two;
        sum += b;
    }
    snprintf(two, sizeof two, "%02X", (255 - sum) & 255);
    return s + two + "\r\n";
}
