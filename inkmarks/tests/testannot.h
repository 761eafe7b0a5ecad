// Test support: a polyline annotation made of given vertices (placed around
// the mouse point on creation), whose protected steps the tests can reach,
// and an image context drawn on a real off-screen surface.
#pragma once

#include "inkmarks/annotimpl.h"
#include "modelcore/image.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surfacegdi.h"

#include "doubles.h"
#include "pixeltest.h"

#include <memory>
#include <vector>

namespace NTest {

class CTestAnnot : public CAnnotImpl {
public:
    struct CSpec {
        NAnnot::EVxType type;
        NAnnot::EAction action;
        CPoint offset; // from the creating mouse point, in screen pixels
    };

    CTestAnnot(const NVAnnot::INFO& info, NVAnnot::EROIType role, unsigned long menu, std::vector<CSpec> vertices)
        : CAnnotImpl(info, role, CMenuMask::FromBits(menu)), m_specs(std::move(vertices)) {
        for (const CSpec& s : m_specs) AddVertex(s.type, s.action);
    }
    ref_ptr<CVAnnot> CreateCopy() override { return ref_ptr<CVAnnot>(new CTestAnnot(*this)); }

    using CAnnotImpl::CalculateLabelPosition;
    using CAnnotImpl::GetEdgeMove;
    using CAnnotImpl::GetVertexMove;
    using CAnnotImpl::ReadPrivateTagsFrom;
    using CAnnotImpl::Settings;
    using CAnnotImpl::SetModifiedFlag;
    using CAnnotImpl::WritePrivateTagsTo;

    CString m_measure;

protected:
    CTestAnnot(const CTestAnnot&) = default;
    void SetInitialScreenPosImpl(CPoint p, UINT) override {
        for (int i = 0; i < GetVertexCount(); ++i)
            SetScreenPosition(i, CPoint(p.x + m_specs[static_cast<std::size_t>(i)].offset.x,
                                        p.y + m_specs[static_cast<std::size_t>(i)].offset.y));
        // The mouse drags the last vertex from here on.
        SetLastHit(p, GetVertexCount() - 1);
    }
    CString Evaluate() const override { return m_measure; }

private:
    std::vector<CSpec> m_specs;
};

inline const NVAnnot::INFO kDistanceInfo{NVAnnot::TYPE_DISTANCE, 121, true, false};
inline const NVAnnot::INFO kPolygonInfo{NVAnnot::TYPE_POLYGON, 132, true, false};
inline const NVAnnot::INFO kFreehandInfo{NVAnnot::TYPE_FREEHAND, 131, true, false};
inline const NVAnnot::INFO kPointInfo{NVAnnot::TYPE_POINT, 0, false, false};
inline const NVAnnot::INFO kTextInfo{NVAnnot::TYPE_TEXT, 0, true, true};

// Two vertices: a line from the first to the second.
inline ref_ptr<CTestAnnot> Line(const NVAnnot::INFO& info = kDistanceInfo, CPoint to = CPoint(40, 0)) {
    return ref_ptr<CTestAnnot>(new CTestAnnot(info, NVAnnot::ROI_NONE, NVAnnot::kMenuMeasure,
                                              {{NAnnot::VX_CROSS, NAnnot::ACTION_MOVE, CPoint(0, 0)},
                                               {NAnnot::VX_CROSS, NAnnot::ACTION_LINE, to}}));
}

// A closed triangle: the first vertex closes the figure.
inline ref_ptr<CTestAnnot> Triangle(NVAnnot::EROIType role = NVAnnot::ROI_MEASURE,
                                    const NVAnnot::INFO& info = kPolygonInfo) {
    return ref_ptr<CTestAnnot>(new CTestAnnot(info, role, NVAnnot::kMenuRegion,
                                              {{NAnnot::VX_NONE, NAnnot::ACTION_LINE, CPoint(0, 0)},
                                               {NAnnot::VX_NONE, NAnnot::ACTION_LINE, CPoint(40, 0)},
                                               {NAnnot::VX_NONE, NAnnot::ACTION_LINE, CPoint(0, 30)}}));
}

// A size x size grey image shown one to one on a colour surface of the
// same size, so that screen and image pixels coincide.
struct CShownImage {
    explicit CShownImage(int size = 200) {
        image = GreyImage(std::vector<int>(static_cast<std::size_t>(size * size), 60), 8, false, PI_MONOCHROME2,
                          nullptr, size);
        loader = new CFakeLoader;
        loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(128, 256), WF_LINEAR, 1, 0, WT_USER, L"test");
        context = new CVImageContext(image.get(), 0, loader.get());
        context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
        context->SetQuality(QUALITY_REPLICATION);
        context->SetShowImageAnnots(true);
        surface = std::make_unique<CVSurfaceGDI>(nullptr, eDisplayColor);
        surface->DrawImage(context.get(), CSize(size, size), 1.0);
    }
    // The surface's pixel as 0xRRGGBB.
    unsigned Pixel(int x, int y) {
        const auto* data = static_cast<const unsigned char*>(surface->GetData());
        const unsigned char* p = data + y * surface->GetStride() + x * 4;
        const unsigned v = static_cast<unsigned>(p[2]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[0];
        surface->ReleaseData(const_cast<unsigned char*>(data));
        return v;
    }

    std::unique_ptr<CDImage> image;
    ref_ptr<CFakeLoader> loader;
    ref_ptr<CVImageContext> context;
    std::unique_ptr<CVSurfaceGDI> surface;
};

} // namespace NTest
