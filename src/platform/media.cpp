// The media player: sound files decoded to 16-bit samples (libmpg123 for MPEG audio, the checked
// WAV reader for PCM and A-law) and played on the wave output by a decoding thread per open file.
#include "media.h"

#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cctype>
#include <cstring>
#include <mutex>

#include "audio.h"
#include "files.h"
#include "sync.h"

namespace plat {

// ------------------------------------------------------------------ sources

struct MediaSource {
    virtual ~MediaSource() = default;
    uint32_t rate = 0;
    uint16_t channels = 0;
    // -1 when the length is not known.
    int64_t frames = -1;
    // Returns the frames written, fewer than asked near the end and 0 when nothing is left. A
    // frame is one sample for each channel.
    virtual size_t read(int16_t* out, size_t max_frames) = 0;
    // Moves to a frame (0: the first); false when that failed.
    virtual bool seek(int64_t frame) = 0;
};

// A-law has its even bits inverted, which the XOR undoes. Then bit 7 set means positive, bits 4 to
// 6 are the segment and the low four bits the step. The 8 puts the value in the middle of its
// step. 0xD5 becomes 0x80 and gives 8; 0xAA becomes 0xFF and gives (248 + 256) << 6 = 32,256, the
// largest value, which fits 16 bits.
int16_t alaw_decode(uint8_t code) {
    const int a = code ^ 0x55;
    const int segment = (a >> 4) & 7;
    int magnitude = ((a & 0x0F) << 4) + 8;
    if (segment > 0) magnitude = (magnitude + 0x100) << (segment - 1);
    return static_cast<int16_t>((a & 0x80) ? magnitude : -magnitude);
}

namespace {

constexpr size_t kMediaHeaderBytes = 65536;   // the most of a WAV file's start read for its header
constexpr uint16_t kMediaTagAlaw = 6;
constexpr uint16_t kMediaTagMpeg3 = 0x55;

// A byte range of a file (the whole file, or the "data" chunk of a WAV file).
struct FileWindow {
    File file;
    int64_t begin = 0;
    int64_t end = 0;
    int64_t pos = 0;   // relative to begin

    int64_t read(void* out, size_t n) {
        // Reading stops at the end of the range, so chunks after a WAV file's data are not taken
        // for sound. A position at or past the end reads 0 bytes.
        const int64_t left = end - begin - pos;
        if (left <= 0) return 0;
        const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(n)));
        // The file is positioned before each read from begin and pos alone, so it does not matter
        // where reading the header left it. With begin 44 and pos 100 the read starts at byte 144.
        if (file.seek(begin + pos, SeekFrom::Begin) < 0) return -1;
        const int64_t got = file.read(out, want);
        if (got > 0) pos += got;
        return got;
    }
    int64_t seek(int64_t offset, int whence) {
        // Offsets count from the start of the range, as its reader knows nothing of the bytes
        // before it. A target past the end is accepted and reads nothing; one before the start
        // fails and leaves pos as it was.
        int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? pos + offset : (end - begin) + offset;
        if (target < 0) return -1;
        pos = target;
        return pos;
    }
};

void init_mpg123() {
    static std::once_flag once;
    // Several players may open files on different threads; call_once lets one of them initialise
    // the library while the others wait for it.
    std::call_once(once, [] { mpg123_init(); });
}

// MPEG audio through libmpg123, reading the file through the device's file layer.
struct MpegSource : MediaSource {
    // mpg123 keeps the address of w from start() on, so the object must stay where it is;
    // open_source creates it on the heap and passes on only the pointer.
    FileWindow w;
    mpg123_handle* mh = nullptr;
    bool ended = false;

    static mpg123_ssize_t read_cb(void* handle, void* buf, size_t n) {
        const int64_t got = static_cast<FileWindow*>(handle)->read(buf, n);
        return got < 0 ? -1 : static_cast<mpg123_ssize_t>(got);
    }
    static off_t seek_cb(void* handle, off_t offset, int whence) {
        return static_cast<off_t>(static_cast<FileWindow*>(handle)->seek(offset, whence));
    }

    // Runs before w is destroyed, so the handle is gone while its file is still there. After a
    // failed start() mh may be null or only partly set up.
    ~MpegSource() override {
        if (mh) {
            mpg123_close(mh);
            mpg123_delete(mh);
        }
    }

