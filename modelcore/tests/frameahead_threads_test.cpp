// Frames normalised on the read-ahead's threads while the test's thread
// asks for more and takes them as they come. Built for ThreadSanitizer.
#include "filetest.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/pixeldata.h"
#include "testsupport/filestorebytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(FrameAheadThreads, FramesNormalisedAheadEqualThoseMadeWhereTheyAreUsed) {
    NTest::CTempDir dir;
    const std::string module = "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 64\n"
                               "(0028,0011) US 64\n(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n"
                               "(0028,0103) US 1\n";
    // A fixed seed, so each run makes the same pixels. The random bytes also fill the four bits
    // above the twelve stored ones.
    std::mt19937 random(72);
    std::vector<std::string> paths;
    for (int i = 0; i < 16; ++i) {
        std::string pixels(64 * 64 * 2, '\0');
        for (char& b : pixels) b = static_cast<char>(random());
        paths.push_back(NTest::Dump2dcm(dir, "slice" + std::to_string(i), module, pixels));
        ASSERT_FALSE(paths.back().empty());
    }
    std::vector<std::unique_ptr<CDImage>> images;
    // All sixteen frames are requested before the first is taken, so that work on the threads can
    // overlap with the taking below.
    for (const std::string& path : paths) {
        images.push_back(std::make_unique<CDImage>(CString::FromUtf8(path)));
        images.back()->PrefetchFrame(0);
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::unique_ptr<CDPixelData> ahead = images[i]->GetFrame(0).TakeNormalizedAhead();
        ASSERT_TRUE(ahead) << i;
        // A second image of the same file, never prefetched, has its frame normalised on this
        // thread and serves as the reference. The loop takes the frames in the order requested,
        // and a null result ends the test before it is dereferenced.
        CDImage here{CString::FromUtf8(paths[i])};
        EXPECT_TRUE(NTest::Bytes(ahead->GetFileStore()) == NTest::Bytes(here.GetFrame(0).GetNormalizedPixelData(0)))
            << i;
    }
}

} // namespace
