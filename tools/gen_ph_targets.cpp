// Turns data/tts/ph_acoustics.txt (the phonetic task's acoustic targets, one set per voice
// sex) into the engine's tables, checking ranges, references and point order.
//
//   gen_ph_targets IN OUT.inc
//   gen_ph_targets --compare IN TABLE.csv   authored vowel targets beside a praat formant
//                                            table's means and SDs (men for the male set,
//                                            women for the female set)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kNames[57] = {"_",  "iy", "ih", "ey", "eh", "ae", "aa", "ay", "aw", "ah", "ao", "ow",
                                "oy", "uh", "uw", "rr", "yu", "ax", "ix", "ir", "er", "ar", "or", "ur",
                                "w",  "yx", "r",  "l",  "hx", "rx", "lx", "m",  "n",  "nx", "el", "dz",
                                "en", "f",  "v",  "th", "dh", "s",  "z",  "sh", "zh", "p",  "b",  "t",
                                "d",  "k",  "g",  "dx", "tx", "q",  "ch", "jh", "df"};
const char* const kRows[7] = {"F1", "F2", "F3", "B1", "B2", "B3", "AV"};
// Allowed ranges per row (Hz, or dB steps for AV).
const int kLow[7] = {150, 500, 1200, 30, 40, 60, 0};
const int kHigh[7] = {1200, 3200, 4000, 1000, 1000, 1500, 70};

int code_of(const std::string& n) {
    for (int i = 0; i < 57; ++i)
        if (n == kNames[i]) return i;
    return -1;
}
int row_of(const std::string& r) {
    for (int i = 0; i < 7; ++i)
        if (r == kRows[i]) return i;
    return -1;
}

struct Set {
    int target[7][57];
    bool have[57] = {};
    bool star[7][57] = {};
    int locus[57][3][3][3] = {};   // [code][class-1][formant] {L, P, ms}
};

struct Data {
    Set set[2];   // 0 female (sx 0), 1 male (sx 1)
    int cls[57] = {};
    int amp[57][4][6];
    std::vector<int> points;
    std::vector<int> point_start;
    std::map<std::string, int> point_index;   // "set/name/row"
};

bool fail(int line, const std::string& why) {
    std::fprintf(stderr, "ph_acoustics.txt:%d: %s\n", line, why.c_str());
    return false;
}