    int32_t start() {
        init_mpg123();
        int err = MPG123_OK;
        mh = mpg123_new(nullptr, &err);
        if (!mh) return MEDIA_E_FAIL;
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
        // Every rate, mono or stereo, always as 16-bit signed samples.
        mpg123_format_none(mh);
        // Each rate the library knows is allowed again after the table was emptied, but only with
        // 16-bit samples. This must come before the stream is opened, when the output format is
        // chosen.
        const long* rates = nullptr;
        size_t nrates = 0;
        mpg123_rates(&rates, &nrates);
        for (size_t i = 0; i < nrates; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // The callbacks must be in place before mpg123_open_handle, which reads through them at
        // once. No clean-up callback is given, since w belongs to this object.
        if (mpg123_replace_reader_handle(mh, read_cb, seek_cb, nullptr) != MPG123_OK) return MEDIA_E_FAIL;
        if (mpg123_open_handle(mh, &w) != MPG123_OK) return MEDIA_E_FAIL;
        long r = 0;
        int ch = 0, enc = 0;
        if (mpg123_getformat(mh, &r, &ch, &enc) != MPG123_OK || r <= 0 || ch < 1 || ch > 2) return MEDIA_E_FAIL;
        rate = static_cast<uint32_t>(r);
        channels = static_cast<uint16_t>(ch);
        off_t len = mpg123_length(mh);
        // A length the file cannot hold (an information frame's count gone wrong) is counted
        // again from the frames themselves. The densest MPEG audio carries 1,152 samples in
        // 24 bytes: 48 a byte.
        const int64_t bytes = w.end - w.begin;
        // Compares in bytes by dividing the length, which cannot overflow, with 2,304 bytes of
        // slack. For 100,000 bytes a length up to 4,910,639 samples is believed; a larger one
        // leads to the scan, and if that does not help, to an unknown length.
        if (len > 0 && static_cast<int64_t>(len) / 48 > bytes + 2 * 1152) {
            if (mpg123_scan(mh) == MPG123_OK) len = mpg123_length(mh);
            if (len <= 0 || static_cast<int64_t>(len) / 48 > bytes + 2 * 1152) len = -1;
        }
        frames = len > 0 ? static_cast<int64_t>(len) : -1;
        return MEDIA_OK;
    }

    size_t read(int16_t* out, size_t max_frames) override {
        size_t done = 0;
        const size_t frame_bytes = size_t{2} * channels;
        while (!ended && done < max_frames) {
            size_t got = 0;
            const int r = mpg123_read(mh, reinterpret_cast<unsigned char*>(out + done * channels),
                                      (max_frames - done) * frame_bytes, &got);
            // Counted before r is looked at, because the call that reports the end or a new format
            // may also have delivered samples.
            done += got / frame_bytes;
            // This is also reported when the format turns out to be the same, and decoding then
            // goes on.
            if (r == MPG123_NEW_FORMAT) {
                long nr = 0;
                int nc = 0, enc = 0;
                mpg123_getformat(mh, &nr, &nc, &enc);
                // A stream that changes its rate or channels half-way ends there.
                if (static_cast<uint32_t>(nr) != rate || nc != channels) ended = true;
            } else if (r != MPG123_OK) {
                ended = true;   // the end, or a part that cannot be decoded
            } else if (got == 0) {
                // Success without any bytes would otherwise repeat this loop forever.
                ended = true;
            }
        }
        return done;
    }

    bool seek(int64_t frame) override {
        // Reaching the end sets ended, which would make each later read return 0, so going back
        // has to clear it.
        ended = false;
        return mpg123_seek(mh, static_cast<off_t>(frame), SEEK_SET) >= 0;
    }
};

// PCM (8 or 16 bits) and A-law WAV data.
struct WavSource : MediaSource {
    FileWindow w;
    bool alaw = false;
    uint16_t bits = 16;
    std::vector<uint8_t> raw;

