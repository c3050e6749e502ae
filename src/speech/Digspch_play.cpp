// Recorded speech: the player. Each play runs on a thread of its own that reads the file in
// three blocks of 44,100 bytes and hands them to waveform output; A-law and GSM 6.10 are decoded
// to 16-bit linear on the way. Files without a RIFF header and MPEG layer 3 in a WAV wrapper go
// to the sound-file player instead.
//
// Every play has its own record (stop flag, event, thread): a play that ends never touches the
// thread or the stop flag of the play started after it, and a stop asked for one play does not
// stop the next.
#include <gsm.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "Digspch.h"
#include "mp3player.h"
#include "synth.h"

#include "platform/audio.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "ui/menu.h"

namespace speech {

namespace {

constexpr uint32_t kBlockBytes = 44100;   // one output block of 16-bit samples
constexpr int kBlocks = 3;
constexpr size_t kHeaderBytes = 65536;    // the most of a file's start read for its header
constexpr uint16_t kFormatAlaw = 6;
constexpr uint16_t kFormatGsm610 = 49;
constexpr uint16_t kFormatMpeg3 = 0x55;
constexpr uint32_t kGsmBlockBytes = 65;   // two GSM frames in the WAV49 packing
constexpr uint32_t kGsmBlockSamples = 320;

struct PlayJob {
    uint8_t type = 0;
    int numcodes = 0;
    uint8_t codes[device::RSP_MAX_CODES] = {};
    std::atomic<bool> stop{false};
    std::atomic<bool> via_sound_file{false};
    std::atomic<int> in_flight{0};
    plat::Event event{false, false};
    plat::Event done{true, false};
    plat::Thread thread;
};

// The lock is the platform's: its holder may join a player thread, a wait on the program clock.
struct Player {
    plat::RecursiveLock m;
    std::shared_ptr<PlayJob> current;
    std::vector<std::shared_ptr<PlayJob>> retired;   // ended or ending, joined later
};

Player& P() {
    static auto* p = new Player;   // lives for the whole run
    return *p;
}

void OutputCallback(plat::WaveOut*, uint32_t msg, uintptr_t instance, plat::WaveHeader*) {
    if (msg != plat::WOM_DONE) return;
    auto* job = reinterpret_cast<PlayJob*>(instance);
    job->in_flight.fetch_sub(1);
    job->event.set();
}

enum class Codec { Pcm, Alaw, Gsm };

// Reads the file's samples and turns them into 16-bit (or the file's 8-bit) linear blocks.
struct Decoder {
    plat::File* file = nullptr;
    Codec codec = Codec::Pcm;
    uint32_t left = 0;          // data bytes not read yet
    uint32_t read_size = 0;     // file bytes read for one output block
    gsm gsm_state = nullptr;
    std::vector<uint8_t> raw;

    ~Decoder() {
        if (gsm_state) gsm_destroy(gsm_state);
    }

