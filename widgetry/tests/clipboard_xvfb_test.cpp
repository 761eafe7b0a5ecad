// The desktop's clipboard as the foundation's clipboard backend on a real X
// display (Xvfb): a bitmap put there through CGClipboard is read back by a
// second process (xclip) as an image equal to it, pixel for pixel.
#include "basecraft/memfile_clipboard.h"
#include "platform/ui/clipformats.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"
#include "widgetry/uiclipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// A bottom-up 24-bit bitmap of an odd width (rows padded to 4 bytes) with
// a different colour in every pixel, packed as the clipboard takes it.
std::vector<unsigned char> PackedDib(int width, int height, std::vector<unsigned char>* rgb) {
    const int stride = (width * 3 + 3) & ~3;
    std::vector<unsigned char> dib(40 + static_cast<std::size_t>(stride) * height, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&dib[at], &v, 4); };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(width));
    put32(8, static_cast<std::uint32_t>(height));
    dib[12] = 1; // planes
    dib[14] = 24; // bits
    rgb->assign(static_cast<std::size_t>(width) * height * 3, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char r = static_cast<unsigned char>(x * 6), g = static_cast<unsigned char>(y * 9),
                                b = static_cast<unsigned char>((x * y) & 0xFF);
            // Row y of the picture is row height - 1 - y in memory.
            unsigned char* px = &dib[40 + static_cast<std::size_t>(height - 1 - y) * stride + x * 3];
            px[0] = b, px[1] = g, px[2] = r;
            unsigned char* out = &(*rgb)[(static_cast<std::size_t>(y) * width + x) * 3];
            out[0] = r, out[1] = g, out[2] = b;
        }
    }
    return dib;
}

class ClipboardOnX : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(NTest::Run("command -v xclip >/dev/null && command -v convert >/dev/null"), 0)
            << "xclip and ImageMagick are needed: scripts/deps.sh installs them";
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        m_before = NGClipboard::SetBackend(NUIClipboard::SystemClipboard());
    }
    void TearDown() override {
        NGClipboard::SetBackend(m_before);
        NUi::RemoveQtBackend();
    }
    // Runs the command in a second process while this one serves the clipboard.
    int RunServing(const std::string& command, std::string* out) {
        std::atomic<bool> done{false};
        int status = -1;
        std::thread peer([&] {
            status = NTest::Run(command, out);
            done = true;
        });
        const bool finished = NTest::PumpUntil(m_app, [&] { return done.load(); }, 60);
        peer.join();
        EXPECT_TRUE(finished) << command;
        return status;
    }

    CWinApp m_app{L"Lumivue clipboard"};
    NGClipboard::IBackend* m_before = nullptr;
    NTest::CTempDir m_dir;
};

TEST_F(ClipboardOnX, ABitmapCopiedIsReadBackEqualByASecondProcess) {
    constexpr int kWidth = 37, kHeight = 23;
    std::vector<unsigned char> expected;
    const std::vector<unsigned char> dib = PackedDib(kWidth, kHeight, &expected);
    {
        CGClipboard clipboard;
        ASSERT_TRUE(clipboard.Open(nullptr));
        void* memory = clipboard.AllocMemory(static_cast<unsigned>(dib.size()));
        ASSERT_NE(memory, nullptr);
        std::memcpy(memory, dib.data(), dib.size());
        ASSERT_TRUE(clipboard.CopyTo(CF_DIB));
        EXPECT_TRUE(clipboard.Close());
    }
    // Nothing stayed in the clipboard inside the process.
    std::string local;
    EXPECT_FALSE(NGClipboard::GetProcessClipboardData(CF_DIB, &local));

    const std::string png = m_dir / "clip.png", raw = m_dir / "clip.rgb";
    std::string out;
    ASSERT_EQ(RunServing("xclip -selection clipboard -t TARGETS -o 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("image/png"), std::string::npos) << out;
    ASSERT_EQ(RunServing("xclip -selection clipboard -t image/png -o > '" + png + "'", &out), 0) << out;
    ASSERT_EQ(NTest::Run("convert '" + png + "' -depth 8 rgb:'" + raw + "' 2>&1", &out), 0) << out;
    std::ifstream in(raw, std::ios::binary);
    const std::vector<unsigned char> got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(NTest::Run("identify -format '%w %h' '" + png + "'", &out), 0);
    EXPECT_EQ(out, std::to_string(kWidth) + " " + std::to_string(kHeight));
    EXPECT_TRUE(got == expected) << "the image read back differs from the bitmap copied";
}

TEST_F(ClipboardOnX, AFormatTheDesktopCannotTakeFailsAndTheMemoryStaysTheCallers) {
    CGClipboard clipboard;
    ASSERT_TRUE(clipboard.Open(nullptr));
    // A second opener waits for the first to close.
    EXPECT_FALSE(NUIClipboard::SystemClipboard()->Open(nullptr));
    void* memory = clipboard.AllocMemory(16);
    ASSERT_NE(memory, nullptr);
    std::memset(memory, 0x5A, 16);
    // Not a bitmap: a header of the wrong size.
    EXPECT_FALSE(clipboard.CopyTo(CF_DIB));
    EXPECT_FALSE(clipboard.CopyTo(0xC123));
    // Close frees what the clipboard did not take (LeakSanitizer watches).
    EXPECT_TRUE(clipboard.Close());
    EXPECT_TRUE(NUIClipboard::SystemClipboard()->Open(nullptr));
    EXPECT_TRUE(NUIClipboard::SystemClipboard()->Close());
}

TEST(ClipboardWithoutToolkit, OpeningFailsWithoutAWindowToolkit) {
    EXPECT_FALSE(NUIClipboard::SystemClipboard()->Open(nullptr));
}

} // namespace
