// A stand-in for the WordQ prediction server, written against the companion socket's framing
// and the request and answer layouts only, as an outside program would be. It listens on
// ROOT/.WordQSrv.sock, answers every message (command 1 ends it) and logs each one as
// "COMMAND HEX" (the data in hexadecimal). A prediction request (command 3) is answered by
// writing ROOT/WQResult: the version (--version, 102 by default), the words of the word file
// that begin with the request's current word (at most 11, in file order) as UTF-16. With
// --hang it never answers a prediction request, as a server that hangs would.
//
//   wqpeer --root DIR --words FILE --log FILE [--version N] [--hang]
//   wqpeer DIR                      (as the program starts it: no words, no log)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string root, words_file, log_file;
    uint32_t version = 102;
    bool hang = false;
};

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool read_all(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t got = recv(fd, p, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool reply(int fd, uint32_t result) {
    uint8_t frame[12];
    put32(frame, 2);
    put32(frame + 4, result);
    put32(frame + 8, 0);
    return write_all(fd, frame, sizeof frame);
}

void log_message(const Options& o, uint32_t command, const std::vector<uint8_t>& data) {
    if (o.log_file.empty()) return;
    FILE* f = fopen(o.log_file.c_str(), "a");
    if (!f) return;
    fprintf(f, "%u ", command);
    for (uint8_t b : data) fprintf(f, "%02X", b);
    fputc('\n', f);
    fclose(f);
}

std::vector<std::string> read_words(const std::string& path) {
    std::vector<std::string> words;
    if (path.empty()) return words;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) words.push_back(line);
    }
    return words;
}

// The answer file, written beside and renamed into place so the program never reads half of it.
bool write_answer(const Options& o, const std::string& current) {
    std::vector<uint8_t> answer(1548, 0);
    put32(answer.data(), o.version);
    uint32_t count = 0;
    for (const std::string& w : read_words(o.words_file)) {
        if (count == 11) break;
        if (w.compare(0, current.size(), current) != 0) continue;
        const size_t at = 16 + count * 140;
        const size_t room = (count == 10 ? 1548 - at : 140) / 2 - 1;
        for (size_t i = 0; i < w.size() && i < room; ++i) answer[at + 2 * i] = static_cast<uint8_t>(w[i]);
        ++count;
    }
    put32(answer.data() + 4, count);
    const std::string path = o.root + "/WQResult", temp = path + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(answer.data(), 1, answer.size(), f) == answer.size();
    if (fclose(f) != 0 || !ok) return false;
    return rename(temp.c_str(), path.c_str()) == 0;
}

// Serves one connection; true when the program asked the server to stop.
bool serve(const Options& o, int fd) {
    for (;;) {
        uint8_t head[12];
        if (!read_all(fd, head, sizeof head)) return false;
        const uint32_t kind = get32(head), command = get32(head + 4), size = get32(head + 8);
        if (size > 65536) return false;
        std::vector<uint8_t> data(size);
        if (size > 0 && !read_all(fd, data.data(), size)) return false;
        if (kind != 1) continue;   // a reply: the program answers nothing of ours
        log_message(o, command, data);
        uint32_t result = 1;
        if (command == 3) {
            if (o.hang) continue;
            std::string current;
            if (size >= 50)
                for (size_t i = 4; i < 50 && data[i]; ++i) current.push_back(static_cast<char>(data[i]));
            result = size == 312 && write_answer(o, current) ? 1 : 0;
        }
        if (!reply(fd, result)) return false;
        if (command == 1) return true;
    }
}

int usage() {
    fprintf(stderr, "usage: wqpeer --root DIR [--words FILE] [--log FILE] [--version N] [--hang]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--root" && has_value)
            o.root = argv[++i];
        else if (a == "--words" && has_value)
            o.words_file = argv[++i];
        else if (a == "--log" && has_value)
            o.log_file = argv[++i];
        else if (a == "--version" && has_value)
            o.version = static_cast<uint32_t>(strtoul(argv[++i], nullptr, 0));
        else if (a == "--hang")
            o.hang = true;
        else if (a[0] != '-' && o.root.empty())
            o.root = a;
        else
            return usage();
    }
    if (o.root.empty()) return usage();
    const std::string path = o.root + "/.WordQSrv.sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        fprintf(stderr, "wqpeer: the socket path is too long: %s\n", path.c_str());
        return 1;
    }
    memcpy(addr.sun_path, path.c_str(), path.size());
    unlink(path.c_str());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 4) != 0) {
        fprintf(stderr, "wqpeer: cannot listen on %s\n", path.c_str());
        return 1;
    }
    for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) {
            if (errno == EINTR) continue;
            break;
        }
        const bool stop = serve(o, fd);
        close(fd);
        if (stop) break;
    }
    close(listener);
    unlink(path.c_str());
    return 0;
}
