// Test doubles of the display engine's later partners: an annotation and a
// cutline set that record what is done to them, a context loader whose
// answers the test sets, and a surface that counts its invalidations.
#pragma once

#include "modelcore/lookuptable.h"
#include "modelcore/modalitylut.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/contextloader.h"
#include "pixelvane/rendercontext.h"
#include "pixelvane/surface.h"
#include "platform/ui/menu.h"

namespace NTest {

// The fakes here stand in for partners of the display engine so that a test can set their answers
// and read back how often they were called. CFakeAnnotT holds the overrides once, and CFakeAnnot
// and CFakeCLS lay them over two different bases. CSwitchedFactory hands such fakes out through
// the factory interface, while CFakeLoader adds them to the lists it is asked to fill. State sits
// in public members: a test sets the answers before the call and reads the counters after it.
inline const NVAnnot::INFO kFakeAnnotInfo{NVAnnot::TYPE_MARKER, 0, true, true};

// Self is the class deriving from this template, so that a copy has the derived type. It must be
// constructible without arguments, because both copy methods use a plain new Self.
template <class Base, class Self>
class CFakeAnnotT : public Base {
public:
    explicit CFakeAnnotT(NVAnnot::EROIType role = NVAnnot::ROI_NONE, const NVAnnot::INFO& info = kFakeAnnotInfo)
        : Base(info, std::make_unique<CVAnnot::CSettings>(role)) {}
    int m_invalidated = 0;
    int m_drawn = 0;
    int m_contextChanges = 0;
    UINT m_distance = 0;
    // Counts each call, even one that passes the same context or null, and otherwise only stores
    // the pointer. The base's own handling does not run here.
    void SetImageContext(CVImageContext* c) override {
        ++m_contextChanges;
        this->StoreImageContext(c);
    }
    // The last access as a move would set it.
    void Touch(COstrelTick tick) { this->SetLastAccessTime(tick); }
    // A copy is a fresh object: counters at zero, distance 0, visible, and the default role,
    // whatever the source held.
    ref_ptr<CVAnnot> CreateCopy() override { return new Self; }
    ref_ptr<CVAnnot> CreateCopyTransformed(const CVTransform&) override { return new Self; }
    bool IsVisible() const override { return m_visible; }
    // IsVisible and this method read the same flag, so hiding the fake through SetVisibleFlag
    // changes both answers.
    bool GetVisibleFlag() const override { return m_visible; }
    void SetVisibleFlag(bool v) override { m_visible = v; }
    void SetInitialScreenPos(CVImageContext*, CPoint, UINT) override {}
    // The point is ignored, so a test that ranks annotations by distance has to set m_distance on
    // each of them.
    UINT GetDistanceSquare(CPoint) const override { return m_distance; }
    HICON GetCursor(CPoint) const override { return nullptr; }
    void Draw() override { ++m_drawn; }
    void InvalidateSurface() override { ++m_invalidated; }
    void Move(CSize, CPoint) override {}
    void OnMoveCompleted() override {}
    void FixatePoint() override {}
    CRect GetRectImgROI() override { return CRect(); }
    NVTransform::CSizeImg GetSizeImg() override { return {}; }
    bool ComputeStatistics(CVStatistics*) const override { return false; }
    void SetText(const CString&) override {}
    bool IsInTextEditArea(CPoint) const override { return false; }
    std::unique_ptr<CMenu> CreatePopupMenu() override { return nullptr; }
    void WriteTo(NDcm::CSet*, const CVOrient&, bool) const override {}
    bool ReadFrom(const NDcm::CSet&, const CVDisplayedArea&) override { return false; }
    void CopyStateFrom(const CVAnnot*) override {}
    void ApplyShutter() override {}
    bool ReadShutterFrom(const CDDicomIOD*) override { return false; }
    void WriteShutterTo(CDDicomIOD*) const override {}
    // Equality is identity: a fake equals itself only, so a result of CreateCopy never equals its
    // source.
    bool Equals(const CVAnnot* other) const override { return other == this; }

private:
    bool m_visible = true;
};

// BindAsBase names CVAnnot explicitly and so bypasses the counting override; that call by itself
// leaves m_contextChanges as it was.
class CFakeAnnot : public CFakeAnnotT<CVAnnot, CFakeAnnot> {
public:
    using CFakeAnnotT::CFakeAnnotT;
    // The base's own binding, with its redraws and notification.
    void BindAsBase(CVImageContext* c) { CVAnnot::SetImageContext(c); }
};

// The base constructors are not inherited here, so a CLS fake is made with the default role and
// info.
class CFakeCLS : public CFakeAnnotT<CVAnnotCLS, CFakeCLS> {
public:
    // The last desktop passed to SetDesktop, null until then; the fake does not own it.
    CVDesktop* m_desktop = nullptr;
    CGUID GetIntersectImageUID(CPoint) override { return CGUID(CString()); }
    CGUID StartDrag(CPoint) override { return CGUID(CString()); }
    CGUID EndDrag(bool) override { return CGUID(CString()); }
    void SetDesktop(CVDesktop* desktop) override { m_desktop = desktop; }
};

// A factory registered once per test program that makes fakes only while a
// test switches it on; registered factories cannot leave.
class CSwitchedFactory : public NVAnnot::CFactory {
public:
    static CSwitchedFactory& Get() {
        // The lambda runs on the first call only, so the factory is registered once however many
        // tests call Get.
        static CSwitchedFactory* const factory = [] {
            auto* f = new CSwitchedFactory;
            NVAnnot::CFactory::Register(f);
            return f;
        }();
        return *factory;
    }
    // There is one factory per process, so this switch and m_legacyAsked carry over from test to
    // test. A test that switches it on has to switch it off again, and should compare the counter
    // with its earlier value.
    bool m_on = false;
    int m_legacyAsked = 0;
    ref_ptr<CVAnnot> CreateInstance(NVAnnot::EType, NVAnnot::EROIType role) override {
        return m_on ? new CFakeAnnot(role) : nullptr;
    }
    ref_ptr<CVAnnotCLS> CreateCLSInstance(CDImageStack*) override { return m_on ? new CFakeCLS : nullptr; }
    ref_ptr<CVAnnot> CreateAnnotFrom(const NDcm::CSet&, const CVDisplayedArea&) override {
        return m_on ? new CFakeAnnot : nullptr;
    }
    ref_ptr<CVAnnot> CreateShutterFrom(const CDDicomIOD*) override {
        return m_on ? new CFakeAnnot(NVAnnot::ROI_SHUTTER) : nullptr;
    }
    // The fake is added whatever m_on says; only the return value follows the switch. The list
    // must not be null.
    bool CreateAnnotsFromLegacyImage(CDImage*, int, RGR<CVAnnot>* annots) override {
        ++m_legacyAsked;
        annots->Add(new CFakeAnnot);
        return m_on;
    }
};

// Answers what the test put in; counts what it is asked.
class CFakeLoader : public IVContextLoader {
public:
    CDModalityLUT m_modality;
    CDWindowLevel m_window{WT_AUTO};
    // Empty until a test sets it, and LoadPresentationTable then returns an empty pointer.
    ref_ptr<const CDLookupTable> m_presentation;
    bool m_inverted = false;
    CVOrient m_orient;
    ref_ptr<CVAnnot> m_shutter;
    int m_annotCount = 0;
    NVTransform::CSizeImg m_spacing, m_userSpacing;
    CSize m_aspect{0, 0};
    int m_renderLoads = 0, m_modalityLoads = 0, m_spacingAsked = 0;