bool parse(const char* path, Data& d) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    for (auto& a : d.amp)
        for (auto& b : a)
            for (int& v : b) v = -1;
    for (auto& s : d.set)
        for (auto& r : s.target)
            for (int& v : r) v = -9999;
    int cur = -1;
    std::string line;
    int no = 0;
    while (std::getline(in, line)) {
        ++no;
        if (auto h = line.find('#'); h != std::string::npos) line.resize(h);
        std::istringstream ls(line);
        std::vector<std::string> t;
        for (std::string w; ls >> w;) t.push_back(w);
        if (t.empty()) continue;
        auto num = [&](size_t i, int& v) {
            if (i >= t.size()) return false;
            char* end = nullptr;
            v = static_cast<int>(std::strtol(t[i].c_str(), &end, 10));
            return *end == 0;
        };
        if (t[0] == "class") {
            int c = t.size() == 3 ? code_of(t[1]) : -1, v = 0;
            if (c < 0 || !num(2, v) || v < 1 || v > 5) return fail(no, "class NAME 1..5");
            d.cls[c] = v;
        } else if (t[0] == "set") {
            if (t.size() != 2 || (t[1] != "female" && t[1] != "male")) return fail(no, "set female|male");
            cur = t[1] == "male" ? 1 : 0;
        } else if (t[0] == "points") {
            if (cur < 0) return fail(no, "points before a set");
            const int c = t.size() > 3 ? code_of(t[1]) : -1, r = t.size() > 3 ? row_of(t[2]) : -1;
            if (c < 0 || r < 0 || r > 2 || t.size() < 6 || (t.size() - 4) % 2 != 0)
                return fail(no, "points NAME F1|F2|F3 V0 T1 V1 ...");
            const std::string key = std::to_string(cur) + "/" + t[1] + "/" + t[2];
            if (d.point_index.count(key)) return fail(no, "point list given twice");
            d.point_index[key] = static_cast<int>(d.point_start.size());
            d.point_start.push_back(static_cast<int>(d.points.size()));
            int prev_t = -2;
            for (size_t i = 3; i < t.size(); ++i) {
                int v = 0;
                if (!num(i, v)) return fail(no, "not a number: " + t[i]);
                const bool is_time = (i - 3) % 2 == 1;
                if (is_time) {
                    if (prev_t == -1) return fail(no, "a point after the segment end");
                    if (v != -1 && (v < 0 || v <= prev_t)) return fail(no, "point times must rise");
                    prev_t = v;
                } else if (v < kLow[r] || v > kHigh[r]) {
                    return fail(no, std::string(kRows[r]) + " value out of range: " + t[i]);
                }
                d.points.push_back(v);
            }
            if (prev_t != -1) return fail(no, "the last point must be at the segment end (-1)");
            d.points.push_back(65535);
        } else if (t[0] == "amp") {
            const int c = t.size() == 9 ? code_of(t[1]) : -1;
            int k = 0;
            if (c < 0 || !num(2, k) || k < 0 || k > 3) return fail(no, "amp NAME CLASS six amplitudes");
            for (int i = 0; i < 6; ++i) {
                int v = 0;
                if (!num(3 + static_cast<size_t>(i), v) || v < 0 || v > 70) return fail(no, "amplitude 0..70");
                d.amp[c][k][i] = v;
            }
        } else if (t[0] == "locus") {
            if (cur < 0) return fail(no, "locus before a set");
            const int c = t.size() == 7 ? code_of(t[1]) : -1;
            int k = 0, L = 0, P = 0, ms = 0;
            const int r = t.size() == 7 ? row_of(t[3]) : -1;
            if (c < 0 || !num(2, k) || k < 1 || k > 3 || r < 0 || r > 2 || !num(4, L) || !num(5, P) || !num(6, ms))
                return fail(no, "locus NAME CLASS F1|F2|F3 L P MS");
            if (d.cls[c] != 4) return fail(no, "a locus belongs to a consonant");
            if (L < 100 || L > 4000 || P < 0 || P > 100 || ms < 1 || ms > 150) return fail(no, "locus value out of range");
            d.set[cur].locus[c][k - 1][r][0] = L;
            d.set[cur].locus[c][k - 1][r][1] = P;
            d.set[cur].locus[c][k - 1][r][2] = ms;
        } else {
            const int c = code_of(t[0]);
            if (c < 0) return fail(no, "unknown phoneme or keyword " + t[0]);
            if (cur < 0) return fail(no, "targets before a set");
            if (t.size() < 8) return fail(no, "NAME F1 F2 F3 B1 B2 B3 AV SOURCE");
            if (t.size() < 9) return fail(no, "every row names its source");
            if (d.set[cur].have[c]) return fail(no, "phoneme given twice in this set");
            d.set[cur].have[c] = true;
            for (int r = 0; r < 7; ++r) {
                int v = 0;
                if (t[1 + static_cast<size_t>(r)] == "*") {
                    if (r > 2) return fail(no, "only formant rows take point lists");
                    d.set[cur].star[r][c] = true;
                    continue;
                }
                if (!num(1 + static_cast<size_t>(r), v)) return fail(no, "not a number: " + t[1 + static_cast<size_t>(r)]);
                if (v != -1 && (v < kLow[r] || v > kHigh[r])) return fail(no, std::string(kRows[r]) + " out of range");
                d.set[cur].target[r][c] = v;
            }
        }
    }
    // References.
    for (int s = 0; s < 2; ++s) {
        for (int c = 0; c < 57; ++c) {
            if (!d.set[s].have[c]) {
                std::fprintf(stderr, "set %s lacks %s\n", s ? "male" : "female", kNames[c]);
                return false;
            }
            for (int r = 0; r < 3; ++r) {
                const std::string key = std::to_string(s) + "/" + kNames[c] + "/" + kRows[r];
                const bool listed = d.point_index.count(key) != 0;
                if (d.set[s].star[r][c] != listed) {
                    std::fprintf(stderr, "set %s: %s %s: a * needs exactly one point list\n", s ? "male" : "female",
                                 kNames[c], kRows[r]);
                    return false;
                }
                if (listed) d.set[s].target[r][c] = -2 - d.point_index[key];
            }
        }
    }
    for (int c = 0; c < 57; ++c)
        if (d.cls[c] == 0) {
            std::fprintf(stderr, "no class for %s\n", kNames[c]);
            return false;
        }
    return true;
}

bool write_inc(const Data& d, const char* path) {
    std::ofstream o(path);
    o << "// Generated by tools/gen_ph_targets from data/tts/ph_acoustics.txt. Do not edit.\n";
    o << "const uint8_t kPhClass[kPhonemeCount] = {";
    for (int c = 0; c < 57; ++c) o << d.cls[c] << (c < 56 ? ", " : "};\n");
    o << "const int16_t kPhPoints[] = {";
    for (size_t i = 0; i < d.points.size(); ++i) o << (d.points[i] == 65535 ? -32768 : d.points[i]) << ", ";
    o << "0};\n";
    o << "const int kPhPointsCount = " << d.points.size() << ";\n";
    o << "const int kPhPointStart[] = {";
    for (int s : d.point_start) o << s << ", ";
    o << "0};\n";
    o << "const PhAcoustics kPhAcoustics[2] = {\n";
    for (int s = 0; s < 2; ++s) {
        o << "  { // " << (s ? "male (sx 1)" : "female (sx 0)") << "\n    {\n";
        for (int r = 0; r < 7; ++r) {
            o << "      {";
            for (int c = 0; c < 57; ++c) o << d.set[s].target[r][c] << (c < 56 ? ", " : "");
            o << "},\n";
        }
        o << "    },\n    {\n";
        for (int c = 0; c < 57; ++c) {
            o << "      {";
            for (int k = 0; k < 4; ++k) {
                o << "{";
                for (int i = 0; i < 6; ++i) {
                    int v = d.amp[c][k][i];
                    if (k == 0 && v < 0) v = 0;
                    o << v << (i < 5 ? ", " : "");
                }
                o << "}" << (k < 3 ? ", " : "");
            }
            o << "},\n";
        }
        o << "    },\n    {\n";
        for (int c = 0; c < 57; ++c) {
            o << "      {";
            for (int k = 0; k < 3; ++k) {
                o << "{";
                for (int f = 0; f < 3; ++f) {
                    const int* l = d.set[s].locus[c][k][f];
                    o << "{" << l[0] << ", " << l[1] << ", " << l[2] << "}" << (f < 2 ? ", " : "");
                }
                o << "}" << (k < 2 ? ", " : "");
            }
            o << "},\n";
        }
        o << "    },\n  },\n";
    }
    o << "};\n";
    // Point lists end with -32768 after the last pair.
    return static_cast<bool>(o);
}

