// The music player's playlist: items with paths and titles, the current item of the editor, the
// play cursor with its shuffle order, and the ".m3u" files it is read from and written to.
#include <algorithm>
#include <mutex>
#include <string_view>

#include "mp3list.h"

#include "frame/crt.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/trace.h"
#include "ui/menu.h"

namespace speech {

// Keeps the items with two separate cursors, one for the editor and one for the player, and turns
// them into playlist files and back. Insertions go through one private method, which checks the
// path and shifts the play cursor and the shuffle order so that they still name the same items.
// Shuffling leaves the items in place and lets the play cursor follow a list of indexes. The
// methods call each other with the lock held, so it has to be recursive. An index got from one
// call may be out of date by the next, which is why the methods check ranges themselves.
Mp3Playlist g_Mp3Playlist;

namespace {

using PlaylistGuard = std::lock_guard<plat::RecursiveLock>;

constexpr size_t kPathMax = MP3_PATH_LEN - 1;
constexpr size_t kTitleMax = MP3_TITLE_LEN - 1;
constexpr size_t kLineKeep = 1024;   // the most of one line kept; the rest is read past
// The length is given because the NUL in the literal would otherwise end the view after two
// characters.
constexpr std::string_view kLineBreakBytes{"\r\n\0", 3};

// One line of a playlist file without its CR and LF bytes; false at the end of the file.
// *too_long is set for a line of more than kLineKeep bytes, *nul for one holding a NUL byte.
bool ReadM3uLine(BufferedFile& r, std::string* line, bool* too_long, bool* nul) {
    line->clear();
    *too_long = *nul = false;
    uint8_t b;
    // Tells a last line without a line feed from the end of the file: such a line is still
    // returned, and the call after it gives false.
    bool any = false;
    while (r.ReadByte(&b)) {
        any = true;
        if (b == '\n') return true;
        // Dropped wherever it stands, so files with CR LF and with LF alone read alike.
        if (b == '\r') continue;
        if (b == 0) *nul = true;
        // A line of exactly 1024 bytes is not too long. The excess is still read, so that the next
        // call begins on the next line.
        if (line->size() < kLineKeep) line->push_back(static_cast<char>(b));
        else *too_long = true;
    }
    return any;
}

// Accepts both kinds of slash; a path that ends in one gives an empty name.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string Mp3TitleOf(const std::string& path) {
    Mp3Tags tags;
    // A tag without a title does not count, and the file name is used instead.
    if (tags.Read(path) && tags.title[0]) return tags.title;
    std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    // Only the last extension goes: "a.b.mp3" becomes "a.b". A name whose only dot comes first,
    // such as ".mp3", stays whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.size() > kTitleMax) name.resize(kTitleMax);
    return name;
}

// The caller holds the lock. A refused path returns false with nothing changed.
bool Mp3Playlist::InsertLocked(size_t at, const std::string& path, const std::string& title) {
    // A playlist file holds one path or title a line: a path with a line break or NUL cannot be
    // written back (nor named on the card), and such bytes in a title (a tag's text may hold
    // them) become blanks, so that a saved list reads back as it was.
    if (path.empty() || path.size() > kPathMax || path.find_first_of(kLineBreakBytes) != std::string::npos)
        return false;
    std::string shown = title.substr(0, std::min(title.size(), kTitleMax));
    for (char& c : shown)
        if (kLineBreakBytes.find(c) != std::string_view::npos) c = ' ';
    at = std::min(at, items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Mp3Item{path, shown});
    // Inserting at 2 while item 2 plays moves the cursor to 3, which is the same song.
    if (play_ >= static_cast<int>(at)) ++play_;
    // Indexes at or behind the new item move up, and the item itself is played last: inserting at
    // 1 turns the order 2, 0, 1 into 3, 0, 2, 1.
    if (shuffled_) {
        for (int& i : order_)
            if (i >= static_cast<int>(at)) ++i;
        order_.push_back(static_cast<int>(at));
    }
    // The new item becomes the current one, so repeated calls of AddAfterCurrent keep the order in
    // which they were made.
    current_ = static_cast<int>(at);
    modified_ = true;
    return true;
}

// Without a current item the new one goes to the front.
bool Mp3Playlist::AddAfterCurrent(const std::string& path, const std::string& title) {
    PlaylistGuard g(lock_);
    return InsertLocked(current_ < 0 ? 0 : static_cast<size_t>(current_) + 1, path, title);
}

bool Mp3Playlist::AddAtEnd(const std::string& path, const std::string& title) {
    PlaylistGuard g(lock_);
    return InsertLocked(items_.size(), path, title);
}

void Mp3Playlist::RemoveCurrent() {
    PlaylistGuard g(lock_);
    if (!FRAME_CHECK(current_ >= 0 && current_ < static_cast<int>(items_.size()))) return;
    const int gone = current_;
    items_.erase(items_.begin() + gone);
    if (shuffled_) {
        // Removing item 2 from the order 3, 0, 2, 1 leaves 3, 0, 1, and closing the gap makes it
        // 2, 0, 1.
        order_.erase(std::remove(order_.begin(), order_.end(), gone), order_.end());
        for (int& i : order_)
            if (i > gone) --i;
        order_pos_ = std::min<int>(order_pos_, std::max<int>(0, static_cast<int>(order_.size()) - 1));
    }
    const int count = static_cast<int>(items_.size());
    // The item that followed moves into the place. After the last item it is the one before, and
    // for an emptied list min(0, -1) gives -1.
    current_ = std::min(gone, count - 1);
    if (play_ > gone) --play_;
    else if (play_ == gone) play_ = current_;
    modified_ = true;
}

// With full 0 the names stay and the emptied list counts as changed, so Save will write it. The
// shuffle flag survives either way: items added later join the order in sequence until Shuffle
// draws a new one.
void Mp3Playlist::Clear(int full) {
    PlaylistGuard g(lock_);
    items_.clear();
    order_.clear();
    order_pos_ = 0;
    current_ = play_ = -1;
    if (full) {
        file_.clear();
        folder_.clear();
        modified_ = temporary_ = false;
    } else {
        modified_ = true;
    }
}

bool Mp3Playlist::Next(int cursor) {
    PlaylistGuard g(lock_);
    const int count = static_cast<int>(items_.size());
    // Only the play cursor follows the shuffle order; the editor's cursor goes by the list.
    // order_pos_ and play_ have to move together here.
    if (cursor && shuffled_ && !order_.empty()) {
        if (order_pos_ + 1 >= static_cast<int>(order_.size())) return false;
        play_ = order_[static_cast<size_t>(++order_pos_)];
        return true;
    }
    int& at = cursor ? play_ : current_;
    // From -1 this leads to item 0, provided the list has one.
    if (at + 1 >= count) return false;
    ++at;
    return true;
}

bool Mp3Playlist::Prev(int cursor) {
    PlaylistGuard g(lock_);
    if (cursor && shuffled_ && !order_.empty()) {
        if (order_pos_ <= 0) return false;
        play_ = order_[static_cast<size_t>(--order_pos_)];
        return true;
    }
    int& at = cursor ? play_ : current_;
    // Covers the first item and the missing cursor, -1, alike.
    if (at <= 0) return false;
    --at;
    return true;
}

void Mp3Playlist::Shuffle() {
    PlaylistGuard g(lock_);
    const int count = static_cast<int>(items_.size());
    // Repeatable in the hidden test mode; seeded from the tick count otherwise.
    if (!ui::TestModeOn()) plat::random_seed(plat::tick_count());
    order_.clear();
    std::vector<bool> used(static_cast<size_t>(count), false);
    // Draws again whenever an index is already taken, until each is in the order once. The number
    // of draws grows faster than the list: 100 items need about 520 on average. An empty list
    // skips the loop, so there is no division by zero.
    for (int i = 0; i < count; ++i) {
        int k;
        do k = static_cast<int>(plat::random_next() % static_cast<uint32_t>(count));
        while (used[static_cast<size_t>(k)]);
        used[static_cast<size_t>(k)] = true;
        order_.push_back(k);
    }
    shuffled_ = true;
    order_pos_ = 0;
    play_ = order_.empty() ? -1 : order_[0];
}

// The play cursor stays on its item, and Next goes on from there in list order.
void Mp3Playlist::Unshuffle() {
    PlaylistGuard g(lock_);
    order_.clear();
    order_pos_ = 0;
    shuffled_ = false;
}

bool Mp3Playlist::MoveUp() {
    PlaylistGuard g(lock_);
    if (current_ <= 0 || current_ >= static_cast<int>(items_.size())) return false;
    std::swap(items_[static_cast<size_t>(current_)], items_[static_cast<size_t>(current_ - 1)]);
    // The cursor goes with the item, so repeated calls carry the same one along.
    --current_;
    modified_ = true;
    return true;
}

bool Mp3Playlist::MoveDown() {
    PlaylistGuard g(lock_);
    if (current_ < 0 || current_ + 1 >= static_cast<int>(items_.size())) return false;
    std::swap(items_[static_cast<size_t>(current_)], items_[static_cast<size_t>(current_ + 1)]);
    ++current_;
    modified_ = true;
    return true;
}

void Mp3Playlist::PageOf(int* first, int* index) const {
    PlaylistGuard g(lock_);
    // Item 30 is on the page that begins at 26, with index 4. Without a current item both results
    // are 0.
    const int c = std::max(current_, 0);
    *first = c / MP3_PAGE_ITEMS * MP3_PAGE_ITEMS;
    *index = c % MP3_PAGE_ITEMS;
}

void Mp3Playlist::SetNames(const std::string& folder, const std::string& file, bool temporary) {
    // An empty file name is refused and leaves the old names in place.
    if (!FRAME_CHECK(!file.empty())) return;
    PlaylistGuard g(lock_);
    folder_ = folder.substr(0, std::min(folder.size(), kPathMax));
    file_ = file.substr(0, std::min(file.size(), kPathMax));
    temporary_ = temporary;
}

bool Mp3Playlist::Load(const std::string& file) {
    plat::File f;
    // Fails before the Clear, so the list in use survives a missing file.
    if (file.size() > kPathMax || !f.open(file, plat::kFileRead, plat::Disposition::OpenExisting)) {
        plat::trace("mp3", "playlist %s: cannot open", file.c_str());
        return false;
    }
    PlaylistGuard g(lock_);
    Clear(1);
    const size_t slash = file.find_last_of('\\');
    // Has to come before the items are read: ItemFile needs the folder to find the tags of a
    // relative path.
    SetNames(slash == std::string::npos ? std::string() : file.substr(0, slash), file, false);
    BufferedFile r(&f, 0);
    uint8_t first = 0;
    // The first byte decides the format. Only a file that begins with '#' has its title lines
    // used; in others they are passed over like comments.
    const bool extended = r.ReadByte(&first) && first == '#';
    r.UnreadByte();
    std::string line, title;
    bool too_long, nul, have_title = false;
    if (extended) ReadM3uLine(r, &line, &too_long, &nul);   // "#EXTMP3"
    bool ok = true;
    while (ok && ReadM3uLine(r, &line, &too_long, &nul)) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            // Splits at the first comma only, so "#EXTINF:-1,Rain, Part 2" gives "Rain, Part 2".
            const size_t comma = line.find(',');
            if (extended && comma != std::string::npos && !nul) {
                title = line.substr(comma + 1, kTitleMax);
                have_title = true;
            }
            continue;
        }
        const bool usable = !too_long && !nul && line.size() <= kPathMax;
        if (usable) {
            const std::string t = have_title ? title : Mp3TitleOf(ItemFile(Mp3Item{line, {}}));
            ok = InsertLocked(items_.size(), line, t);
        } else {
            plat::trace("mp3", "playlist %s: a path skipped", file.c_str());
        }
        // A title belongs to the next path alone, even a skipped one; otherwise it would pass to
        // the file after that.
        have_title = false;
    }
    // Inserting left the current item at the end and the list marked as changed; both are set
    // back, as reading is no change. The play cursor of -1 makes the player begin at the start.
    current_ = items_.empty() ? -1 : 0;
    play_ = -1;
    modified_ = false;
    return true;
}

