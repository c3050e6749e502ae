// Files and text files on a device root: opening and failing, the kind OpenTextFile picks, the
// lines each reader gives (damaged and unusual texts included), the writers' bytes, and that no
// read goes past the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "support/device_root.h"
#include "support/screen_probe.h"
#include "ui/File.h"

using screen_probe::Reports;
using ui::TextFile;

namespace {

// 8-bit bytes as UTF-16 characters of the same values.
std::u16string Wide(const std::string& bytes) {
    std::u16string w;
    for (char c : bytes) w.push_back(static_cast<unsigned char>(c));
    return w;
}

// UTF-16 text as little-endian bytes, after the byte-order mark when asked.
std::string Utf16Bytes(const std::u16string& text, bool mark = true) {
    std::string b = mark ? std::string("\xFF\xFE", 2) : std::string();
    for (char16_t c : text) {
        b.push_back(static_cast<char>(c & 0xFF));
        b.push_back(static_cast<char>(c >> 8));
    }
    return b;
}

std::u16string DevicePath(const std::string& name) { return Wide("\\" + name); }

enum class Kind { Ansi, Unicode, Buffered };

class TextFileTest : public testing::Test {
protected:
    void SetUp() override {
        saved_reporting_ = frame::bReportingOff;
        frame::bReportingOff = 1;   // reports go to standard error only
    }
    void TearDown() override { frame::bReportingOff = saved_reporting_; }

    // A text-file object of the kind for a file of the root, not opened yet.
    static std::unique_ptr<TextFile> Construct(Kind kind, const std::string& name, uint32_t access,
                                               uint32_t creation, uint32_t buffer_size = 4096) {
        const std::u16string path = DevicePath(name);
        switch (kind) {
        case Kind::Ansi:
            return std::make_unique<ui::AnsiTextFile>(path.c_str(), access, 0, nullptr, creation, 0, nullptr);
        case Kind::Unicode:
            return std::make_unique<ui::UnicodeTextFile>(path.c_str(), access, 0, nullptr, creation, 0, nullptr);
        case Kind::Buffered: break;
        }
        return std::make_unique<ui::BufferedTextFile>(path.c_str(), access, 0, nullptr, creation, 0, nullptr,
                                                      buffer_size);
    }
    // The same, opened for reading and writing.
    static std::unique_ptr<TextFile> Make(Kind kind, const std::string& name, uint32_t creation = ui::OPEN_EXISTING,
                                          uint32_t buffer_size = 4096) {
        auto f = Construct(kind, name, ui::GENERIC_READ | ui::GENERIC_WRITE, creation, buffer_size);
        EXPECT_EQ(f->FileOpen(), 0) << name;
        return f;
    }

    // Every line up to the end, each read into a buffer of exactly `length` characters (so that
    // AddressSanitizer sees a write past it); a line that does not fit is a failure.
    static std::vector<std::u16string> ReadAll(TextFile& f, int length = 64) {
        std::vector<std::u16string> lines;
        for (int guard = 0; guard < 100000; ++guard) {
            auto buffer = std::make_unique<char16_t[]>(static_cast<size_t>(length));
            const int n = f.ReadTextLine(buffer.get(), length);
            if (n < 0) return lines;
            EXPECT_LT(n, length);
            if (n >= length) return lines;
            EXPECT_EQ(buffer[static_cast<size_t>(n)], 0) << "not terminated";
            lines.emplace_back(buffer.get(), static_cast<size_t>(n));
        }
        ADD_FAILURE() << "the reader never reached the end";
        return lines;
    }

