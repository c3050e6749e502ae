// Latency of the SAPI back end (run by hand; not a test): for each text, the time from
// SapiSpeak to the first samples handed to the wave output (the started report, which the
// speaking thread makes right after handing over the first block), against espeak-ng's own
// time to first audio: the command `espeak-ng --stdout TEXT` started by this program, timed
// from its start to the first sample byte after the WAV header on its output. Target: the
// back end at most 1.5 times the reference.
// Usage: bench_sapi [rounds per text, default 20]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../stats.h"
#include "frame/Settings.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "speech/synth.h"
#include "ui/texts.h"

namespace {

std::atomic<bool> g_started{false};
bench::Clock::time_point g_started_at;

void OnStarted() {
    g_started_at = bench::Clock::now();
    speech::synthState.SpeechState.store(1);
    g_started = true;
}

void OnFinished() { speech::synthState.SpeechState.store(2); }

// espeak-ng's time to first audio: from fork to the first sample byte on its output. -1 when
// the command could not be run.
double ReferenceMs(const std::string& text) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const auto t0 = bench::Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        execlp("espeak-ng", "espeak-ng", "-v", "en-us", "--stdout", text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[4096];
    size_t got = 0;
    double first = -1;
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        if (first < 0 && got > 44) first = bench::ms_since(t0);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return first;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    plat::clock_init(plat::ClockMode::Real);
    plat::audio_set_backend(plat::AudioBackend::Silence);
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    speech::SapiSetNotifications(OnStarted, OnFinished);
    speech::SapiStart();   // US English (the default voice), the warm-up prompt played
    if (speech::SapiVoiceCount() == 0) {
        std::fprintf(stderr, "bench: no voices\n");
        return 1;
    }
    std::string voice = speech::SapiVoiceName(frame::status.SapiMainVoice);
    for (char& c : voice)
        if (c == '\n') c = ' ';
    std::printf("voice: %s\n", voice.c_str());

    const char* texts[] = {
        "Hello.",
        "I would like a glass of water, please.",
        "Good morning. Today we are going to the park, and after lunch we will visit my grandmother, "
        "who lives near the river. Please bring the blue bag and the book about trains.",
    };
    bool all_within = true;
    for (const char* text : texts) {
        bench::Stats sapi, reference;
        for (int r = 0; r < rounds; ++r) {
            g_started = false;
            const auto t0 = bench::Clock::now();
            speech::SapiSpeak(text, 1, 1);
            while (!g_started) usleep(50);
            sapi.add(std::chrono::duration<double, std::milli>(g_started_at - t0).count());
            speech::SapiStop();
            const double ref = ReferenceMs(text);
            if (ref < 0) {
                std::fprintf(stderr, "bench: espeak-ng --stdout could not be run\n");
                return 1;
            }
            reference.add(ref);
        }
        const std::string label(text, std::min<size_t>(std::strlen(text), 24));
        sapi.print(("SapiSpeak to first samples: \"" + label + "\"").c_str());
        reference.print(("espeak-ng --stdout first audio: \"" + label + "\"").c_str());
        const double ratio = sapi.v[sapi.v.size() / 2] / reference.v[reference.v.size() / 2];
        std::printf("  median ratio %.2f (target at most 1.5)\n", ratio);
        all_within = all_within && ratio <= 1.5;
    }
    speech::SapiShutdown();
    std::printf("%s\n", all_within ? "within target" : "OVER TARGET");
    return 0;
}