bool Mp3Playlist::Save() {
    PlaylistGuard g(lock_);
    // Having nothing to write counts as success.
    if (!modified_ || temporary_ || file_.empty()) return true;
    std::string text = "#EXTMP3\r\n";
    // Two lines for each item, with paths as stored, so relative ones stay relative. InsertLocked
    // keeps line breaks out of both, which the format depends on.
    for (const Mp3Item& it : items_) text += "#EXTINF:-1," + it.title + "\r\n" + it.path + "\r\n";
    if (!plat::write_file_atomic(file_, text)) {
        plat::trace("mp3", "playlist %s: not saved", file_.c_str());
        return false;
    }
    // Cleared only after the write succeeded, so that a later Save tries again.
    modified_ = false;
    return true;
}

bool Mp3Playlist::SaveAs(const std::string& folder, const std::string& file) {
    if (file.empty() || file.size() > kPathMax || folder.size() > kPathMax) return false;
    PlaylistGuard g(lock_);
    const std::vector<Mp3Item> items_before = items_;
    const std::string file_before = file_, folder_before = folder_;
    const bool modified_before = modified_, temporary_before = temporary_;
    // The joining needs the old folder, so it comes before folder_ changes: "a.mp3" of a list in
    // "\Old" becomes "\Old\a.mp3".
    if (!folder_.empty() && plat::host_path(folder) != plat::host_path(folder_)) {
        for (Mp3Item& it : items_) {
            const std::string joined = ItemFile(it);
            if (!joined.empty()) it.path = joined;
        }
    }
    folder_ = folder;
    file_ = file;
    // Save returns true without writing for a temporary or unchanged list, so both flags are set
    // first to force the write.
    temporary_ = false;
    modified_ = true;
    if (Save()) return true;
    items_ = items_before;
    file_ = file_before;
    folder_ = folder_before;
    modified_ = modified_before;
    temporary_ = temporary_before;
    return false;
}

