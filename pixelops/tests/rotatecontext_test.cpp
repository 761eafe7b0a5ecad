// A viewport's orientation baked into its image: pixels, geometry and the
// annotations drawn on it turn together, the image keeps its UID and the
// context's orientation returns to neutral.
#include "pixelops/pixelops.h"

#include "basecraft/rg.h"
#include "pixelvane/imagecontext.h"

#include "doubles.h"
#include "opsfixture.h"

#include <gtest/gtest.h>

namespace {

// An annotation at one image point, moved by the transform of its copy.
class CPointAnnot : public NTest::CFakeAnnotT<CVAnnot, CPointAnnot> {
public:
    NVTransform::CPointImg m_point;
    ref_ptr<CVAnnot> CreateCopyTransformed(const CVTransform& transform) override {
        auto* copy = new CPointAnnot;
        const NVTransform::CPointScr p = transform.ToScreen(m_point);
        copy->m_point = {p.x, p.y};
        return copy;
    }
};

int Stored(const CDImage& image, int row, int column) {
    const CFileStore store = image.GetEncodedPixelData(0);
    const BYTE* p = store.GetData() + 2 * (row * image.GetSize().cx + column);
    return p[0] | p[1] << 8;
}

TEST(RotateImagePixelData, PixelsGeometryAndAnnotationsTurnTogether) {
    NTest::CTempDir dir;
    auto image = NOpsTest::Load(NOpsTest::Fixture("grey16"));
    const CGUID uid = image->GetInstanceUID();
    const int corner = Stored(*image, 0, 1);
    ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, static_cast<IVContextLoader*>(nullptr)));
    ref_ptr<CPointAnnot> annot(new CPointAnnot);
    annot->m_point = {1.5, 0.5};  // the centre of row 0, column 1
    context->AddImageAnnot(annot.get());
    context->SetOrient(CVOrient(1, false));

    ASSERT_TRUE(NPixelOps::RotateImagePixelData(context.get()));
    EXPECT_EQ(image->GetSize(), CSize(5, 7));
    EXPECT_EQ(image->GetInstanceUID(), uid);
    EXPECT_EQ(context->GetOrient(), CVOrient());
    // Row 0, column 1 of 5 rows lands on row 1, column 5 - 1 - 0.
    EXPECT_EQ(Stored(*image, 1, 4), corner);
    ASSERT_EQ(context->GetImageAnnots().GetSize(), 1);
    const auto* moved = static_cast<const CPointAnnot*>(context->GetImageAnnots()[0]);
    EXPECT_DOUBLE_EQ(moved->m_point.x, 4.5);
    EXPECT_DOUBLE_EQ(moved->m_point.y, 1.5);
    // What the file says of the turned image matches pydicom's patient
    // points of the original pixels.
    ASSERT_TRUE(NOpsTest::Save(image.get(), dir / "turned.dcm"));
    std::string said;
    EXPECT_EQ(NOpsTest::Peer("points '" + NOpsTest::Fixture("grey16") + "' '" + dir / "turned.dcm" + "'", &said), 0)
        << said;
}

} // namespace