    test_support::DeviceRoot root_{"textfile"};
    int saved_reporting_ = 0;
};

// ================================================================ File

TEST_F(TextFileTest, AFileThatDidNotOpenAnswersEveryRequestWithZero) {
    const std::u16string beyond_latin1 = u"\\\u0100.txt";
    const std::u16string missing = DevicePath("missing.txt");
    for (const std::u16string& name : {missing, beyond_latin1}) {
        ui::File f(name.c_str(), ui::GENERIC_READ, 0, nullptr, ui::OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(f.Failed(), 1);
        EXPECT_EQ(f.FileOpen(), 1);
        EXPECT_EQ(f.Failed(), 1);
        char b[4];
        EXPECT_EQ(f.FileGetSize(), 0u);
        EXPECT_EQ(f.FileSeek(0, nullptr, ui::FILE_BEGIN), 0);
        EXPECT_EQ(f.FileRead(b, sizeof b), 0u);
        EXPECT_FALSE(f.WasRead());
    }
    // No name at all is a caller's fault, reported.
    ui::File nameless(nullptr, ui::GENERIC_READ, 0, nullptr, ui::OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(Reports([&] { EXPECT_EQ(nameless.FileOpen(), 1); }).find("m_fileName"), std::string::npos);
}

TEST_F(TextFileTest, SizeSeekReadAndWriteOfAnOpenFile) {
    root_.write("data.bin", "0123456789");
    const std::u16string name = DevicePath("DATA.BIN");   // any case finds the file
    ui::File f(name.c_str(), ui::GENERIC_READ | ui::GENERIC_WRITE, 0, nullptr, ui::OPEN_EXISTING, 0, nullptr);
    ASSERT_EQ(f.FileOpen(), 0);
    EXPECT_EQ(f.Failed(), 0);
    EXPECT_EQ(f.FileGetSize(), 10u);

    // A 32-bit distance, a 64-bit one through the high part, from the end, and before the start.
    char b[8] = {};
    ASSERT_EQ(f.FileSeek(-3, nullptr, ui::FILE_END), 1);
    EXPECT_EQ(f.FileRead(b, sizeof b), 3u);
    EXPECT_EQ(std::string(b, 3), "789");
    int32_t high = 0;
    ASSERT_EQ(f.FileSeek(2, &high, ui::FILE_BEGIN), 1);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(f.FileRead(b, sizeof b, 2), 2u);
    EXPECT_EQ(std::string(b, 2), "23");
    EXPECT_EQ(f.FileSeek(-100, nullptr, ui::FILE_CURRENT), 0);
    EXPECT_EQ(f.FileSeek(0, nullptr, 7), 0);

    // Asking for more than the buffer holds is refused before anything is read.
    EXPECT_NE(Reports([&] { EXPECT_EQ(f.FileRead(b, 4, 5), 0u); }).find("dwBytesToRead <= bufferSize"),
              std::string::npos);

    // A write changes the size the file reports.
    ASSERT_EQ(f.FileSeek(0, nullptr, ui::FILE_END), 1);
    EXPECT_EQ(f.FileWrite("ab", 2), 2u);
    EXPECT_TRUE(f.WasWritten());
    EXPECT_EQ(f.FileGetSize(), 12u);

    // Opening again keeps one handle, at the start.
    ASSERT_EQ(f.FileOpen(), 0);
    EXPECT_EQ(f.FileRead(b, sizeof b, 1), 1u);
    EXPECT_EQ(b[0], '0');
}

TEST_F(TextFileTest, AWriteThatFailsIsReportedAndNotCounted) {
    root_.write("ro.txt", "x");
    const std::u16string name = DevicePath("ro.txt");
    ui::File f(name.c_str(), ui::GENERIC_READ, 0, nullptr, ui::OPEN_EXISTING, 0, nullptr);
    ASSERT_EQ(f.FileOpen(), 0);
    std::string reports = Reports([&] { EXPECT_EQ(f.FileWrite("abc", 3), 0u); });
    EXPECT_NE(reports.find("bufferSize == dwBytesWritten"), std::string::npos);
    EXPECT_EQ(root_.read("ro.txt"), "x");
}

// ================================================================ OpenTextFile

TEST_F(TextFileTest, OpenTextFilePicksTheKindFromTheFirstTwoBytes) {
    struct Case {
        const char* what;
        bool exists;
        std::string bytes;
        uint32_t creation;
        bool unicode;
        bool exists_after;
    } cases[] = {
        {"missing, open existing", false, "", ui::OPEN_EXISTING, true, true},
        {"missing, open always", false, "", ui::OPEN_ALWAYS, true, true},
        {"missing, create new", false, "", ui::CREATE_NEW, true, false},
        {"empty", true, "", ui::OPEN_EXISTING, true, true},
        {"one byte", true, "a", ui::OPEN_EXISTING, true, true},
        {"8-bit", true, "ab\r\n", ui::OPEN_EXISTING, false, true},
        {"8-bit, two bytes", true, "ab", ui::OPEN_ALWAYS, false, true},
        {"byte-order mark", true, "\xFF\xFE" "a", ui::OPEN_EXISTING, true, true},
        {"big-endian mark", true, "\xFE\xFF", ui::OPEN_EXISTING, false, true},
        {"8-bit, created anew", true, "ab", ui::CREATE_ALWAYS, true, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "f" + std::to_string(i++) + ".txt";
        if (c.exists) root_.write(name, c.bytes);
        const std::u16string path = DevicePath(name);
        auto f = ui::OpenTextFile(path.c_str(), ui::GENERIC_READ, 0, nullptr, c.creation, 0, nullptr);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->IsUnicode(), c.unicode ? 1 : 0);
        EXPECT_EQ(dynamic_cast<ui::UnicodeTextFile*>(f.get()) != nullptr, c.unicode);
        EXPECT_FALSE(f->IsOpen()) << "the caller opens it";
        EXPECT_EQ(std::filesystem::exists(root_.file(name)), c.exists_after);
        if (c.exists) {
            EXPECT_EQ(root_.read(name), c.bytes) << "looking changed nothing";
        }
    }
}

// ================================================================ whole-file readers

// The same texts through the 8-bit and the UTF-16 reader: the line end is CR LF and nothing
// else, an empty line is not the end, the last line counts without CR LF, NUL is a character.
TEST_F(TextFileTest, TheWholeFileReadersSplitAtCrLfOnly) {
    using Lines = std::vector<std::u16string>;
    const struct {
        const char* what;
        std::u16string text;
        Lines lines;
    } cases[] = {
        {"two lines", u"ab\r\ncd\r\n", {u"ab", u"cd"}},
        {"last line without CR LF", u"ab\r\ncd", {u"ab", u"cd"}},
        {"one line without CR LF", u"x", {u"x"}},
        {"empty lines", u"a\r\n\r\n\r\nb\r\n", {u"a", u"", u"", u"b"}},
        {"only CR LF", u"\r\n", {u""}},
        {"empty", u"", {}},
        {"lone CR and LF", u"a\rb\nc\r\n\n\r", {u"a\rb\nc", u"\n\r"}},
        {"CR before CR LF", u"\r\r\n\r", {u"\r", u"\r"}},
        {"NUL characters", std::u16string(u"a\0b\r\n\0", 6), {std::u16string(u"a\0b", 3), std::u16string(1, u'\0')}},
        {"Latin-1", u"Gr\u00FC\u00DFe\r\n\u00FF", {u"Gr\u00FC\u00DFe", u"\u00FF"}},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string ansi;
        for (char16_t ch : c.text) ansi.push_back(static_cast<char>(ch));
        root_.write("a" + std::to_string(i) + ".txt", ansi);
        root_.write("u" + std::to_string(i) + ".txt", Utf16Bytes(c.text));
        EXPECT_EQ(ReadAll(*Make(Kind::Ansi, "a" + std::to_string(i) + ".txt")), c.lines) << "8-bit";
        EXPECT_EQ(ReadAll(*Make(Kind::Unicode, "u" + std::to_string(i) + ".txt")), c.lines) << "UTF-16";
        ++i;
    }
    // After the end the readers stay at the end.
    auto f = Make(Kind::Ansi, "a0.txt");
    ReadAll(*f);
    char16_t b[8];
    EXPECT_EQ(f->ReadTextLine(b, 8), -1);
}

TEST_F(TextFileTest, TheUtf16ReaderTakesWholeCharactersOnly) {
    using Lines = std::vector<std::u16string>;
    const struct {
        const char* what;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"odd length", Utf16Bytes(u"ab\r\ncd") + "x", {u"ab", u"cd"}},
        {"half a character after CR LF", Utf16Bytes(u"ab\r\n") + "\x0D", {u"ab"}},
        {"the mark and one byte", "\xFF\xFE\x41", {}},
        {"the mark alone", "\xFF\xFE", {}},
        {"no mark", Utf16Bytes(u"\u03A9\r\nz", false), {u"\u03A9", u"z"}},
        {"surrogates pass", Utf16Bytes(u"\U0001F600\r\n"), {u"\U0001F600"}},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "w" + std::to_string(i++) + ".txt";
        root_.write(name, c.bytes);
        EXPECT_EQ(ReadAll(*Make(Kind::Unicode, name)), c.lines);
    }
}

TEST_F(TextFileTest, ALineLongerThanTheBufferIsReportedByItsLengthAndKept) {
    const std::string line(5000, 'q');
    root_.write("long8.txt", line + "\r\nnext");
    root_.write("long16.txt", Utf16Bytes(Wide(line) + u"\r\nnext"));
    for (Kind kind : {Kind::Ansi, Kind::Unicode}) {
        auto f = Make(kind, kind == Kind::Ansi ? "long8.txt" : "long16.txt");
        std::vector<char16_t> small(16, u'#');
        EXPECT_EQ(f->ReadTextLine(small.data(), 16), 5000);
        EXPECT_EQ(std::u16string(small.begin(), small.end()), std::u16string(16, u'#')) << "nothing copied";
        // Exactly as long as the buffer leaves no room for the terminating zero: still too long.
        std::vector<char16_t> exact(5000);
        EXPECT_EQ(f->ReadTextLine(exact.data(), 5000), 5000);
        EXPECT_EQ(ReadAll(*f, 5001), (std::vector<std::u16string>{Wide(line), u"next"}));
    }
}

TEST_F(TextFileTest, EachObjectKeepsItsOwnPlace) {
    root_.write("one.txt", "1a\r\n1b\r\n1c\r\n");
    root_.write("two.txt", "2a\r\n2b\r\n2c\r\n");
    root_.write("une.txt", Utf16Bytes(u"1a\r\n1b\r\n1c\r\n"));
    root_.write("deux.txt", Utf16Bytes(u"2a\r\n2b\r\n2c\r\n"));
    for (Kind kind : {Kind::Ansi, Kind::Unicode, Kind::Buffered}) {
        const bool wide = kind == Kind::Unicode;
        auto a = Make(kind, wide ? "une.txt" : "one.txt");
        auto b = Make(kind, wide ? "deux.txt" : "two.txt");
        std::u16string got;
        char16_t line[8];
        for (int i = 0; i < 3; ++i) {
            for (TextFile* f : {a.get(), b.get()}) {
                ASSERT_EQ(f->ReadTextLine(line, 8), 2);
                got += line;
                got += u' ';
            }
        }
        EXPECT_EQ(got, u"1a 2a 1b 2b 1c 2c ");
    }
}

TEST_F(TextFileTest, RewindAndReleaseStartAgainAtTheFirstLine) {
    root_.write("r8.txt", "first\r\nsecond\r\n");
    root_.write("r16.txt", Utf16Bytes(u"first\r\nsecond\r\n"));
    for (Kind kind : {Kind::Ansi, Kind::Unicode, Kind::Buffered}) {
        auto f = Make(kind, kind == Kind::Unicode ? "r16.txt" : "r8.txt");
        char16_t line[16];
        ASSERT_EQ(f->ReadTextLine(line, 16), 5);
        ASSERT_EQ(f->ReadTextLine(line, 16), 6);
        EXPECT_TRUE(f->WasRead());
        EXPECT_EQ(f->Rewind(line, 16), 5);
        EXPECT_EQ(std::u16string(line), u"first");
        ASSERT_EQ(f->ReadTextLine(line, 16), 6);
        f->Release();
        EXPECT_EQ(ReadAll(*f), (std::vector<std::u16string>{u"first", u"second"}));
    }
}

// ================================================================ writers

TEST_F(TextFileTest, TheUtf16WriterPutsTheMarkBeforeTheFirstLineOnly) {
    auto f = Make(Kind::Unicode, "new.txt", ui::CREATE_ALWAYS);
    EXPECT_EQ(f->WriteTextLine(u"ab", 2), 5);   // the mark, two characters, CR LF
    EXPECT_EQ(f->WriteTextLine(u"\u03A9", 1), 3);
    EXPECT_EQ(root_.read("new.txt"), std::string("\xFF\xFE" "a\0b\0\r\0\n\0" "\xA9\x03\r\0\n\0", 16));

    // Appending to an existing UTF-16 file puts no mark in the middle.
    f = Make(Kind::Unicode, "new.txt");
    ASSERT_EQ(f->FileSeek(0, nullptr, ui::FILE_END), 1);
    EXPECT_EQ(f->WriteTextLine(u"c", 1), 3);
    f = Make(Kind::Unicode, "new.txt");
    EXPECT_EQ(ReadAll(*f), (std::vector<std::u16string>{u"ab", u"\u03A9", u"c"}));

    // The raw write puts the mark first too.
    auto raw = Make(Kind::Unicode, "raw.txt", ui::CREATE_ALWAYS);
    EXPECT_EQ(static_cast<ui::UnicodeTextFile&>(*raw).UnicodeTextFileWrite("x\0", 2), 2);
    EXPECT_EQ(root_.read("raw.txt"), std::string("\xFF\xFEx\0", 4));
}

// CR LF follows every text that does not end with CR LF itself; the shortest texts are looked
// at within their length only.
TEST_F(TextFileTest, WrittenLinesGetCrLfUnlessTheyEndWithIt) {
    const struct {
        std::u16string text;
        std::string ansi;   // the bytes the 8-bit writer gives
    } cases[] = {
        {u"", "\r\n"},         {u"x", "x\r\n"},        {u"\n", "\n\r\n"},     {u"\r", "\r\r\n"},
        {u"a\r\n", "a\r\n"},   {u"a\n", "a\n\r\n"},    {u"\ra", "\ra\r\n"}, {u"\n\r", "\n\r\r\n"},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(i));
        const std::string a = "wa" + std::to_string(i) + ".txt", u = "wu" + std::to_string(i) + ".txt";
        ++i;
        // The text sits at the very start of its own allocation, so a look before it would be seen.
        auto text = std::make_unique<char16_t[]>(c.text.size() + 1);
        std::copy(c.text.begin(), c.text.end(), text.get());
        const int length = static_cast<int>(c.text.size());
        EXPECT_EQ(Make(Kind::Ansi, a, ui::CREATE_ALWAYS)->WriteTextLine(text.get(), length),
                  static_cast<int>(c.ansi.size()));
        EXPECT_EQ(root_.read(a), c.ansi);
        EXPECT_EQ(Make(Kind::Unicode, u, ui::CREATE_ALWAYS)->WriteTextLine(text.get(), length),
                  static_cast<int>(c.ansi.size()) + 1);
        EXPECT_EQ(root_.read(u), Utf16Bytes(Wide(c.ansi)));
        // What was written reads back as the text (without the CR LF that ended it).
        std::u16string back = c.text;
        if (back.size() >= 2 && back.substr(back.size() - 2) == u"\r\n") back.resize(back.size() - 2);
        EXPECT_EQ(ReadAll(*Make(Kind::Ansi, a)), std::vector<std::u16string>{back});
        EXPECT_EQ(ReadAll(*Make(Kind::Unicode, u)), std::vector<std::u16string>{back});
    }
}

TEST_F(TextFileTest, The8BitWriterTurnsWideCharactersIntoQuestionMarks) {
    // U+010D and U+010A would be CR and LF if cut to their low byte.
    auto f = Make(Kind::Ansi, "latin.txt", ui::CREATE_ALWAYS);
    EXPECT_EQ(f->WriteTextLine(u"\u00E9\u010D\u010A\u03A9", 4), 6);
    EXPECT_EQ(root_.read("latin.txt"), "\xE9???\r\n");
}

TEST_F(TextFileTest, ReadsAndWritesOfAFileThatDidNotOpenFail) {
    root_.write("ro.txt", "line\r\n");
    for (Kind kind : {Kind::Ansi, Kind::Unicode, Kind::Buffered}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto f = Construct(kind, "none.txt", ui::GENERIC_READ, ui::OPEN_EXISTING);
        EXPECT_EQ(f->FileOpen(), 1);
        char16_t line[8];
        EXPECT_EQ(f->ReadTextLine(line, 8), -1);
        EXPECT_EQ(f->Rewind(line, 8), -1);
        EXPECT_EQ(f->WriteTextLine(u"x", 1), -1);
        // Open for reading only: a write fails without touching the file.
        f = Construct(kind, "ro.txt", ui::GENERIC_READ, ui::OPEN_EXISTING);
        ASSERT_EQ(f->FileOpen(), 0);
        Reports([&] { EXPECT_EQ(f->WriteTextLine(u"x", 1), -1); });
        EXPECT_EQ(root_.read("ro.txt"), "line\r\n");
    }
}

// ================================================================ buffered reader

TEST_F(TextFileTest, TheBufferedReaderEndsLinesAtCrAndSkipsEmptyOnes) {
    using Lines = std::vector<std::u16string>;
    const struct {
        const char* what;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"CR LF pairs and an empty line", "a\r\n\r\nb\r\n", {u"a", u"b"}},
        {"line ends at the start", "\r\n\n\rab\r", {u"ab"}},
        {"lone CR", "one\rtwo", {u"one", u"two"}},
        {"lone LF inside a line", "a\nb\r\nc", {u"a\nb", u"c"}},
        {"NUL characters", std::string("a\0b\r\0", 5), {std::u16string(u"a\0b", 3), std::u16string(1, u'\0')}},
        {"Latin-1", "\xE9t\xE9\r\n", {u"\u00E9t\u00E9"}},
        {"empty", "", {}},
        {"only line ends", "\r\n\r\n\n", {}},
        {"no line end", "last", {u"last"}},
        {"a mark later on is text", "x\r\n\xFF\xFE", {u"x", u"\u00FF\u00FE"}},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string name = "b" + std::to_string(i++) + ".txt";
        root_.write(name, c.bytes);
        // Buffers down to the smallest make the lines and their ends span refills.
        for (uint32_t size : {0u, 2u, 3u, 5u, 4096u}) {
            SCOPED_TRACE(std::string(c.what) + ", buffer " + std::to_string(size));
            EXPECT_EQ(ReadAll(*Make(Kind::Buffered, name, ui::OPEN_EXISTING, size)), c.lines);
        }
    }
}

