// Sign changes, inversion and stored-bit changes against pydicom's
// modality values of the original pixels; the window that follows the
// samples when there is no rescale; colour input refused with its pixels
// kept.
#include "pixelops/pixelops.h"
#include "pixelops/pixelvalueops.h"

#include "modelcore/metapixeldata.h"
#include "testsupport/logcapture.h"

#include "opsfixture.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Applies sign, inversion and bit-depth operations in place and checks that the meaning of the
// samples survives. Images with a rescale are saved and compared by the peer in modality units;
// images without one are read back directly, together with the window that has to move with the
// samples. Colour images must be refused with pixels and description unchanged, whether the
// request comes through ChangePixelData or straight to an operation.
constexpr NDcm::CTag tagWindowCenter{0x0028, 0x1050};
constexpr NDcm::CTag tagWindowWidth{0x0028, 0x1051};

TEST(PixelValuePeer, ModalityValuesKeptOrWithinAStep) {
    const std::function<bool(CDImage*)> sign = [](CDImage* i) { return CChangeSignImage().Process(i, i); };
    const std::function<bool(CDImage*)> invert = [](CDImage* i) { return CInvertImage().Process(i, i); };
    // Returns an operation for the given depth; n is captured by value because the returned
    // function outlives this call.
    auto bits = [](int n) {
        return std::function<bool(CDImage*)>([n](CDImage* i) { return CChangeBitsImage(n).Process(i, i); });
    };
    // Signed, 16 bits and MONOCHROME1 in one call: all three steps.
    const std::function<bool(CDImage*)> target = [](CDImage* i) {
        // Starting from the image's own description keeps every other field equal, so only the
        // three changed ones ask for work.
        CCodecMetaData meta = i->GetNormalizedMetaPixelData();
        meta.m_bSigned = true;
        meta.m_nBitsStored = 16;
        meta.m_ePhotoInterp = PI_MONOCHROME1;
        return NPixelOps::ChangePixelData(i, i, meta);
    };
    // Sign changes, inversion and widening lose nothing, so their tolerance covers only rounding.
    // From 12 to 8 bits up to 15 stored units vanish: 15 at one modality unit each, 37.5 at 2.5
    // each. From 16 to 8 bits up to 255 vanish, which at 0.5 each makes 127.5.
    struct CCase {
        const char* fixture;
        const char* what;
        std::function<bool(CDImage*)> op;
        const char* tolerance;  // a step of the stored bits dropped, in modality units
    } const cases[] = {
        {"ct12u", "sign", sign, "1e-6"},   {"ct12u", "invert", invert, "1e-6"},
        {"ct12u", "16 bits", bits(16), "1e-6"}, {"ct12u", "8 bits", bits(8), "15"},
        {"ct12s", "sign", sign, "1e-6"},   {"ct12s", "invert", invert, "1e-6"},
        {"ct12s", "16 bits", bits(16), "1e-6"}, {"ct12s", "8 bits", bits(8), "37.5"},
        {"ct16s", "sign", sign, "1e-6"},   {"ct16s", "invert", invert, "1e-6"},
        {"ct16s", "8 bits", bits(8), "127.5"},   {"ct12u", "invert to target", target, "1e-6"},
    };
    NTest::CTempDir out;
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.what);
        const std::string original = NOpsTest::Fixture(c.fixture);
        auto image = NOpsTest::Load(original);
        ASSERT_TRUE(c.op(image.get()));
        const std::string changed = out / "changed.dcm";
        ASSERT_TRUE(NOpsTest::Save(image.get(), changed));
        std::string said;
        EXPECT_EQ(NOpsTest::Peer("modality '" + original + "' '" + changed + "' " + c.tolerance, &said), 0) << said;
        // The match on part of the name also covers "invert to target". An inversion has to show
        // in the photometric interpretation, or the image would be displayed as its negative.
        if (std::string(c.what).find("invert") != std::string::npos) {
            EXPECT_NE(said.find("MONOCHROME1"), std::string::npos) << said;
        }
    }
}