int Mp3Playlist::Count() const {
    PlaylistGuard g(lock_);
    return static_cast<int>(items_.size());
}

int Mp3Playlist::Current() const {
    PlaylistGuard g(lock_);
    return current_;
}

int Mp3Playlist::PlayIndex() const {
    PlaylistGuard g(lock_);
    return play_;
}

void Mp3Playlist::SetCurrent(int index) {
    PlaylistGuard g(lock_);
    // An index outside the list is ignored and the current item stays.
    if (index >= 0 && index < static_cast<int>(items_.size())) current_ = index;
}

// Hands out a copy made under the lock, so later changes to the list do not reach it. On false the
// caller's item is untouched.
bool Mp3Playlist::Item(int index, Mp3Item* out) const {
    PlaylistGuard g(lock_);
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    *out = items_[static_cast<size_t>(index)];
    return true;
}

bool Mp3Playlist::PlayItem(Mp3Item* out) const {
    PlaylistGuard g(lock_);
    return Item(play_, out);
}

// Keeps the shuffle order, so a restarted list plays in the same sequence.
void Mp3Playlist::RestartPlay() {
    PlaylistGuard g(lock_);
    order_pos_ = 0;
    if (shuffled_ && !order_.empty()) play_ = order_[0];
    else play_ = items_.empty() ? -1 : 0;
}

