// The music player: a thread of its own plays the playlist item by item through the platform's
// media player (repeat, shuffle, next and previous, the time every second), pauses or stops for
// speech, and owns the audio path as requester 8 while it plays. Single sound files (recorded
// speech in formats the wave path does not take) are played to their end on the caller's thread
// through the same media player, one user at a time.
#include "mp3player.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "mp3list.h"
#include "mp3screen.h"

#include "frame/Settings.h"
#include "device/board.h"
#include "frame/crt.h"
#include "device/power.h"
#include "device/tones.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/media.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace speech {

// Plays the shared playlist on a thread of its own and single sound files on the caller's thread,
// both through one media player object. Control calls from other threads set atomic flags and then
// stop, pause or run that object; the player thread notices them when its short wait returns. The
// entry points that take a file, playlist or folder fill the list first and then start the player,
// which picks items by the list's play cursor. One lock gives the media player to one user for a
// whole play, a second guards the short calls on it. Speech uses the same pause and stop calls,
// with a mark that lets its end undo the pause.
constinit PlayerFlags playerFlags;

namespace {

constexpr int kMp3Requester = 8;
constexpr plat::Millis kStopWaitLimit = 5000;      // the longest Mp3Stop(1) waits for the player
constexpr plat::Millis kUseWaitLimit = 5000;       // the longest a sound file waits for the player
constexpr plat::Millis kUnknownLengthLimit = 600000;
// Bounds the recursion of AddFolder: folders at depth 0 to 32 are read, deeper ones are left out
// without a message.
constexpr int kFolderDepthMax = 32;
// Indexed by Mp3Source 0 and 1 and by last_root, so the order has to match the setting's values.
const char* const kStorageRoots[2] = {"\\USB Storage", "\\SD Card"};
// The name given to lists built in memory. They are marked temporary, and Save does not write a
// temporary list.
const char* const kDrivePlaylist = "\\tmp\\Drive.m3u";

// Volume by Mp3Volume 0 to 9, in hundredths of a decibel.
constexpr int32_t kMp3VolumeTable[10] = {-10000, -8000, -6000, -4500, -3000, -2000, -1500, -1000, -500, 0};
// Bass and treble codes of the tone-control chips by setting 0 to 9.
constexpr uint8_t kMp3ToneCode[10] = {0, 2, 4, 6, 7, 8, 9, 10, 11, 12};

struct Mp3PlayerState {
    // Whoever plays through the media player holds it: the player thread for the whole list,
    // a sound file for its play. The next user waits for it (bounded).
    plat::RecursiveLock use;
    // Guards the media player object for the short calls other threads make on it.
    plat::RecursiveLock ctl;
    plat::MediaPlayer media;
    // playing covers a run of the player thread and is set by StartPlayer before the thread
    // exists; busy covers a single sound file. stop, next and prev are requests to the player
    // thread. paused is 1 at first and again after a run. ducked marks a pause made for speech.
    std::atomic<int> busy{0}, playing{0}, stop{0}, next{0}, prev{0}, paused{1}, ducked{0}, prompt{0};
    // The player compares shuffle with the value it last applied, so a change takes effect at the
    // next item.
    std::atomic<int> repeat{0}, shuffle{0};
    std::atomic<int> sound_stop{0};
    // The index into kStorageRoots that Mp3BuildFromDrive last chose when called without a folder,
    // or -1. Mp3SelectStorage tries it first for Mp3Source 3.
    std::atomic<int> last_root{-1};
    // Stays after the thread function returns, until a waited stop or the next start joins it.
    std::unique_ptr<plat::Thread> thread;
};

Mp3PlayerState& M() {
    static auto* s = new Mp3PlayerState;   // lives for the whole run
    return *s;
}

// Keeps a setting inside the ten-entry tables: -3 gives 0, 12 gives 9.
int Clamp9(int v) { return v < 0 ? 0 : v > 9 ? 9 : v; }

// Takes 100 ns units. A position of 649,600,000 (64.96 s) becomes 65 s with the added 50 ms, so
// with a length of 200 s the text is "1:05 - 3:20". An unknown length shows as 0:00, and minutes
// run on past an hour: 3,700 s is 61:40.
std::string TimeText(int64_t pos100ns, int64_t dur100ns) {
    // The position is read on the second; 50 ms more keeps a reading a hair early (the device's
    // byte count) from showing the second before.
    const int64_t p = (pos100ns + 500'000) / 10'000'000, d = dur100ns > 0 ? dur100ns / 10'000'000 : 0;
    char buf[48];
    snprintf(buf, sizeof buf, "%d:%02d - %d:%02d", static_cast<int>(p / 60), static_cast<int>(p % 60),
             static_cast<int>(d / 60), static_cast<int>(d % 60));
    return buf;
}

// A plain file of that name does not count. The invalid value is ruled out first, so that its bits
// are not read as attributes.
bool FolderExists(const std::string& path) {
    const uint32_t a = plat::get_attributes(path);
    return a != plat::kInvalidAttributes && (a & plat::kAttrDirectory);
}

bool Playable(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    // The cast to unsigned char matters for names with bytes above 127: tolower is undefined for
    // other negative values than EOF.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".mp3" || ext == ".wav" || ext == ".wma";
}

// Walks the tree depth first, so the files of a subfolder enter the list at the point where the
// subfolder is found. Mp3TitleOf opens each playable file for its tags, which makes a large
// storage slow to list.
void AddFolder(const std::string& folder, int depth) {
    if (depth > kFolderDepthMax) return;
    for (const plat::FindEntry& e : plat::find_files(folder + "\\*.*")) {
        if (!e.exact_name) continue;
        const std::string path = folder + "\\" + e.name;
        if (e.is_directory()) AddFolder(path, depth + 1);
        else if (Playable(e.name) && path.size() < MP3_PATH_LEN) g_Mp3Playlist.AddAtEnd(path, Mp3TitleOf(path));
    }
}

// Plays one file of the list to its end, or until a stop, next or previous request.
void PlayOneFile(Mp3PlayerState& s, const std::string& path, const std::string& title) {
    int32_t r;
    int64_t duration;
    {
        // Open, volume and the first run or pause happen under one hold of the lock, so a pause or
        // stop from another thread falls before or after the group, not between open and run.
        std::lock_guard<plat::RecursiveLock> lk(s.ctl);
        r = s.media.open(path);
        if (r == plat::MEDIA_OK) {
            s.media.set_volume(Mp3VolumeLevel(frame::Globals.Mp3Volume));
            s.media.seek_start();
            // A pause made between two items carries over: the new file opens paused.
            if (s.paused) s.media.pause();
            else s.media.run();
        }
        duration = s.media.duration();
    }
    // A file that cannot be opened gets the buzz, and the caller goes on as after a file that
    // played to its end.
    if (r != plat::MEDIA_OK) {
        plat::trace("mp3", "cannot play \"%s\": 0x%08X", plat::trace_quoted(path, {.latin1 = true}).c_str(), static_cast<uint32_t>(r));
        device::Rasp();
        return;
    }
    plat::trace("mp3", "play \"%s\" \"%s\"", plat::trace_quoted(path, {.latin1 = true}).c_str(), plat::trace_quoted(title, {.latin1 = true}).c_str());
    plat::Millis next_time = plat::now_ms() + 1000;
    for (;;) {
        if (plat::now_ms() >= next_time) {
            // Steps from the last due time, not from the time of the reading, so that the waits in
            // the loop do not add up to a drift.
            next_time += 1000;
            int64_t pos;
            {
                std::lock_guard<plat::RecursiveLock> lk(s.ctl);
                pos = s.media.position();
            }
            const std::string t = TimeText(pos, duration);
            // The trace is silent during a pause, while the screen is still refreshed.
            if (!s.paused) plat::trace("mp3", "time \"%s\"", plat::trace_quoted(t, {.latin1 = true}).c_str());
            Mp3ShowTime(t);
        }
        r = s.media.wait_end(10);
        if (r == plat::MEDIA_OK) break;
        // The wrong state ends the item only when a request explains it. This is why the control
        // functions set their flag before they stop the media player.
        if (r == plat::MEDIA_E_WRONG_STATE && (s.stop || s.next || s.prev)) break;
    }
    std::lock_guard<plat::RecursiveLock> lk(s.ctl);
    s.media.stop();
    s.media.close();
}

// The body of the player thread. It holds the use lock for the whole run, so a sound file waits
// until the cleanup is done. Every way out of the loop leads through that cleanup, which sets the
// flags back.
int PlayerThread() {
    Mp3PlayerState& s = M();
    std::lock_guard<plat::RecursiveLock> use(s.use);
    s.playing = 1;
    s.paused = 0;
    s.stop = 0;
    playerFlags.bSoundPlaying = 1;
    device::AutoPowerDownHold = 1;
    Mp3ToneApply();
    playerFlags.bMp3Earphone = frame::Globals.Mp3Earphone ? 1 : 0;
    device::AudioPathOn(playerFlags.bMp3Earphone ? 2 : 3, kMp3Requester);
    // Matches neither 0 nor 1, so the first pass applies the shuffle setting even when it is off.
    int applied_shuffle = -1;
    if (g_Mp3Playlist.PlayIndex() < 0) g_Mp3Playlist.RestartPlay();
    bool ended = false;
    // Asked again before each item, because other threads can change the list while it plays.
    while (!s.stop && g_Mp3Playlist.Count() > 0) {
        // Shuffle draws an order and puts the play cursor on its first item. Unshuffle leaves the
        // cursor alone, so play goes on down the list from there.
        if (s.shuffle != applied_shuffle) {
            applied_shuffle = s.shuffle;
            if (applied_shuffle) g_Mp3Playlist.Shuffle();
            else g_Mp3Playlist.Unshuffle();
        }
        Mp3Item item;
        // The cursor names no item after the list was emptied and refilled; play then starts over.
        // If that fails too, the list is empty and the run ends.
        if (!g_Mp3Playlist.PlayItem(&item)) {
            g_Mp3Playlist.RestartPlay();
            if (!g_Mp3Playlist.PlayItem(&item)) break;
        }
        const std::string path = g_Mp3Playlist.ItemFile(item);
        Mp3ShowTitle(item.title);
        Mp3ShowTime("0:00 - 0:00");
        // The call that set next or prev had already moved the cursor, so the fetch above answered
        // it and the flag can go.
        s.next = s.prev = 0;
        // Repeat mode 1 opens the same file again without moving the cursor. The mode is read at
        // the end of each play, so switching it off lets the present play finish.
        do {
            if (path.empty()) {
                // The folder and the item's path do not fit one device path.
                plat::trace("mp3", "cannot play \"%s\": path too long", plat::trace_quoted(item.path, {.latin1 = true}).c_str());
                device::Rasp();
                break;
            }
            PlayOneFile(s, path, item.title);
            plat::sleep_ms(10);
        } while (s.repeat == 1 && !s.stop && !s.next && !s.prev);
        if (s.stop) break;
        // The cursor has been moved by the control call; another Next here would skip an item.
        if (s.next || s.prev) continue;
        if (!g_Mp3Playlist.Next(1)) {
            // Past the last item, mode 2 starts over, in the same shuffle order as before when
            // shuffled. The other modes end the run.
            if (s.repeat != 2) {
                ended = true;
                break;
            }
            g_Mp3Playlist.RestartPlay();
        }
    }
    if (ended) plat::trace("mp3", "end");
    Mp3ShowTitle("");
    Mp3ShowTime("0:00 - 0:00");
    // A temporary list lasts for one run. Once it is empty, the next Mp3Play with Mp3Source 3
    // reads the storage again.
    if (g_Mp3Playlist.Temporary()) {
        g_Mp3Playlist.Clear(1);
        Mp3ScreenListReset();
    }
    g_Mp3Playlist.RestartPlay();
    s.paused = 1;
    Mp3ScreenPlayKeyRedraw();
    device::AudioPathOff(3, kMp3Requester);
    // Needed here and on a pause, since Mp3ToneApply has written the music's bass and treble to
    // the tone-control chips.
    device::ApplyToneControls();
    s.playing = 0;
    s.ducked = 0;
    playerFlags.bMp3Earphone = 0;
    if (!s.busy) playerFlags.bSoundPlaying = 0;
    device::AutoPowerDownHold = 0;
    device::AudioSetRoute(4);
    device::AudioPathReroute();
    return 0;
}

// Starts the player thread on the list as it is; false (with the buzz) for an empty list.
bool StartPlayer() {
    Mp3PlayerState& s = M();
    if (g_Mp3Playlist.Count() == 0) {
        device::Rasp();
        return false;
    }
    s.paused = 0;
    s.stop = 0;
    // Mp3Play comes here only with playing at 0, so an earlier thread is at the end of its cleanup
    // and the join is short.
    if (s.thread) s.thread->join();
    s.thread = std::make_unique<plat::Thread>();   // a thread object starts once
    s.playing = 1;   // at once, so that a second press pauses instead of starting again
    const bool started = s.thread->start("mp3 player", PlayerThread);
    // Without a thread nobody else would clear playing, and later presses would toggle a pause of
    // nothing.
    if (!FRAME_CHECK(started)) s.playing = 0;
    return started;
}

// Mp3Play rebuilds the list for sources 0 and 1 and fills an empty one for 3. With 2 it plays the
// list just as the caller filled it; the former setting is put back right after.
void StartThroughPlaylist() {
    const int32_t source = frame::Globals.Mp3Source;
    frame::GlobalSettingSet(frame::Globals.Mp3Source, 2, 0);
    Mp3Play();
    frame::GlobalSettingSet(frame::Globals.Mp3Source, source, 0);
    plat::sleep_ms(100);
}

}  // namespace

// Setting 9 gives 0, 5 gives -2000 (20 dB down) and 0 gives -10000.
int32_t Mp3VolumeLevel(int volume) { return kMp3VolumeTable[Clamp9(volume)]; }

int Mp3RepeatMode() { return M().repeat; }
// A mode outside 0 to 2 turns repeat off instead of going to the nearest one: 3 gives 0.
void Mp3SetRepeatMode(int mode) { M().repeat = mode < 0 || mode > 2 ? 0 : mode; }
int Mp3ShuffleOn() { return M().shuffle; }
void Mp3SetShuffle(int on) { M().shuffle = on ? 1 : 0; }
// Stays true during a pause.
bool Mp3Playing() { return M().playing != 0; }
bool Mp3Paused() { return M().paused != 0; }
bool Mp3SoundBusy() { return M().busy != 0; }
int Mp3SpeechPrompt() { return M().prompt; }

// The bits 32 and 64 lie above the largest tone code, 12, and tell the bass byte from the treble
// byte: setting 5 has code 8, which makes 40 for bass and 72 for treble. The lock keeps the four
// writes together against its other holders.
void Mp3ToneApply() {
    std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
    const uint8_t bass = static_cast<uint8_t>(kMp3ToneCode[Clamp9(frame::Globals.Mp3Bass)] | 32);
    const uint8_t treble = static_cast<uint8_t>(kMp3ToneCode[Clamp9(frame::Globals.Mp3Treble)] | 64);
    device::CodecWriteBytes(130, bass);
    device::CodecWriteBytes(130, treble);
    device::CodecWriteBytes(132, bass);
    device::CodecWriteBytes(132, treble);
}

// Sources 0 and 1 accept only their own storage, with no fallback to the other. Source 3 prefers
// the one used last, then takes the first present in table order.
int Mp3SelectStorage() {
    Mp3PlayerState& s = M();
    switch (frame::Globals.Mp3Source) {
    case 0:
    case 1: {
        const int root = frame::Globals.Mp3Source;
        return FolderExists(kStorageRoots[root]) ? root : -1;
    }
    case 3: {
        const int last = s.last_root;
        if (last >= 0 && FolderExists(kStorageRoots[last])) return last;
        for (int root = 0; root < 2; ++root)
            if (FolderExists(kStorageRoots[root])) return root;
        return -1;
    }
    default:
        return -1;
    }
}

// Trailing backslashes are cut because AddFolder puts in its own, so "\Music\" and "\Music" give
// the same item paths.
void Mp3BuildFromDrive(const char* root) {
    std::string folder;
    if (root) {
        folder = root;
    } else {
        const int index = Mp3SelectStorage();
        // Leaves before the Clear, so the list stays as it was when no storage is found.
        if (index < 0) return;
        M().last_root = index;
        folder = kStorageRoots[index];
    }
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    g_Mp3Playlist.Clear(1);
    AddFolder(folder, 0);
    // Has to follow Clear(1), which wipes the names and the temporary mark.
    g_Mp3Playlist.SetNames("\\tmp", kDrivePlaylist, true);
    g_Mp3Playlist.RestartPlay();
    // Each added item became the current one, so the editor's cursor is brought back from the last
    // item to the first.
    g_Mp3Playlist.SetCurrent(0);
}

// Sources 0 and 1 read their storage anew at each start. If nothing playable is found, the list is
// empty and StartPlayer gives the buzz. During a run the same call toggles the pause, unless a
// stop is already under way.
void Mp3Play() {
    Mp3PlayerState& s = M();
    if (s.busy) return;
    if (!s.playing) {
        const int32_t source = frame::Globals.Mp3Source;
        if (source == 3) {
            if (g_Mp3Playlist.Count() == 0) Mp3BuildFromDrive(nullptr);
        } else if (source == 0 || source == 1) {
            Mp3BuildFromDrive(kStorageRoots[source]);
        }
        StartPlayer();
    } else if (!s.stop) {
        Mp3PauseToggle();
    }
}

// The steps mirror each other: tones and audio path are set up before the media player runs, and
// it is paused before the path is given up.
void Mp3PauseToggle() {
    Mp3PlayerState& s = M();
    if (s.paused) {
        s.paused = 0;
        Mp3ToneApply();
        device::AudioPathOn(frame::Globals.Mp3Earphone ? 2 : 3, kMp3Requester);
        {
            std::lock_guard<plat::RecursiveLock> lk(s.ctl);
            s.media.run();
        }
        plat::trace("mp3", "resume");
    } else {
        // Set before the media call, so that an item the player thread opens from now on starts
        // paused.
        s.paused = 1;
        {
            std::lock_guard<plat::RecursiveLock> lk(s.ctl);
            s.media.pause();
        }
        device::AudioPathOff(3, kMp3Requester);
        device::ApplyToneControls();
        plat::trace("mp3", "pause");
    }
    Mp3ScreenPlayKeyRedraw();
}

void Mp3Stop(int wait) {
    Mp3PlayerState& s = M();
    if (!s.playing && !s.busy) return;
    plat::trace("mp3", "stop");
    // Both flags are set, as either kind of play may be under way, and before the media player is
    // stopped, because PlayOneFile leaves its loop only if it finds a request.
    s.stop = 1;
    s.sound_stop = 1;
    {
        std::lock_guard<plat::RecursiveLock> lk(s.ctl);
        s.media.stop();
    }
    if (!wait) return;
    const plat::Millis limit = plat::now_ms() + kStopWaitLimit;
    while ((s.playing || s.busy) && plat::now_ms() < limit) plat::sleep_ms(100);
    // A thread must not join itself, and a player that outlasted the limit is not joined, since
    // the join could wait without end.
    if (s.thread && !s.playing && s.thread->id() != std::this_thread::get_id()) s.thread->join();
}

// The cursor moves here, on the caller's thread; stopping the media player then makes the player
// thread fetch the new item. On the last item nothing happens and it plays on, even in repeat mode
// 2.
void Mp3NextTrack() {
    Mp3PlayerState& s = M();
    if (s.busy || !g_Mp3Playlist.Next(1)) return;
    s.next = 1;
    Mp3Item item;
    if (g_Mp3Playlist.PlayItem(&item)) Mp3ShowTitle(item.title);
    Mp3ShowTime("0:00 - 0:00");
    std::lock_guard<plat::RecursiveLock> lk(s.ctl);
    s.media.stop();
}

// On the first item, in shuffle order when shuffled, Prev fails and the item plays on undisturbed.
void Mp3PrevTrack() {
    Mp3PlayerState& s = M();
    if (s.busy || !g_Mp3Playlist.Prev(1)) return;
    s.prev = 1;
    Mp3Item item;
    if (g_Mp3Playlist.PlayItem(&item)) Mp3ShowTitle(item.title);
    Mp3ShowTime("0:00 - 0:00");
    std::lock_guard<plat::RecursiveLock> lk(s.ctl);
    s.media.stop();
}

// Refused during a sound file, which plays at the volume its caller gave. PlayOneFile reads the
// setting again for each item, so the change is not lost.
void Mp3SetVolume() {
    Mp3PlayerState& s = M();
    if (s.busy) return;
    const int32_t v = Mp3VolumeLevel(frame::Globals.Mp3Volume);
    plat::trace("mp3", "volume %d", v);
    std::lock_guard<plat::RecursiveLock> lk(s.ctl);
    s.media.set_volume(v);
}

void Mp3SpeechPause(int end, int prompt) {
    Mp3PlayerState& s = M();
    // Remembered before the early returns, so that Mp3SpeechPrompt answers without music too. At
    // the end of speech the argument is ignored and this value is used.
    if (end == 0) s.prompt = prompt;
    if (!s.playing || s.busy) return;
    const int option = frame::Globals.Mp3SpchOption;
    // Option 1 stops the music for good when speech starts, so there is nothing to resume at its
    // end.
    if (option == 1) {
        if (end == 0) Mp3Stop(1);
        return;
    }
    bool pause = true;
    if (option != 0) {
        const bool earphone_prompt = s.prompt && frame::status.AudPrompts && frame::status.UseEarphone;
        pause = frame::Globals.Mp3Earphone ? !earphone_prompt : earphone_prompt;
    }
    if (!pause) return;
    if (end == 0) {
        // Music that was already paused is left alone, and with ducked at 0 the end of the speech
        // does not start it.
        if (!s.paused && !s.ducked) {
            Mp3PauseToggle();
            plat::sleep_ms(200);
            s.ducked = 1;
        }
    } else if (s.paused && s.ducked) {
        plat::sleep_ms(200);
        Mp3PauseToggle();
        s.ducked = 0;
        s.prompt = 0;
    }
}

void Mp3PlayFileFn(const char* param) {
    const std::string path = param ? param : "";
    if (path.empty() || path.size() >= MP3_PATH_LEN || !plat::file_exists(path)) {
        device::Rasp();
        return;
    }
    // Has to come before Clear(1), which would empty the list under a running player.
    if (M().playing || M().busy) return;
    g_Mp3Playlist.Clear(1);
    g_Mp3Playlist.SetNames("\\tmp", kDrivePlaylist, true);
    g_Mp3Playlist.AddAtEnd(path, Mp3TitleOf(path));
    g_Mp3Playlist.RestartPlay();
    StartThroughPlaylist();
}

void Mp3PlayM3uFn(const char* param) {
    const std::string path = param ? param : "";
    // Checked ahead of Load, which replaces the list. When Load cannot open the file, the old list
    // stays.
    if (M().playing || M().busy) return;
    if (path.empty() || !g_Mp3Playlist.Load(path)) {
        device::Rasp();
        return;
    }
    g_Mp3Playlist.RestartPlay();
    StartThroughPlaylist();
}

// A folder with nothing playable passes the checks here; the buzz then comes from StartPlayer.
void Mp3PlayFolderFn(const char* param) {
    const std::string path = param ? param : "";
    if (path.empty() || path.size() >= MP3_PATH_LEN || !FolderExists(path)) {
        device::Rasp();
        return;
    }
    if (M().playing || M().busy) return;
    Mp3BuildFromDrive(path.c_str());
    StartThroughPlaylist();
}

void PlaySoundFile(const std::string& path, int volume) {
    Mp3PlayerState& s = M();
    // One user of the media player at a time: wait (bounded) for the one before.
    const plat::Millis give_up = plat::now_ms() + kUseWaitLimit;
    while (!s.use.try_lock()) {
        if (plat::now_ms() >= give_up) {
            plat::trace("mp3", "cannot play \"%s\": the player is in use", plat::trace_quoted(path, {.latin1 = true}).c_str());
            return;
        }
        plat::sleep_ms(10);
    }
    // Takes over the hold that try_lock gained, so that it is released on return.
    std::lock_guard<plat::RecursiveLock> use(s.use, std::adopt_lock);
    // From here on Mp3Play, the next and previous calls, the volume and the speech pause are
    // refused.
    s.busy = 1;
    s.sound_stop = 0;
    playerFlags.bSoundPlaying = 1;
    int32_t r;
    int64_t duration;
    {
        std::lock_guard<plat::RecursiveLock> lk(s.ctl);
        r = s.media.open(path);
        if (r == plat::MEDIA_OK) {
            s.media.set_volume(volume);
            s.media.run();
        }
        duration = s.media.duration();
    }
    if (r != plat::MEDIA_OK) {
        plat::trace("mp3", "cannot play \"%s\": 0x%08X", plat::trace_quoted(path, {.latin1 = true}).c_str(), static_cast<uint32_t>(r));
        device::Rasp();
    } else {
        plat::trace("mp3", "play \"%s\" \"\"", plat::trace_quoted(path, {.latin1 = true}).c_str());
        // Bounded: the file's length and a margin, or ten minutes when it does not say.
        const plat::Millis limit =
            plat::now_ms() + (duration > 0 ? duration / 10'000 + 2000 : kUnknownLengthLimit);
        // The length is in 100 ns units: 30,000,000 (3 s) gives 3,000 ms, and 5,000 ms with the
        // margin. Other results of the wait go round again, so the end of the file, a stop or the
        // limit ends the loop.
        while (!s.sound_stop && plat::now_ms() < limit && s.media.wait_end(10) != plat::MEDIA_OK) {
        }
        std::lock_guard<plat::RecursiveLock> lk(s.ctl);
        s.media.stop();
        s.media.close();
    }
    s.busy = 0;
    // The flag is shared with the music player and stays set if that has been started meanwhile.
    if (!s.playing) playerFlags.bSoundPlaying = 0;
}

// Uses a media player of its own, so it neither waits for a play under way nor disturbs it.
int64_t Mp3ProbeDuration(const std::string& path) {
    plat::MediaPlayer p;
    return p.open(path) == plat::MEDIA_OK ? p.duration() : -1;
}

}  // namespace speech