// Reads a praat formant table saved as comma-separated text (UTF-8 or UTF-16).
bool compare(const Data& d, const char* csv) {
    std::ifstream in(csv, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", csv);
        return false;
    }
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (char c : raw)
        if (c != 0 && static_cast<unsigned char>(c) < 0x80) text += c;
    std::istringstream ls(text);
    std::string line;
    std::getline(ls, line);
    std::vector<std::string> head;
    {
        std::istringstream hs(line);
        for (std::string f; std::getline(hs, f, ',');) head.push_back(f.substr(f.find_first_not_of(' ')));
    }
    auto col = [&](const char* n) {
        for (size_t i = 0; i < head.size(); ++i)
            if (head[i].rfind(n, 0) == 0 && head[i].size() <= std::string(n).size() + 1) return static_cast<int>(i);
        return -1;
    };
    const int ctype = col("Type"), cvowel = col("Vowel"), cf[3] = {col("F1"), col("F2"), col("F3")};
    if (ctype < 0 || cvowel < 0 || cf[0] < 0) {
        std::fprintf(stderr, "no Type, Vowel, F1 columns\n");
        return false;
    }
    const std::map<std::string, std::string> label = {{"iy", "iy"}, {"ih", "ih"}, {"eh", "eh"}, {"ae", "ae"},
                                                      {"ah", "aa"}, {"aw", "ao"}, {"uh", "ah"}, {"oo", "uh"},
                                                      {"uw", "uw"}, {"er", "rr"}};
    std::map<std::string, std::vector<double>> vals;   // "m/iy/0"
    while (std::getline(ls, line)) {
        std::vector<std::string> f;
        std::istringstream fs(line);
        for (std::string x; std::getline(fs, x, ',');) {
            const auto a = x.find_first_not_of(' '), b = x.find_last_not_of(" \r");
            f.push_back(a == std::string::npos ? "" : x.substr(a, b - a + 1));
        }
        if (static_cast<int>(f.size()) <= cf[2]) continue;
        for (int k = 0; k < 3; ++k) {
            const double v = std::atof(f[static_cast<size_t>(cf[k])].c_str());
            if (v > 0) vals[f[static_cast<size_t>(ctype)] + "/" + f[static_cast<size_t>(cvowel)] + "/" + std::to_string(k)].push_back(v);
        }
    }
    std::printf("%-6s %-3s %-5s %5s %14s\n", "set", "ph", "row", "ours", "table mean+-sd");
    for (int s = 0; s < 2; ++s) {
        const std::string type = s ? "m" : "w";
        for (const auto& [lab, ph] : label) {
            const int c = code_of(ph);
            for (int k = 0; k < 3; ++k) {
                const auto it = vals.find(type + "/" + lab + "/" + std::to_string(k));
                if (it == vals.end() || it->second.size() < 2) continue;
                double m = 0, sd = 0;
                for (double v : it->second) m += v;
                m /= static_cast<double>(it->second.size());
                for (double v : it->second) sd += (v - m) * (v - m);
                sd = std::sqrt(sd / static_cast<double>(it->second.size() - 1));
                const int ours = d.set[s].target[k][c];
                std::printf("%-6s %-3s %-5s %5d %8.0f+-%-4.0f%s\n", s ? "male" : "female", ph.c_str(), kRows[k], ours, m,
                            sd, std::fabs(ours - m) > 2 * sd ? "  OUTSIDE 2 SD" : "");
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Data d;
    if (argc == 4 && std::string(argv[1]) == "--compare") {
        if (!parse(argv[2], d)) return 1;
        return compare(d, argv[3]) ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_ph_targets IN OUT.inc | --compare IN TABLE.csv\n");
        return 2;
    }
    if (!parse(argv[1], d)) return 1;
    return write_inc(d, argv[2]) ? 0 : 1;
}
