// The sound module: WAV files read by libsndfile and written to ALSA's
// default device, on a worker thread of their own when asked to play
// asynchronously. The call returns once the file is open and the device
// accepted its format, so that its answer says whether the sound plays.
#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::mutex g_lock;
std::condition_variable g_idle;
int g_playing = 0;

struct CPlayer {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    snd_pcm_t* pcm = nullptr;
    ~CPlayer() {
        if (pcm) snd_pcm_close(pcm);
        if (file) sf_close(file);
    }
};

// Opens the file and the device; an errno value on failure.
int Open(const char* path, CPlayer& player) {
    player.file = sf_open(path, SFM_READ, &player.info);
    if (!player.file) return ENOENT;
    if (player.info.channels < 1 || player.info.samplerate < 1) return EINVAL;
    // The configuration is read anew for each sound, as the user's own
    // (~/.asoundrc, under the HOME of now) may have changed since the last:
    // the library's shared copy would keep the first one it read.
    snd_config_t* config = nullptr;
    snd_config_update_t* files = nullptr;
    const int read = snd_config_update_r(&config, &files, nullptr);
    if (files) snd_config_update_free(files);
    const int opened = read < 0 ? read : snd_pcm_open_lconf(&player.pcm, "default", SND_PCM_STREAM_PLAYBACK, 0, config);
    if (config) snd_config_delete(config);
    if (opened < 0) {
        player.pcm = nullptr;
        return EIO;
    }
    if (snd_pcm_set_params(player.pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(player.info.channels), static_cast<unsigned>(player.info.samplerate),
                           1, 200000) < 0)
        return EIO;
    return 0;
}

void Play(CPlayer& player) {
    const int channels = player.info.channels;
    std::vector<short> buffer(static_cast<std::size_t>(1024 * channels));
    for (;;) {
        const sf_count_t frames = sf_readf_short(player.file, buffer.data(), 1024);
        if (frames <= 0) break;
        sf_count_t done = 0;
        while (done < frames) {
            const snd_pcm_sframes_t written =
                snd_pcm_writei(player.pcm, buffer.data() + done * channels, static_cast<snd_pcm_uframes_t>(frames - done));
            if (written < 0) {
                if (snd_pcm_recover(player.pcm, static_cast<int>(written), 1) < 0) return;
                continue;
            }
            done += written;
        }
    }
    snd_pcm_drain(player.pcm);
}

void Finished() {
    const std::lock_guard guard(g_lock);
    if (--g_playing == 0) g_idle.notify_all();
}

} // namespace

extern "C" __attribute__((visibility("default"))) int LvPlaySound(const char* path, int async) {
    auto player = std::make_unique<CPlayer>();
    if (const int error = Open(path, *player)) return error;
    {
        const std::lock_guard guard(g_lock);
        ++g_playing;
    }
    if (!async) {
        Play(*player);
        player.reset();
        Finished();
        return 0;
    }
    try {
        std::thread([p = std::move(player)]() mutable {
            Play(*p);
            p.reset();
            Finished();
        }).detach();
    } catch (...) {
        Finished();
        return EAGAIN;
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) int LvWaitForSounds(unsigned timeout) {
    std::unique_lock lock(g_lock);
    return g_idle.wait_for(lock, std::chrono::milliseconds(timeout), [] { return g_playing == 0; }) ? 1 : 0;
}