TEST(PixelValueOps, WithoutRescaleTheWindowFollows) {
    // The window goes through the same mapping as the samples. Dropping 4 bits divides by 16:
    // centre 2000 becomes 125 and width 1000 becomes 62.5. Inversion gives 4095 - 2000 = 2095
    // unsigned and -1 - 2000 = -2001 signed, and the change to signed subtracts 2048, giving -48.
    // Those three shift or reflect the values, so the width stays 1000.
    struct CCase {
        const char* what;
        bool isSigned;
        std::function<bool(CDImage*)> op;
        int first, last;       // the samples 0 and 4095 (or -2048 and 2047) afterwards
        double center, width;  // from 2000 and 1000
    } const cases[] = {
        {"12 to 8 bits", false, [](CDImage* i) { return CChangeBitsImage(8).Process(i, i); }, 0, 255, 125, 62.5},
        {"invert", false, [](CDImage* i) { return CInvertImage().Process(i, i); }, 4095, 0, 2095, 1000},
        {"to signed", false, [](CDImage* i) { return CChangeSignImage().Process(i, i); }, -2048, 2047, -48, 1000},
        {"signed invert", true, [](CDImage* i) { return CInvertImage().Process(i, i); }, 2047, -2048, -2001, 1000},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = NTest::GreyImage(c.isSigned ? std::vector<int>{-2048, 2047} : std::vector<int>{0, 4095}, 12,
                                      c.isSigned);
        image->InsertValue(tagWindowCenter, 2000.0);
        image->InsertValue(tagWindowWidth, 1000.0);
        ASSERT_TRUE(c.op(image.get()));
        RG<CFileStore> frames;
        image->GetNormalizedPixelData(&frames);
        ASSERT_EQ(frames.GetSize(), 1);
        const CDMetaPixelData& meta = image->GetNormalizedMetaPixelData();
        auto sample = [&](int i) {
            const BYTE* p = frames[0].GetData();
            // The change to 8 bits also narrows the allocated size, so the sample width has to
            // come from the description after the operation.
            if (meta.m_nBitsAllocated == 8) return meta.m_bSigned ? int(static_cast<signed char>(p[i])) : int(p[i]);
            // Low byte first. The cast to short restores the sign: bytes 00 F8 form 63488, which
            // becomes -2048.
            const int word = p[2 * i] | p[2 * i + 1] << 8;
            return meta.m_bSigned ? int(static_cast<short>(word)) : word;
        };
        EXPECT_EQ(sample(0), c.first);
        EXPECT_EQ(sample(1), c.last);
        double center = 0, width = 0;
        ASSERT_TRUE(image->GetValue(tagWindowCenter, &center));
        ASSERT_TRUE(image->GetValue(tagWindowWidth, &width));
        EXPECT_DOUBLE_EQ(center, c.center);
        EXPECT_DOUBLE_EQ(width, c.width);
    }
}

TEST(PixelValueOps, ColourInputFailsAndKeepsItsPixels) {
    NTest::CTempDir dir;
    struct CCase {
        const char* fixture;
        int signMessages[2];  // 10735 and 10755 counts after the target change
    } const cases[] = {{"ybr", {1, 0}}, {"palette", {1, 0}}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        NTest::CLogCapture log(dir / (std::string(c.fixture) + ".log"));
        auto image = NOpsTest::Load(NOpsTest::Fixture(c.fixture));
        const std::string before = NOpsTest::PixelBytes(*image);
        const CDMetaPixelData original = image->GetEncodedMetaPixelData();
        CCodecMetaData target = image->GetNormalizedMetaPixelData();
        // Only the sign differs from the image, so the refusal comes from the sign step.
        target.m_bSigned = true;
        EXPECT_FALSE(NPixelOps::ChangePixelData(image.get(), image.get(), target));
        EXPECT_EQ(log.Logged(10735).size(), static_cast<std::size_t>(c.signMessages[0]));
        // Asked directly, the operations refuse every frame.
        EXPECT_FALSE(CChangeSignImage().Process(image.get(), image.get()));
        EXPECT_FALSE(CChangeBitsImage(4).Process(image.get(), image.get()));
        // One refusal for each of the two direct calls. The count also shows that ChangePixelData
        // had given up before any frame was tried.
        EXPECT_EQ(log.Logged(10755).size(), 2u);
        EXPECT_EQ(log.Logged(10753).size(), 2u);
        // Taken from the image again to drop the sign request; now only the photometric
        // interpretation differs, which has its own message.
        target = image->GetNormalizedMetaPixelData();
        target.m_ePhotoInterp = PI_MONOCHROME2;
        EXPECT_FALSE(NPixelOps::ChangePixelData(image.get(), image.get(), target));
        EXPECT_EQ(log.Logged(10736).size(), 1u);
        EXPECT_EQ(NOpsTest::PixelBytes(*image), before);
        // Samples could stay the same while their description changed, so the description is
        // compared as well.
        EXPECT_TRUE(image->GetEncodedMetaPixelData() == original);
    }
}

} // namespace