    size_t read(int16_t* out, size_t max_frames) override {
        const size_t bytes_per_sample = bits == 16 ? 2 : 1;
        const size_t want = max_frames * channels * bytes_per_sample;
        raw.resize(want);
        const int64_t got = w.read(raw.data(), want);
        if (got <= 0) return 0;
        // Only whole frames are handed out; a sample or a channel missing at the end of the data
        // is left off.
        const size_t samples = static_cast<size_t>(got) / bytes_per_sample;
        const size_t frames_read = samples / channels;
        for (size_t i = 0; i < frames_read * channels; ++i) {
            // 16-bit samples are put together low byte first. 8-bit PCM is unsigned with silence
            // at 128, so 0 becomes -32,768, 128 becomes 0 and 255 becomes 32,512.
            if (bits == 16)
                out[i] = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
            else if (alaw)
                out[i] = alaw_decode(raw[i]);
            else
                out[i] = static_cast<int16_t>((raw[i] - 128) << 8);
        }
        return frames_read;
    }
    bool seek(int64_t frame) override {
        // Frames become bytes: frame 100 of 16-bit stereo is byte 400 of the data. A place past
        // the end is accepted, and the next read returns 0.
        w.pos = frame * channels * (bits == 16 ? 2 : 1);
        return true;
    }
};

// Only s is lowered, so tail has to be given in lower case.
bool media_ends_with_nocase(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

int32_t open_source(const std::string& path, std::unique_ptr<MediaSource>* out) {
    if (media_ends_with_nocase(path, ".wma")) return MEDIA_E_UNSUPPORTED;
    File file;
    if (!file.open(path, kFileRead, Disposition::OpenExisting)) return MEDIA_E_NOT_FOUND;
    const int64_t size = file.size();
    if (size <= 0) return MEDIA_E_FAIL;
    std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(size, kMediaHeaderBytes)));
    const int64_t got = file.read(head.data(), head.size());
    if (got <= 0) return MEDIA_E_FAIL;
    WavInfo info;
    const int r = wav_parse(head.data(), static_cast<size_t>(got), static_cast<uint64_t>(size), &info);
    // A file without a usable RIFF start is tried as plain MPEG audio, and so is a WAV file whose
    // format tag says it holds MPEG layer 3. Whether it really is MPEG audio shows in start().
    if (r == WAV_NOT_RIFF || r == WAV_TOO_SHORT || (r == WAV_OK && info.format_tag == kMediaTagMpeg3)) {
        auto src = std::make_unique<MpegSource>();
        src->w.file = std::move(file);
        // Inside a WAV file the decoder sees just the data chunk, otherwise the whole file.
        src->w.begin = r == WAV_OK ? static_cast<int64_t>(info.data_offset) : 0;
        src->w.end = r == WAV_OK ? src->w.begin + info.data_size : size;
        const int32_t s = src->start();
        if (s != MEDIA_OK) return s;
        *out = std::move(src);
        return MEDIA_OK;
    }
    if (r != WAV_OK) return MEDIA_E_FAIL;
    const bool pcm = info.format_tag == WAVE_FORMAT_PCM && (info.bits_per_sample == 8 || info.bits_per_sample == 16);
    const bool alaw = info.format_tag == kMediaTagAlaw && info.bits_per_sample == 8;
    if (!pcm && !alaw) return MEDIA_E_UNSUPPORTED;
    // WavSource works out its frame size from channels and bits, so block_align has to agree:
    // 16-bit stereo needs 4. The check also makes it at least 1, which the division for frames
    // below relies on.
    if (info.channels < 1 || info.channels > 2 || info.samples_per_sec < 1000 || info.samples_per_sec > 48000 ||
        info.block_align != info.channels * info.bits_per_sample / 8)
        return MEDIA_E_UNSUPPORTED;
    auto src = std::make_unique<WavSource>();
    src->w.file = std::move(file);
    src->w.begin = static_cast<int64_t>(info.data_offset);
    src->w.end = src->w.begin + info.data_size;
    src->alaw = alaw;
    src->bits = info.bits_per_sample;
    src->rate = info.samples_per_sec;
    src->channels = info.channels;
    src->frames = info.data_size / info.block_align;
    *out = std::move(src);
    return MEDIA_OK;
}

}  // namespace

// ------------------------------------------------------------------ decoder

MediaDecoder::MediaDecoder() = default;
// Defined here because deleting source_ needs the whole MediaSource, which this file defines.
MediaDecoder::~MediaDecoder() = default;

int32_t MediaDecoder::open(const std::string& device_path) {
    // The old source goes first, so a failed open leaves the decoder closed and not on the
    // previous file.
    source_.reset();
    return open_source(device_path, &source_);
}
void MediaDecoder::close() { source_.reset(); }
bool MediaDecoder::is_open() const { return source_ != nullptr; }
uint32_t MediaDecoder::rate() const { return source_ ? source_->rate : 0; }
uint16_t MediaDecoder::channels() const { return source_ ? source_->channels : 0; }
int64_t MediaDecoder::frames() const { return source_ ? source_->frames : -1; }
// Takes no lock; reads and seeks on one decoder must be kept apart by the caller, as MediaPlay
// does with its lock.
size_t MediaDecoder::read(int16_t* out, size_t max_frames) { return source_ ? source_->read(out, max_frames) : 0; }
bool MediaDecoder::seek(int64_t frame) { return source_ && frame >= 0 && source_->seek(frame); }