    CString GetLabel() const override { return L"fake"; }
    CGUID GetStudyUID() const override { return CGUID(CString(L"1.2.3")); }
    // Only inversion and orientation are written; the displayed area is left as the caller passed
    // it, and the result is true every time.
    bool LoadRenderContext(CVRenderContext* rc, CVDisplayedArea*, const CDImage*, int) override {
        ++m_renderLoads;
        rc->SetInverted(m_inverted);
        rc->SetOrient(m_orient);
        return true;
    }
    const CDModalityLUT* LoadModalityLUT(const CDImage*, int) override {
        ++m_modalityLoads;
        // The address of a member: it holds only while the loader lives, and a later change to
        // m_modality shows through pointers already handed out.
        return &m_modality;
    }
    CDWindowLevel LoadWindowLevel(const CDImage*, int) override { return m_window; }
    ref_ptr<const CDLookupTable> LoadPresentationTable(const CDImage*, int) override { return m_presentation; }
    void LoadImageAnnots(ref_ptr<CVAnnot>* mask, RGR<CVAnnot>* annots, RGR<CVAnnotCLS>*, const CDImage*, int,
                         const CVDisplayedArea&) override {
        // Each call makes new fakes, so loading twice with m_annotCount 2 adds four objects. The
        // mask is the same shared m_shutter each time and overwrites what the caller had, even
        // when it is empty.
        for (int i = 0; i < m_annotCount; ++i) annots->Add(new CFakeAnnot);
        *mask = m_shutter;
    }
    ref_ptr<CVAnnot> LoadDisplayShutter(const CDImage*, int) override { return {}; }
    NVTransform::CSizeImg GetPixelSpacing(const CDImage*, int) override {
        // Counts requests for the pixel spacing only; those for the user spacing are not counted.
        ++m_spacingAsked;
        return m_spacing;
    }
    NVTransform::CSizeImg GetUserPixelSpacing(const CDImage*, int) override { return m_userSpacing; }
    CSize GetPixelAspectRatio(const CDImage*, int) override { return m_aspect; }
    bool SaveImageContexts(const RGR<CVImageContext>&, bool) override { return false; }
};

// Pixel storage is not needed to bind contexts and build LUTs.
class CFakeSurface : public CVSurface {
public:
    explicit CFakeSurface(EVDisplayMode mode = eDisplayStaticGray, CWnd* window = nullptr) : CVSurface(window, mode) {}
    // A palette that reverses the grey levels, to tell the palette stage.
    void ReversePalette() {
        // Level 0 becomes 255, 100 becomes 155 and 255 becomes 0. The values are written outright,
        // not swapped, so a second call leaves the palette reversed.
        for (int i = 0; i < 256; ++i) LUTToPalette()[static_cast<std::size_t>(i)] = static_cast<BYTE>(255 - i);
    }
    void ClearOverlays() override {}
    void Update(CDC*) override {}
    void PrepareOffScreenDCX(CSize) override {}
    void FillSolidRect(const CRect&, COLORREF) override {}
    // There are no pixels behind this surface, so code under test must not write through the
    // pointer.
    void* GetData() override { return nullptr; }
    void ReleaseData(void*) override {}
    CDC* GetDC() override { return nullptr; }
    void ReleaseDC(CDC*) override {}
    int GetIndexedColorCount() const override { return 0; }
    int GetBitCount() const override { return 8; }
    int GetStride() const override { return 0; }
};

} // namespace NTest