TEST_F(TextFileTest, TheBufferedReaderHandsOutLongLinesInPiecesWithinTheCallersBuffer) {
    std::string endless;
    for (int i = 0; i < 20000; ++i) endless.push_back(static_cast<char>('a' + i % 26));
    root_.write("pieces.txt", "abcdefgh\r\nxy\r\n" + endless);
    for (uint32_t size : {2u, 3u, 7u, 4096u}) {
        SCOPED_TRACE(size);
        auto f = Make(Kind::Buffered, "pieces.txt", ui::OPEN_EXISTING, size);
        const std::vector<std::u16string> lines = ReadAll(*f, 4);
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(std::vector<std::u16string>(lines.begin(), lines.begin() + 4),
                  (std::vector<std::u16string>{u"abc", u"def", u"gh", u"xy"}));
        std::u16string rest;
        for (size_t i = 4; i < lines.size(); ++i) rest += lines[i];
        EXPECT_EQ(rest, Wide(endless)) << "nothing lost between pieces";
    }
    // A piece that ends just before an LF within the line: the LF is text of the next piece,
    // while a CR there ends the line.
    root_.write("lf.txt", "abc\nde\r\nabc\r\nf");
    for (uint32_t size : {2u, 4096u})
        EXPECT_EQ(ReadAll(*Make(Kind::Buffered, "lf.txt", ui::OPEN_EXISTING, size), 4),
                  (std::vector<std::u16string>{u"abc", u"\nde", u"abc", u"f"}));

    // A buffer that cannot hold one character is refused.
    auto f = Make(Kind::Buffered, "pieces.txt");
    char16_t one[1] = {u'#'};
    EXPECT_NE(Reports([&] { EXPECT_EQ(f->ReadTextLine(one, 1), -1); }).find("length > 1"), std::string::npos);
    EXPECT_EQ(one[0], u'#');
}