// Turns a volume into a factor for the samples. The division by 2000 treats the value as
// hundredths of a decibel: -600 gives about 0.5 and -2000 gives 0.1, if they lie above
// MEDIA_VOLUME_SILENT, at which the result is exactly 0.
double media_volume_gain(int32_t centibels) {
    if (centibels <= MEDIA_VOLUME_SILENT) return 0.0;
    if (centibels >= 0) return 1.0;
    return std::pow(10.0, centibels / 2000.0);
}

// ------------------------------------------------------------------ player

namespace {

constexpr size_t kPlayBlockFrames = 4608;   // four MPEG layer 3 frames: about 0.1 s at 44.1 kHz
// Four blocks hold 18,432 frames, about 0.42 s at 44.1 kHz. That is how far decoding may run ahead
// of what is heard.
constexpr int kPlayBlocks = 4;

}  // namespace

enum class MediaState { Stopped, Paused, Running };

// One open file: its decoder, the device and the decoding thread. Shared with the thread and
// the device's callback, so that it outlives both.
struct MediaPlay {
    MediaDecoder decoder;
    WaveOut* out = nullptr;
    RecursiveLock lock;   // the state and the device calls; never held across a wait
    MediaState state = MediaState::Stopped;
    std::atomic<int32_t> volume{0};
    std::atomic<bool> quit{false};
    // Nothing more will be decoded: the source ended, a seek failed or the device refused a block.
    // Blocks already queued still play.
    bool source_done = false;
    // The position is this plus what the device has counted since, so both must change together
    // under lock.
    int64_t base_frames = 0;   // frames played before the device's position was last reset
    // Blocks handed to the device and not yet given back. Atomic because the callback lowers it
    // without the lock.
    std::atomic<int> in_flight{0};
    Event wake{false, false};
    // Set by the decoding thread once everything has been played; seek_start resets it, while run
    // and stop leave it as it is.
    Event ended{true, false};
    Event state_changed{false, false};
    Thread thread;
    std::vector<int16_t> buffers[kPlayBlocks];
    WaveHeader headers[kPlayBlocks];

    // Uses only an atomic and an event and takes no lock, so it can run while another thread holds
    // lock inside a device call.
    static void callback(WaveOut*, uint32_t msg, uintptr_t instance, WaveHeader*) {
        if (msg != WOM_DONE) return;
        auto* p = reinterpret_cast<MediaPlay*>(instance);
        p->in_flight.fetch_sub(1);
        p->wake.set();
    }

    int64_t played_frames_locked() const {
        WaveTime t;
        t.type = TIME_BYTES;
        int64_t frames = base_frames;
        // The device counts bytes: 176,400 of 16-bit stereo are 44,100 frames. If it cannot tell
        // its position, base_frames alone is the answer.
        if (out && wave_out_get_position(out, &t) == MMSYSERR_NOERROR)
            frames += t.value / (size_t{2} * decoder.channels());
        return frames;
    }

    // Gives every queued block back and puts the device's position to 0.
    void reset_device_locked() {
        if (!out) return;
        // Saved before the reset, which would lose the count.
        base_frames = played_frames_locked();
        wave_out_reset(out);
    }

    // One more block for the device; false when there was nothing to do.
    bool feed() {
        std::lock_guard<RecursiveLock> lk(lock);
        // Paused does not stop the feeding: free blocks are still filled, so that sound is ready
        // when run() comes.
        if (state == MediaState::Stopped || source_done || !out) return false;
        WaveHeader* h = nullptr;
        int index = 0;
        for (int i = 0; i < kPlayBlocks; ++i)
            if (!(headers[i].flags & WHDR_INQUEUE)) {
                h = &headers[i];
                index = i;
                break;
            }
        if (!h) return false;
        // The header still refers to the buffer of its last use and has to be released before that
        // buffer is filled again.
        if (h->flags & WHDR_PREPARED) wave_out_unprepare_header(out, h);
        std::vector<int16_t>& buf = buffers[index];
        const uint16_t ch = decoder.channels();
        buf.resize(kPlayBlockFrames * ch);
        const size_t n = decoder.read(buf.data(), kPlayBlockFrames);
        if (n == 0) {
            // Returns true although nothing was queued; body() then calls once more, gets false
            // and goes on to look for the end.
            source_done = true;
            return true;
        }
        // The volume is worked into the samples here, so blocks already queued keep the earlier
        // one.
        const double gain = media_volume_gain(volume.load());
        if (gain < 1.0)
            for (size_t i = 0; i < n * ch; ++i) buf[i] = static_cast<int16_t>(std::lround(buf[i] * gain));
        *h = WaveHeader{};
        h->data = buf.data();
        h->length = static_cast<uint32_t>(n * ch * 2);
        wave_out_prepare_header(out, h);
        // Counted before the write, since the device may finish the block and call back before
        // wave_out_write returns.
        in_flight.fetch_add(1);
        if (wave_out_write(out, h) != MMSYSERR_NOERROR) {
            // No callback will come for a refused block, so the count is taken back here. Ending
            // the source lets body() report the end once the other blocks are back.
            in_flight.fetch_sub(1);
            source_done = true;
        }
        return true;
    }