    // Fills out (kBlockBytes) with one block; the bytes produced, 0 at the end or on an error.
    uint32_t next(uint8_t* out) {
        const uint32_t want = std::min(read_size, left);
        if (want == 0) return 0;
        uint8_t* dst = codec == Codec::Pcm ? out : raw.data();
        const int64_t got = file->read(dst, want);
        if (got <= 0) return 0;
        const uint32_t n = static_cast<uint32_t>(got);
        left -= n;
        switch (codec) {
        case Codec::Pcm:
            return n;
        case Codec::Alaw:
            for (uint32_t i = 0; i < n; ++i) {
                const int16_t s = AlawDecode(raw[i]);
                out[2 * i] = static_cast<uint8_t>(s & 0xFF);
                out[2 * i + 1] = static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF);
            }
            return 2 * n;
        case Codec::Gsm: {
            uint32_t produced = 0;
            for (uint32_t off = 0; off + kGsmBlockBytes <= n; off += kGsmBlockBytes) {
                gsm_signal samples[kGsmBlockSamples];
                gsm_byte* frame = raw.data() + off;
                if (gsm_decode(gsm_state, frame, samples) < 0 || gsm_decode(gsm_state, frame + 33, samples + 160) < 0) {
                    left = 0;
                    break;
                }
                for (uint32_t i = 0; i < kGsmBlockSamples; ++i) {
                    out[produced++] = static_cast<uint8_t>(samples[i] & 0xFF);
                    out[produced++] = static_cast<uint8_t>((static_cast<uint16_t>(samples[i]) >> 8) & 0xFF);
                }
            }
            return produced;
        }
        }
        return 0;
    }
};

// Sets up the decoder and the output format for a parsed header; false when the wave path
// cannot take the format.
bool ChooseCodec(const plat::WavInfo& w, Decoder* dec, plat::WaveFormat* out) {
    switch (w.format_tag) {
    case plat::WAVE_FORMAT_PCM:
        if ((w.bits_per_sample != 8 && w.bits_per_sample != 16) || w.channels > 2 ||
            w.block_align != w.channels * w.bits_per_sample / 8)
            return false;
        *out = plat::wave_format_pcm(w.samples_per_sec, w.channels, w.bits_per_sample);
        dec->codec = Codec::Pcm;
        dec->read_size = kBlockBytes - kBlockBytes % w.block_align;
        return true;
    case kFormatAlaw:
        if (w.bits_per_sample != 8 || w.channels > 2 || w.block_align != w.channels) return false;
        // Opened as 16-bit linear: block align, bits and bytes a second doubled.
        *out = plat::wave_format_pcm(w.samples_per_sec, w.channels, 16);
        dec->codec = Codec::Alaw;
        dec->read_size = (kBlockBytes / 2) - (kBlockBytes / 2) % w.channels;
        dec->raw.resize(dec->read_size);
        return true;
    case kFormatGsm610: {
        if (w.channels != 1 || w.block_align != kGsmBlockBytes) return false;
        if (w.samples_per_block != 0 && w.samples_per_block != kGsmBlockSamples) return false;
        *out = plat::wave_format_pcm(w.samples_per_sec, 1, 16);
        dec->codec = Codec::Gsm;
        dec->read_size = (kBlockBytes / (2 * kGsmBlockSamples)) * kGsmBlockBytes;   // whole blocks
        dec->raw.resize(dec->read_size);
        dec->gsm_state = gsm_create();
        if (!dec->gsm_state) return false;
        int one = 1;
        gsm_option(dec->gsm_state, GSM_OPT_WAV49, &one);
        return true;
    }
    default:
        return false;
    }
}

// Plays a file through the sound-file player (formats the wave path does not take).
void PlayThroughSoundFile(PlayJob& job, const std::string& path) {
    Mp3Stop(1);
    plat::trace("rsp", "play %s", path.c_str());
    job.via_sound_file = true;
    PlaySoundFile(path, -1000);
    job.via_sound_file = false;
    plat::trace("rsp", "%s %s", job.stop ? "stopped" : "played", path.c_str());
}

// Waits (10 ms steps) until the device gave a block back, or a stop was asked.
void WaitBlockFree(PlayJob& job, const plat::WaveHeader& h) {
    while ((h.flags & plat::WHDR_INQUEUE) && !job.stop) job.event.wait(10);
}

void PlayFile(PlayJob& job) {
    const std::string path = device::RspFilePath(job.codes, job.numcodes, job.type);
    plat::File file;
    if (path.empty() || !file.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) {
        plat::trace("rsp", "play %s: cannot open", path.c_str());
        return;
    }
    const int64_t size = file.size();
    std::vector<uint8_t> head(static_cast<size_t>(std::clamp<int64_t>(size, 0, kHeaderBytes)));
    const int64_t got = head.empty() ? 0 : file.read(head.data(), head.size());
    if (got < 12) {
        plat::trace("rsp", "play %s: too short", path.c_str());
        return;
    }
    plat::WavInfo w;
    const int r = plat::wav_parse(head.data(), static_cast<size_t>(got), static_cast<uint64_t>(size), &w);
    if (r == plat::WAV_NOT_RIFF || (r == plat::WAV_OK && w.format_tag == kFormatMpeg3)) {
        file.close();
        PlayThroughSoundFile(job, path);
        return;
    }
    if (r != plat::WAV_OK) {
        plat::trace("rsp", "play %s: %s", path.c_str(), plat::wav_result_text(r));
        return;
    }
    Decoder dec;
    dec.file = &file;
    dec.left = w.data_size;
    plat::WaveFormat format;
    plat::WaveOut* out = nullptr;
    if (!ChooseCodec(w, &dec, &format) ||
        plat::wave_out_open(&out, plat::WAVE_MAPPER, format, OutputCallback, reinterpret_cast<uintptr_t>(&job)) !=
            plat::MMSYSERR_NOERROR) {
        file.close();
        PlayThroughSoundFile(job, path);
        return;
    }
    if (file.seek(static_cast<int64_t>(w.data_offset), plat::SeekFrom::Begin) < 0) dec.left = 0;
    plat::trace("rsp", "play %s", path.c_str());

    std::vector<uint8_t> data(size_t{kBlockBytes} * kBlocks);
    plat::WaveHeader blocks[kBlocks];
    synthState.SpeechState = 1;
    for (int i = 0; !job.stop; i = (i + 1) % kBlocks) {
        plat::WaveHeader& h = blocks[i];
        WaitBlockFree(job, h);
        if (job.stop) break;
        if (h.flags & plat::WHDR_PREPARED) plat::wave_out_unprepare_header(out, &h);
        uint8_t* buf = data.data() + size_t{kBlockBytes} * i;
        const uint32_t n = dec.next(buf);
        if (n == 0) break;
        h = plat::WaveHeader{};
        h.data = buf;
        h.length = n;
        plat::wave_out_prepare_header(out, &h);
        job.in_flight.fetch_add(1);
        if (plat::wave_out_write(out, &h) != plat::MMSYSERR_NOERROR) {
            job.in_flight.fetch_sub(1);
            break;
        }
        if (dec.left == 0) break;   // the last block
    }
    while (job.in_flight.load() > 0 && !job.stop) job.event.wait(100);
    plat::wave_out_reset(out);
    for (plat::WaveHeader& h : blocks)
        if (h.flags & plat::WHDR_PREPARED) plat::wave_out_unprepare_header(out, &h);
    plat::wave_out_close(out);
    plat::trace("rsp", "%s %s", job.stop ? "stopped" : "played", path.c_str());
}

int PlayThread(std::shared_ptr<PlayJob> job) {
    PlayFile(*job);
    if (!job->stop) {
        synthState.SpeechState = 2;
        SpeechPump(1);
    }
    job->done.set();
    return 0;
}

// With the player's lock held: joins the plays that have ended.
void ReapLocked(Player& p) {
    auto& r = p.retired;
    for (auto it = r.begin(); it != r.end();) {
        if ((*it)->done.is_set() && (*it)->thread.id() != std::this_thread::get_id()) {
            (*it)->thread.join();
            it = r.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

bool RspPlay(const SpeechBlock& block) {
    if (ui::TestModeOn()) return false;
    const int numcodes = block.length;
    if (numcodes < 0 || numcodes > device::RSP_MAX_CODES) {
        // A name takes at most five codes: such a request names no file.
        plat::trace("rsp", "play refused: %d codes", numcodes);
        return false;
    }
    auto job = std::make_shared<PlayJob>();
    job->type = block.blk.type;
    job->numcodes = numcodes;
    std::memcpy(job->codes, block.blk.ch, static_cast<size_t>(numcodes));
    Player& p = P();
    std::lock_guard<plat::RecursiveLock> lk(p.m);
    ReapLocked(p);
    if (p.current) p.retired.push_back(std::move(p.current));
    p.current = job;
    if (!job->thread.start("rsp play", [job] { return PlayThread(job); })) {
        p.current.reset();
        return false;
    }
    return true;
}

void RspPlayStop() {
    Player& p = P();
    std::shared_ptr<PlayJob> job;
    {
        std::lock_guard<plat::RecursiveLock> lk(p.m);
        job = p.current;
    }
    if (!job) return;
    job->stop = true;
    if (job->via_sound_file) {
        Mp3Stop(1);
        job->via_sound_file = false;
    }
    job->event.set();
}

bool RspWaitIdle(int timeout_ms) {
    Player& p = P();
    std::shared_ptr<PlayJob> job;
    {
        std::lock_guard<plat::RecursiveLock> lk(p.m);
        job = p.current;
    }
    if (!job || job->thread.id() == std::this_thread::get_id()) return true;
    const bool ended = job->done.wait(timeout_ms) == plat::kWaitObject0;
    std::lock_guard<plat::RecursiveLock> lk(p.m);
    if (ended && p.current == job) {
        p.current.reset();
        p.retired.push_back(job);
    }
    ReapLocked(p);
    return ended;
}

}  // namespace speech