std::string Mp3Playlist::ItemFile(const Mp3Item& item) const {
    PlaylistGuard g(lock_);
    // "\Music\a.mp3" is taken as it is, while "a.mp3" in the folder "\Lists" gives "\Lists\a.mp3".
    // The player reports an empty result and goes on to the next item.
    const std::string joined = !item.path.empty() && item.path[0] == '\\' ? item.path : folder_ + "\\" + item.path;
    return joined.size() > kPathMax ? std::string() : joined;
}

std::string Mp3Playlist::FileName() const {
    PlaylistGuard g(lock_);
    return file_;
}

std::string Mp3Playlist::Folder() const {
    PlaylistGuard g(lock_);
    return folder_;
}

bool Mp3Playlist::Modified() const {
    PlaylistGuard g(lock_);
    return modified_;
}

bool Mp3Playlist::Temporary() const {
    PlaylistGuard g(lock_);
    return temporary_;
}

bool Mp3Playlist::Shuffled() const {
    PlaylistGuard g(lock_);
    return shuffled_;
}

std::string Mp3Playlist::BareName() const {
    PlaylistGuard g(lock_);
    if (temporary_ || items_.empty()) return {};
    // The extension stays: "\Lists\Rain.m3u" gives "Rain.m3u".
    return FileNameOf(file_);
}

}  // namespace speech