    // The decoding thread: fills blocks while there is something to do, then checks for the end
    // and sleeps. It holds lock only inside feed() and during the check, so callers get their turn
    // between blocks.
    int body() {
        while (!quit) {
            if (feed()) continue;
            {
                std::lock_guard<RecursiveLock> lk(lock);
                // The end means that the last block has come back, not that the last sample was
                // decoded. It is not reported while paused; run() wakes the thread to look again.
                if (state == MediaState::Running && source_done && in_flight.load() == 0 && !ended.is_set()) {
                    ended.set();
                    state_changed.set();
                }
            }
            // There is no timeout, so whatever gives this thread work must set wake: the callback,
            // run, pause, stop, seek_start and close do.
            wake.wait(kInfinite);
        }
        return 0;
    }
};

MediaPlayer::MediaPlayer() = default;
MediaPlayer::~MediaPlayer() { close(); }

int32_t MediaPlayer::open(const std::string& device_path) {
    // The old file is closed before the new one is tried, so a failed open leaves the player
    // without a file.
    close();
    auto p = std::make_shared<MediaPlay>();
    const int32_t r = p->decoder.open(device_path);
    if (r != MEDIA_OK) return r;
    const WaveFormat f = wave_format_pcm(p->decoder.rate(), p->decoder.channels(), 16);
    if (wave_out_open(&p->out, WAVE_MAPPER, f, MediaPlay::callback, reinterpret_cast<uintptr_t>(p.get())) !=
        MMSYSERR_NOERROR)
        return MEDIA_E_FAIL;
    // The device starts paused and the state is Stopped, so neither playing nor decoding begins
    // before run().
    wave_out_pause(p->out);
    // The thread and the callback get a plain pointer that keeps nothing alive; close() therefore
    // joins the thread and closes the device before it lets play_ go.
    MediaPlay* raw = p.get();
    if (!p->thread.start("media player", [raw] { return raw->body(); })) {
        wave_out_close(p->out);
        return MEDIA_E_FAIL;
    }
    play_ = std::move(p);
    return MEDIA_OK;
}

void MediaPlayer::close() {
    if (!play_) return;
    MediaPlay& p = *play_;
    // Set before wake, so that the thread sees it when it wakes and leaves its loop.
    p.quit = true;
    p.wake.set();
    // Joined before the lock is taken: the thread may need lock to finish a feed() and would never
    // end if it were held here.
    p.thread.join();
    {
        std::lock_guard<RecursiveLock> lk(p.lock);
        p.state = MediaState::Stopped;
        // Gives the queued blocks back first, so that their headers can be unprepared and the
        // device closed before the buffers are freed.
        wave_out_reset(p.out);
        for (WaveHeader& h : p.headers)
            if (h.flags & WHDR_PREPARED) wave_out_unprepare_header(p.out, &h);
        wave_out_close(p.out);
        p.out = nullptr;
    }
    p.state_changed.set();
    play_.reset();
}

bool MediaPlayer::is_open() const { return play_ != nullptr; }

int32_t MediaPlayer::run() {
    if (!play_) return MEDIA_E_WRONG_STATE;
    MediaPlay& p = *play_;
    {
        std::lock_guard<RecursiveLock> lk(p.lock);
        // Serves both the start and the return from a pause; the device goes on with what it has
        // queued and the thread fills the free blocks.
        p.state = MediaState::Running;
        wave_out_restart(p.out);
    }
    p.wake.set();
    return MEDIA_OK;
}