TEST_F(TextFileTest, TheBufferedReaderReportsAUtf16FileAndReadsNoFurther) {
    root_.write("wide.txt", Utf16Bytes(u"ab\r\ncd\r\n"));
    auto f = Make(Kind::Buffered, "wide.txt");
    auto& buffered = static_cast<ui::BufferedTextFile&>(*f);
    EXPECT_EQ(f->IsUnicode(), 0);
    char16_t line[16] = {u'#'};
    EXPECT_EQ(f->ReadTextLine(line, 16), 0);
    EXPECT_EQ(line[0], 0);
    EXPECT_TRUE(buffered.BomSeen());
    EXPECT_EQ(f->IsUnicode(), 1);
    EXPECT_EQ(f->ReadTextLine(line, 16), -1);
    EXPECT_EQ(f->Rewind(line, 16), 0);
    EXPECT_EQ(f->ReadTextLine(line, 16), -1);

    // It writes UTF-16 lines, as the UTF-16 writer does.
    auto out = Make(Kind::Buffered, "bw.txt", ui::CREATE_ALWAYS);
    EXPECT_EQ(out->WriteTextLine(u"ok", 2), 5);
    EXPECT_EQ(root_.read("bw.txt"), Utf16Bytes(u"ok\r\n"));
}

}  // namespace
