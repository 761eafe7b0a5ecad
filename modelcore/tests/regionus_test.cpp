// The calibrated regions of ultrasound images, read from files that
// dump2dcm makes: which points a region holds, the signed lengths in its
// units, the smallest region first, and items that cannot be read.
#include "basecraft/vecmath.h"
#include "filetest.h"
#include "modelcore/image.h"
#include "modelcore/regionus.h"

#include <gtest/gtest.h>

namespace {

struct SRegion {
    int x0, y0, x1, y1;
    double deltaX, deltaY;
    int unitsX, unitsY; // -1 leaves the attribute out
};

// An ultrasound image of 640 x 480 with the regions in its sequence, made by
// dump2dcm; without regions it has no sequence at all.
std::string MakeUltrasound(const NTest::CTempDir& dir, const std::string& name, const std::vector<SRegion>& regions) {
    std::string lines = "(0008,0016) UI =UltrasoundImageStorage\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n"
                        "(0028,0010) US 4\n(0028,0011) US 4\n(0028,0100) US 8\n(0028,0101) US 8\n"
                        "(0028,0102) US 7\n(0028,0103) US 0\n";
    if (!regions.empty()) {
        lines += "(0018,6011) SQ (Sequence with undefined length)\n";
        for (const SRegion& r : regions) {
            lines += "(fffe,e000) na (Item with undefined length)\n";
            lines += "(0018,6018) UL " + std::to_string(r.x0) + "\n(0018,601a) UL " + std::to_string(r.y0) +
                     "\n(0018,601c) UL " + std::to_string(r.x1) + "\n(0018,601e) UL " + std::to_string(r.y1) + "\n";
            if (r.unitsX >= 0) lines += "(0018,6024) US " + std::to_string(r.unitsX) + "\n";
            if (r.unitsY >= 0) lines += "(0018,6026) US " + std::to_string(r.unitsY) + "\n";
            lines += "(0018,602c) FD " + std::to_string(r.deltaX) + "\n(0018,602e) FD " + std::to_string(r.deltaY) +
                     "\n(fffe,e00d) na (ItemDelimitationItem)\n";
        }
        lines += "(fffe,e0dd) na (SequenceDelimitationItem)\n";
    }
    const std::string path = NTest::Dump2dcm(dir, name, lines, std::string(16, '\0'), "OB");
    EXPECT_FALSE(path.empty());
    return path;
}

TEST(RegionsUS, ReadingKeepsTheRegionsThatReadCompletely) {
    NTest::CTempDir dir;
    struct SCase {
        const char* name;
        std::vector<SRegion> regions;
        bool read;
        int kept;
    };
    const SCase cases[] = {
        {"no sequence", {}, false, 0},
        {"one region", {{10, 20, 100, 200, 0.01, 0.02, 3, 3}}, true, 1},
        {"the only region lacks its y units", {{10, 20, 100, 200, 0.01, 0.02, 3, -1}}, false, 0},
        {"one of two lacks its x units",
         {{0, 0, 639, 479, 0.1, 0.1, -1, 3}, {10, 20, 100, 200, 0.01, 0.02, 3, 3}},
         true,
         1},
        {"two regions", {{0, 0, 639, 479, 0.1, 0.1, 3, 3}, {10, 20, 100, 200, 0.01, 0.02, 3, 3}}, true, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDImage image{CString::FromUtf8(MakeUltrasound(dir, "us" + std::to_string(&c - cases), c.regions))};
        CDRegionsUS regions;
        EXPECT_EQ(regions.ReadFrom(&image), c.read);
        EXPECT_EQ(regions.GetCount(), c.kept);
        EXPECT_EQ(image.GetRegionsUS().GetCount(), c.kept);
        EXPECT_EQ(&image.GetRegionsUS(), &image.GetRegionsUS()) << "read once";
    }
}

TEST(RegionsUS, LengthsComeFromTheSmallestRegionHoldingBothPoints) {
    NTest::CTempDir dir;
    // A large region listed first, a small one inside it, and one beside.
    CDImage image{CString::FromUtf8(MakeUltrasound(dir, "nested",
                                                   {{0, 0, 639, 479, 0.5, 0.25, 4, 4},
                                                    {10, 20, 100, 200, 0.01, 0.02, 3, 3},
                                                    {300, 20, 400, 200, 0.03, 0.04, 7, 9}}))};
    const CDRegionsUS& regions = image.GetRegionsUS();
    ASSERT_EQ(regions.GetCount(), 3);
    struct SCase {
        CVector a, b;
        bool measured;
        double dx, dy;
        int unitsX, unitsY;
    };
    const SCase cases[] = {
        {{20, 30, 0}, {50, 70, 0}, true, 0.3, 0.8, 3, 3},
        {{50, 70, 0}, {20, 30, 0}, true, -0.3, -0.8, 3, 3},
        // The small region's corners are inside it.
        {{10, 20, 0}, {100, 200, 0}, true, 0.9, 3.6, 3, 3},
        // One point just outside the small region: the large one measures.
        {{9, 20, 0}, {100, 200, 0}, true, 45.5, 45, 4, 4},
        {{310, 30, 0}, {320, 40, 0}, true, 0.3, 0.4, 7, 9},
        // Outside every region, even though each point lies in some region.
        {{20, 30, 0}, {700, 30, 0}, false, 0, 0, 0, 0},
        {{-1, 0, 0}, {5, 5, 0}, false, 0, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        CQuantity dx{-7, -7, -7}, dy{-7, -7, -7};
        ASSERT_EQ(regions.GetLength(&dx, &dy, c.a, c.b), c.measured);
        if (!c.measured) {
            EXPECT_EQ(dx.m_value, -7) << "nothing filled";
            EXPECT_EQ(dy.m_unit, -7);
            continue;
        }
        EXPECT_NEAR(dx.m_value, c.dx, 1e-9);
        EXPECT_NEAR(dy.m_value, c.dy, 1e-9);
        EXPECT_EQ(dx.m_unit, c.unitsX);
        EXPECT_EQ(dy.m_unit, c.unitsY);
        EXPECT_EQ(dx.m_reserved, 0);
    }
    // Regions in two separate areas never combine.
    CQuantity dx, dy;
    EXPECT_FALSE(regions.GetAt(0).GetLength(&dx, &dy, CVector(20, 30, 0), CVector(310, 30, 0)));
    EXPECT_TRUE(regions.GetLength(&dx, &dy, CVector(20, 30, 0), CVector(310, 30, 0)));
    EXPECT_EQ(dx.m_unit, 4) << "only the large region holds both";
}

} // namespace