int32_t MediaPlayer::pause() {
    if (!play_) return MEDIA_E_WRONG_STATE;
    MediaPlay& p = *play_;
    {
        std::lock_guard<RecursiveLock> lk(p.lock);
        // Queued blocks and the position stay, so run() continues at the same place; stop()
        // instead empties the queue.
        p.state = MediaState::Paused;
        wave_out_pause(p.out);
    }
    p.wake.set();
    p.state_changed.set();
    return MEDIA_OK;
}

int32_t MediaPlayer::stop() {
    if (!play_) return MEDIA_E_WRONG_STATE;
    MediaPlay& p = *play_;
    {
        std::lock_guard<RecursiveLock> lk(p.lock);
        if (p.state != MediaState::Stopped) {
            p.state = MediaState::Stopped;
            // Paused first, so that the position does not move on between reading it and the
            // reset.
            wave_out_pause(p.out);
            // What was decoded and not played is played again on the next run.
            const int64_t played = p.played_frames_locked();
            p.reset_device_locked();
            // Set to the position read above, the same one the decoder seeks to, so the reported
            // position and the next decoded frame agree.
            p.base_frames = played;
            // The decoder may be four blocks ahead: with 44,100 frames played it can stand at
            // 62,532 and has to go back to 44,100. If it cannot, the source counts as ended.
            p.source_done = !p.decoder.seek(played);
        }
    }
    p.wake.set();
    p.state_changed.set();
    return MEDIA_OK;
}

int32_t MediaPlayer::seek_start() {
    if (!play_) return MEDIA_E_WRONG_STATE;
    MediaPlay& p = *play_;
    {
        std::lock_guard<RecursiveLock> lk(p.lock);
        // Remembered because the device is paused for the change; it restarts only if it was
        // playing, and a paused or stopped player stays so at the start of the file.
        const bool running = p.state == MediaState::Running;
        wave_out_pause(p.out);
        p.reset_device_locked();
        // Must follow reset_device_locked, which stores the old position here.
        p.base_frames = 0;
        p.source_done = false;
        p.ended.reset();
        if (!p.decoder.seek(0)) p.source_done = true;
        if (running) wave_out_restart(p.out);
    }
    p.wake.set();
    return MEDIA_OK;
}

namespace {
// Frames at a rate as 100-nanosecond units, without overflow for any count a file may claim.
int64_t frames_to_units(int64_t frames, uint32_t rate) {
    // A negative count means an unknown length and stays -1; a rate of 0 gives 0 instead of a
    // division by zero.
    if (rate == 0 || frames < 0) return frames < 0 ? -1 : 0;
    // Whole seconds and the rest are converted apart, so only a rest smaller than the rate is
    // multiplied before its division. 66,150 frames at 44,100 give 10,000,000 + 5,000,000 units,
    // or 1.5 s.
    return frames / rate * 10'000'000 + frames % rate * 10'000'000 / rate;
}
}  // namespace

int64_t MediaPlayer::duration() const {
    if (!play_ || play_->decoder.frames() < 0 || play_->decoder.rate() == 0) return -1;
    return frames_to_units(play_->decoder.frames(), play_->decoder.rate());
}

int64_t MediaPlayer::position() const {
    if (!play_) return 0;
    MediaPlay& p = *play_;
    std::lock_guard<RecursiveLock> lk(p.lock);
    // Taken from what the device has played, not from the decoder, which runs ahead.
    return frames_to_units(p.played_frames_locked(), p.decoder.rate());
}

int32_t MediaPlayer::set_volume(int32_t centibels) {
    if (!play_) return MEDIA_E_WRONG_STATE;
    // Needs no lock, as volume is atomic; feed() reads it for the next block, so a change is heard
    // after the blocks already queued.
    play_->volume = std::clamp<int32_t>(centibels, MEDIA_VOLUME_SILENT, 0);
    return MEDIA_OK;
}

int32_t MediaPlayer::volume() const { return play_ ? play_->volume.load() : MEDIA_VOLUME_SILENT; }

int32_t MediaPlayer::wait_end(Millis timeout) {
    if (!play_) return MEDIA_E_WRONG_STATE;
    MediaPlay& p = *play_;
    // Waits without the lock, which the decoding thread needs to reach the end. When time runs
    // out, the state tells whether the file is still playing (MEDIA_E_ABORT) or is paused or
    // stopped (MEDIA_E_WRONG_STATE).
    if (p.ended.wait(timeout) == kWaitObject0) return MEDIA_OK;
    std::lock_guard<RecursiveLock> lk(p.lock);
    return p.state == MediaState::Running ? MEDIA_E_ABORT : MEDIA_E_WRONG_STATE;
}

}  // namespace plat
