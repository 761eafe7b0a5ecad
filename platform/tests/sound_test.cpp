// A sound played on ALSA's default device, which each user's .asoundrc
// routes into a file of its own that soxi measures: the device is the one
// the configuration names when the sound plays, not when the first played.
#include "platform/sound.h"

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

double Seconds(const std::string& file) {
    std::string out;
    EXPECT_EQ(NTest::Run("soxi -D '" + file + "' 2>&1", &out), 0) << out;
    return std::atof(out.c_str());
}

TEST(Sound, EachSoundGoesToTheDeviceThatTheConfigurationOfNowNames) {
    NTest::CTempDir dir;
    const std::string wav = dir / "tone.wav";
    ASSERT_EQ(NTest::Run("sox -n -r 8000 -c 1 -b 16 '" + wav + "' synth 0.3 sine 440"), 0) << "sox is missing";
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    // Two users one after the other, each with his own device, played
    // synchronously and asynchronously.
    const struct {
        const char* user;
        DWORD flags;
    } cases[] = {{"first", SND_SYNC}, {"second", SND_SYNC}, {"third", SND_ASYNC}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const std::string user = dir / c.user;
        std::filesystem::create_directories(user);
        const std::string out = user + "/played.wav";
        std::ofstream(user + "/.asoundrc")
            << "pcm.!default { type file slave.pcm \"null\" file \"" << out << "\" format \"wav\" }\n";
        setenv("HOME", user.c_str(), 1);
        EXPECT_TRUE(PlaySoundW(CString::FromUtf8(wav), nullptr, c.flags | SND_FILENAME));
        EXPECT_TRUE(NPlat::WaitForSounds(20000));
        ASSERT_TRUE(std::filesystem::exists(out));
        EXPECT_NEAR(Seconds(out), 0.3, 0.05);
    }
    setenv("HOME", saved.c_str(), 1);
}

} // namespace
