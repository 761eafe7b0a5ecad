#include "pixelvane/imagecontext.h"

#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/imagestack.h"
#include "modelcore/lookuptable.h"
#include "modelcore/modalitylut.h"
#include "modelcore/palettecolorlut.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/annotviewport.h"
#include "pixelvane/contextloader.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/imagedata.h"
#include "pixelvane/rendercontext.h"
#include "pixelvane/surface.h"
#include "tagstream/tags.h"

#include <cmath>
#include <map>

namespace {

// Which image stack each context last built or was given its cutline sets for.
std::map<const CVImageContext*, ref_ptr<CDImageStack>>& StackRegistry() {
    static auto* registry = new std::map<const CVImageContext*, ref_ptr<CDImageStack>>;
    return *registry;
}

const NDcm::CTag kImagerPixelSpacing(0x0018, 0x1164);
const NDcm::CTag kPixelIntensityRelationship(0x0028, 0x1040);

// Modality calibration is refused for the X-ray angiography and
// radiofluoroscopy classes, whose spacing is at the detector.
bool IsDetectorSpacingClass(const CDImage* image) {
    const CString uid = image->GetClassUID().ToString();
    return uid == L"1.2.840.10008.5.1.4.1.1.12.1" || uid == L"1.2.840.10008.5.1.4.1.1.12.3";
}

long Round(double v) { return static_cast<long>(std::floor(v + 0.5)); }

bool SameWindow(const CDWindowLevel& a, const CDWindowLevel& b) {
    return Round(a.GetCenter()) == Round(b.GetCenter()) && Round(a.GetWidth()) == Round(b.GetWidth()) &&
           a.GetSlope() == b.GetSlope() && a.GetParam0() == b.GetParam0() &&
           a.GetWindowFunction() == b.GetWindowFunction() && a.GetPaletteColorLUT() == b.GetPaletteColorLUT();
}

const CDModalityLUT& IdentityModality() {
    static const CDModalityLUT* identity = new CDModalityLUT(0, 1);
    return *identity;
}

} // namespace

CVImageContext::CVImageContext(CDImage* image, int frame, IVContextLoader* loader)
    : m_image(image), m_frame(frame), m_initialLoader(loader), m_render(new CVRenderContext),
      m_autoWindowLevel(WT_AUTO) {
    SetContextLoader(loader);
    m_modified = false;
}

CVImageContext::CVImageContext(CDImage* image, int frame, IVContextLoader* loader, SDeferred)
    : m_image(image), m_frame(frame),
      m_loader(loader ? ref_ptr<IVContextLoader>(loader) : IVContextLoader::GetDefault()), m_initialLoader(loader),
      m_render(new CVRenderContext), m_autoWindowLevel(WT_AUTO) {
    m_loadPending = true;
}

ref_ptr<CVImageContext> CVImageContext::CreateDeferred(CDImage* image, int frame, IVContextLoader* loader) {
    return ref_ptr<CVImageContext>(new CVImageContext(image, frame, loader, SDeferred{}));
}

void CVImageContext::LoadNow() const {
    auto* self = const_cast<CVImageContext*>(this);
    self->SetContextLoader(m_loader.get());
    // What a desktop set meanwhile gives the cutline sets the load made.
    if (m_desktop) self->SetDesktop(m_desktop);
}

CVImageContext::CVImageContext(CDImage* image, int frame, CVRenderContext* renderContext)
    : m_image(image), m_frame(frame), m_render(new CVRenderContext), m_autoWindowLevel(WT_AUTO) {
    SetContextLoader(nullptr);
    if (renderContext) m_render = renderContext;
}

CVImageContext::~CVImageContext() {
    if (m_surface) m_surface->ReleaseImageContext();
    StackRegistry().erase(this);
}

CDStudy* CVImageContext::GetStudy() const {
    CDSeries* series = GetSeries();
    return series ? series->GetStudy() : nullptr;
}

CDSeries* CVImageContext::GetSeries() const { return m_image ? m_image->GetSeries() : nullptr; }

void CVImageContext::SetContextLoader(IVContextLoader* loader) {
    m_loadPending = false;
    // Held while the old reference goes: the loader may be the one held.
    const ref_ptr<IVContextLoader> held(loader);
    m_loader = loader ? held : IVContextLoader::GetDefault();
    m_modified = false;
    m_modalityLUT = nullptr;
    m_presentationLoaded = false;
    m_presentationTable = nullptr;
    m_shutterLoaded = false;
    m_spacingKnown = false;
    m_aspectKnown = false;
    m_autoWindowLevel = CDWindowLevel(WT_AUTO);

    // A filter the user chose survives the reload; the rest starts afresh
    // (other holders of the old render settings keep them).
    const ref_ptr<const CVFilter> filter = m_render->GetFilter();
    m_render = new CVRenderContext;
    m_render->SetFilter(filter);
    SetShowCaliper(IsModalityCalibrationEnabled(1), ANNOT_LEVEL_BASIC);
    SetShowCaliper(IsModalityCalibrationEnabled(2), ANNOT_LEVEL_FULL);

    CVDisplayedArea area;
    m_loader->LoadRenderContext(m_render.get(), &area, m_image, m_frame);
    ref_ptr<CVAnnot> shutter;
    RGR<CVAnnot> annots;
    RGR<CVAnnotCLS> cutlineSets;
    m_loader->LoadImageAnnots(&shutter, &annots, &cutlineSets, m_image, m_frame, area);
    if (shutter) {
        SetShutterState(NVAnnot::SHUTTER_ACTIVATE);
        SetShutter(shutter.get());
    }
    SetImageAnnots(&annots);
    if (!cutlineSets.IsEmpty()) {
        m_cutlinesCreated = true;
        m_cutlineSets = cutlineSets;
        RecordStack();
    }
    InvalidateSurface();
    m_modified = false;
}

void CVImageContext::RecordStack() const {
    const CDStudy* study = GetStudy();
    if (study && !study->GetImageStacks().IsEmpty()) StackRegistry()[this] = study->GetImageStacks()[0];
}

ref_ptr<CVImageContext> CVImageContext::CreateCopy(bool withAnnots) const {
    return CreateCopy(m_image, m_frame, withAnnots);
}

ref_ptr<CVImageContext> CVImageContext::CreateCopy(CDImage* image, int frame, bool withAnnots) const {
    LoadPending();
    ref_ptr<CVImageContext> copy(new CVImageContext(image, frame, new CVRenderContext(*m_render)));
    copy->m_loader = m_loader;
    copy->m_initialLoader = m_initialLoader;
    copy->m_defaultFilterApplied = m_defaultFilterApplied;
    copy->m_presentationLoaded = m_presentationLoaded;
    copy->m_presentationTable = m_presentationTable;
    if (withAnnots) {
        RGR<CVAnnot> copies;
        for (const ref_ptr<CVAnnot>& annot : m_annots) copies.Add(annot->CreateCopy().get());
        copy->AddImageAnnots(copies);
        if (m_shutterLoaded) copy->SetShutter(m_shutter ? m_shutter->CreateCopy().get() : nullptr);
        if (m_cutlinesCreated) {
            const RGR<CVAnnotCLS>& sets = copy->GetCutlineSets();
            for (int i = 0; i < std::min(sets.GetSize(), m_cutlineSets.GetSize()); ++i)
                sets[i]->SetVisibleFlag(m_cutlineSets[i]->GetVisibleFlag());
        }
    }
    copy->m_modified = false;
    return copy;
}

void CVImageContext::AttachSurface(CVSurface* surface) {
    LoadPending();
    m_surface = surface;
}

void CVImageContext::InvalidateSurface() const {
    if (m_surface) m_surface->Invalidate();
}

void CVImageContext::SetModifiedFlag() {
    m_modified = true;
    InvalidateSurface();
}

void CVImageContext::SetDesktop(CVDesktop* desktop) {
    if (desktop) {
        const CDStudy* study = GetStudy();
        if (study && !study->AreImageStacksComputed()) {
            // Cutlines made before were cut from stacks that are gone (or
            // from none): made anew on next use, which computes the stacks
            // then. Computing them here would read every image of the study
            // before the first one shows.
            m_cutlinesCreated = false;
        } else if (study && !study->GetImageStacks().IsEmpty()) {
            auto it = StackRegistry().find(this);
            if (it == StackRegistry().end() || it->second.get() != study->GetImageStacks()[0])
                m_cutlinesCreated = false;
        }
    }
    m_desktop = desktop;
    if (m_cutlinesCreated && GetCutlinesShow() != CUTLINES_NONE)
        for (const ref_ptr<CVAnnotCLS>& set : m_cutlineSets) set->SetDesktop(desktop);
}

// ---- geometry --------------------------------------------------------------

NVTransform::CPointImg CVImageContext::GetImageCenter() const {
    const CSize size = m_image->GetSize();
    return {size.cx / 2.0, size.cy / 2.0};
}

NVTransform::CSizeImg CVImageContext::GetImageOffset() const {
    LoadPending();
    return m_render->GetImageOffset();
}

void CVImageContext::SetImageOffset(const NVTransform::CSizeImg& offset) {
    LoadPending();
    if (m_render->SetImageOffset(offset)) SetModifiedFlag();
}

NVTransform::CPointImg CVImageContext::GetPannedImageCenter() const { return GetImageCenter() - GetImageOffset(); }

void CVImageContext::SetPannedImageCenter(const NVTransform::CPointImg& center) {
    SetImageOffset(GetImageCenter() - center);
}

NVTransform::CScale CVImageContext::ComputeScale(const NVTransform::CSizeImg& image,
                                                 const NVTransform::CSizeScr& screen) const {
    return NVTransform::ComputeScale(image, screen, GetZoom(), GetOrient(), GetPixelAspectRatio());
}

bool CVImageContext::GetPixelSpacing(double* x, double* y) const {
    LoadPending();
    if (!m_spacingKnown) {
        NVTransform::CSizeImg s = m_loader->GetUserPixelSpacing(m_image, m_frame);
        if (s.cx == 0 && s.cy == 0 && IsModalityCalibrationAllowed()) s = m_loader->GetPixelSpacing(m_image, m_frame);
        if (s.cx == 0 && s.cy == 0) return false;
        m_spacingX = s.cx;
        m_spacingY = s.cy;
        m_spacingKnown = true;
    }
    if (!(m_spacingX > 0 && m_spacingY > 0)) return false;
    *x = m_spacingX;
    *y = m_spacingY;
    return true;
}

bool CVImageContext::GetPixelSpacing(double* x, double* y, bool* imager) const {
    if (GetPixelSpacing(x, y)) {
        *imager = false;
        return true;
    }
    if (IsDetectorSpacingClass(m_image)) return false;
    RG<double> values;
    if (!m_image->GetValue(kImagerPixelSpacing, &values) || values.GetSize() != 2) return false;
    *x = values[0];
    *y = values[1];
    *imager = true;
    return true;
}

void CVImageContext::SetPixelSpacing(double x, double y) {
    LoadPending();
    m_spacingX = x;
    m_spacingY = y;
    m_spacingKnown = true;
    SetModifiedFlag();
}

double CVImageContext::GetPixelAspectRatio() const {
    LoadPending();
    if (m_aspectKnown) return m_aspect;
    double x = 0, y = 0;
    CSize ratio;
    if (GetPixelSpacing(&x, &y))
        m_aspect = x / y;
    else if (GetPixelAspectRatio(&ratio))
        m_aspect = static_cast<double>(ratio.cx) / ratio.cy;
    else
        m_aspect = 1;
    m_aspectKnown = true;
    return m_aspect;
}

bool CVImageContext::GetPixelAspectRatio(CSize* ratio) const {
    const CSize r = m_loader->GetPixelAspectRatio(m_image, m_frame);
    if (r.cx <= 0 || r.cy <= 0) return false;
    *ratio = r;
    return true;
}

// ---- render settings -------------------------------------------------------

#define LV_PASS_THROUGH(Type, Name)                                                                                    \
    Type CVImageContext::Get##Name() const {                                                                           \
        LoadPending();                                                                                                 \
        return m_render->Get##Name();                                                                                  \
    }                                                                                                                  \
    void CVImageContext::Set##Name(Type value) {                                                                       \
        LoadPending();                                                                                                 \
        if (m_render->Set##Name(value)) SetModifiedFlag();                                                             \
    }
LV_PASS_THROUGH(EVQuality, Quality)
LV_PASS_THROUGH(EVAnnotLevel, AnnotLevel)
LV_PASS_THROUGH(bool, ShowImageAnnots)
LV_PASS_THROUGH(bool, ShowAnnotUserInfo)
LV_PASS_THROUGH(bool, ShowAnnotLabels)
LV_PASS_THROUGH(NVAnnot::EShutterState, ShutterState)
LV_PASS_THROUGH(bool, ShowOverlays)
LV_PASS_THROUGH(bool, Inverted)
LV_PASS_THROUGH(bool, CutlinesShowLabels)
#undef LV_PASS_THROUGH

CVZoom CVImageContext::GetZoom() const {
    LoadPending();
    return m_render->GetZoom();
}
void CVImageContext::SetZoom(const CVZoom& zoom) {
    LoadPending();
    if (m_render->SetZoom(zoom)) SetModifiedFlag();
}
CVOrient CVImageContext::GetOrient() const {
    LoadPending();
    return m_render->GetOrient();
}
void CVImageContext::SetOrient(const CVOrient& orient) {
    LoadPending();
    if (m_render->SetOrient(orient)) SetModifiedFlag();
}

void CVImageContext::FlipHorizontal() {
    LoadPending();
    m_render->FlipHorizontal();
    SetModifiedFlag();
}
void CVImageContext::FlipVertical() {
    LoadPending();
    m_render->FlipVertical();
    SetModifiedFlag();
}
void CVImageContext::Rotate_90_Right() {
    LoadPending();
    m_render->RotateRight();
    SetModifiedFlag();
}
void CVImageContext::Rotate_90_Left() {
    LoadPending();
    m_render->RotateLeft();
    SetModifiedFlag();
}

void CVImageContext::SetShowCaliper(bool show, EVAnnotLevel level) {
    LoadPending();
    if (m_render->SetShowCaliper(show, level)) SetModifiedFlag();
}

bool CVImageContext::GetShowCaliper(EVAnnotLevel level) const {
    LoadPending();
    double x = 0, y = 0;
    if (!GetPixelSpacing(&x, &y)) return false;
    if (level == ANNOT_LEVEL_BASIC) return m_render->GetShowCaliperBasic();
    if (level == ANNOT_LEVEL_FULL) return m_render->GetShowCaliperFull();
    return false;
}

bool CVImageContext::IsModalityCalibrationEnabled(int level) const {
    const CString modality = m_image ? m_image->GetString(NDcm::tagModality) : CString();
    if (modality.IsEmpty()) return false;
    return CVAnnotViewport::IsCaliperEnabled(modality, level == 2);
}

bool CVImageContext::IsModalityCalibrationAllowed() const { return !IsDetectorSpacingClass(m_image); }

EVCutlinesShow CVImageContext::GetCutlinesShow() const {
    LoadPending();
    return m_render->GetCutlinesShow();
}

void CVImageContext::SetCutlinesShow(EVCutlinesShow show) {
    LoadPending();
    if (show != CUTLINES_NONE)
        for (const ref_ptr<CVAnnotCLS>& set : GetCutlineSets()) set->SetDesktop(m_desktop);
    if (m_render->SetCutlinesShow(show)) SetModifiedFlag();
}

ref_ptr<const CVFilter> CVImageContext::GetFilter() const {
    LoadPending();
    // The display settings' filter for the image, unless one was chosen.
    if (!m_defaultFilterApplied) {
        m_defaultFilterApplied = true;
        m_render->SetFilter(CVDisplaySettingsMgr::Instance()->GetDefaultImageFilter(m_image));
    }
    return m_render->GetFilter();
}

void CVImageContext::SetFilter(const ref_ptr<const CVFilter>& filter) {
    LoadPending();
    m_autoWindowLevel = CDWindowLevel(WT_NONE);
    m_defaultFilterApplied = true;
    m_render->SetFilter(filter);
}

// ---- window/level and lookup tables ----------------------------------------

const CDWindowLevel& CVImageContext::GetWindowLevelImpl(bool compute) const {
    LoadPending();
    const CDWindowLevel& current = m_render->GetWindowLevel();
    if (current.IsValid()) return current;
    CDWindowLevel result(current);
    switch (current.GetType()) {
    case WT_FULL_RANGE:
        if (!compute) return current;
        result = GetFullRangeWindowLevel();
        break;
    case WT_AUTO:
        if (!compute) return current;
        result = GetAutoWindowLevel();
        break;
    default: result = m_loader->LoadWindowLevel(m_image, m_frame); break;
    }
    if (!result.IsValid()) result = compute ? GetAutoWindowLevel() : CDWindowLevel(WT_AUTO);
    if (current.GetPaletteColorLUT() && !result.GetPaletteColorLUT())
        result = CDWindowLevel(result.GetRange(), current.GetPaletteColorLUT());
    m_render->SetWindowLevel(result);
    return m_render->GetWindowLevel();
}

const CDWindowLevel& CVImageContext::GetWindowLevel(bool compute) const {
    const CDWindowLevel& result = GetWindowLevelImpl(compute);
    if (!m_initialWindowLevel.IsValid()) m_initialWindowLevel = result;
    return result;
}

void CVImageContext::SetWindowLevel(const CDWindowLevel& windowLevel) {
    LoadPending();
    // Automatic and full range are worked out again for the frame and filter.
    const EDWindowType type = windowLevel.GetType();
    const CDWindowLevel stored = type == WT_AUTO || type == WT_FULL_RANGE ? CDWindowLevel(type) : windowLevel;
    m_render->SetWindowLevel(stored);
    InvalidateSurface();
    if (!m_initialWindowLevel.IsValid()) m_initialWindowLevel = stored;
}

void CVImageContext::ResetWindowLevel() {
    LoadPending();
    m_render->SetWindowLevel(m_initialWindowLevel);
    InvalidateSurface();
}

CDWindowLevel CVImageContext::GetAutoWindowLevel() const {
    LoadPending();
    if (m_autoWindowLevel.IsValid()) return m_autoWindowLevel;
    const int representative = m_image->GetRepresentativeFrame();
    // Asked without reading the frame: its read-ahead is kept for the decode.
    if (m_image->GetFrame(representative).HasEncodedData()) {
        m_autoWindowLevel = CVImageData::Get(m_image)->GetAutoWindowLevel(representative, GetModalityLUT());
        return m_autoWindowLevel;
    }
    return CVImageData::Get(m_image)->GetAutoWindowLevel(m_frame, GetModalityLUT());
}

CDWindowLevel CVImageContext::GetFullRangeWindowLevel() const {
    return CVImageData::Get(m_image)->GetWindowLevelFullRange(GetModalityLUT());
}

const CDModalityLUT& CVImageContext::GetModalityLUT() const {
    LoadPending();
    const ref_ptr<const CVFilter>& filter = m_render->GetFilter();
    if (filter && filter->IsDigitalSubtraction() &&
        m_image->GetString(kPixelIntensityRelationship).CompareNoCase(L"LOG") == 0)
        return IdentityModality();
    if (!m_modalityLUT) {
        m_modalityLUT = m_loader->LoadModalityLUT(m_image, m_frame);
        if (!m_modalityLUT) return IdentityModality();
    }
    return *m_modalityLUT;
}

const CDLookupTable* CVImageContext::GetPresentationTable() const {
    LoadPending();
    if (!m_presentationLoaded) {
        m_presentationTable = m_loader->LoadPresentationTable(m_image, m_frame);
        m_presentationLoaded = true;
    }
    return m_presentationTable.get();
}

bool CVImageContext::IsColorImage() const {
    return m_image->IsColor() || GetWindowLevel(false).GetPaletteColorLUT() != nullptr;
}

// ---- annotations -----------------------------------------------------------

int CVImageContext::GetAnnotLabelNumberMax() const {
    if (m_labelNumberMax < 0) {
        int mx = 0;
        for (const ref_ptr<CVAnnot>& annot : m_annots) mx = std::max(mx, annot->GetLabelNumber());
        m_labelNumberMax = mx;
    }
    return m_labelNumberMax;
}

void CVImageContext::AddImageAnnot(CVAnnot* annot) {
    LoadPending();
    if (annot) AddImageAnnotNumbered(annot, GetAnnotLabelNumberMax() + 1);
}

void CVImageContext::AddImageAnnots(const RGR<CVAnnot>& annots) {
    LoadPending();
    for (const ref_ptr<CVAnnot>& annot : annots)
        if (annot) AddImageAnnotNumbered(annot.get(), GetAnnotLabelNumberMax() + 1);
}

void CVImageContext::AddImageAnnotNumbered(CVAnnot* annot, int number) {
    annot->SetImageContext(this);
    annot->InitUserInfo(number);
    m_annots.Add(annot);
    if (m_labelNumberMax >= 0) m_labelNumberMax = std::max(m_labelNumberMax, annot->GetLabelNumber());
    if (annot->IsPersistable()) SetModifiedFlag();
    InvalidateSurface();
}

void CVImageContext::RemoveImageAnnot(const ref_ptr<CVAnnot>& annot) {
    LoadPending();
    RGR<CVAnnot> kept;
    bool found = false;
    for (const ref_ptr<CVAnnot>& a : m_annots) {
        if (a == annot && !found)
            found = true;
        else
            kept.Add(a.get());
    }
    if (!found) return;
    m_annots = kept;
    m_labelNumberMax = -1;
    annot->SetImageContext(nullptr);
    if (annot->IsPersistable()) SetModifiedFlag();
    InvalidateSurface();
}

void CVImageContext::RemoveAllImageAnnots() {
    LoadPending();
    if (m_annots.IsEmpty()) return;
    for (const ref_ptr<CVAnnot>& annot : m_annots) {
        annot->InvalidateSurface();
        if (annot->IsPersistable()) m_modified = true;
    }
    m_annots.RemoveAll();
    m_labelNumberMax = -1;
    InvalidateSurface();
}

void CVImageContext::SetImageAnnots(RGR<CVAnnot>* annots) {
    LoadPending();
    if (annots->IsEmpty() && m_annots.IsEmpty()) return;
    for (const ref_ptr<CVAnnot>& annot : m_annots) annot->SetImageContext(nullptr);
    std::swap(m_annots, *annots);
    m_labelNumberMax = -1;
    for (const ref_ptr<CVAnnot>& annot : m_annots) annot->SetImageContext(this);
    SetModifiedFlag();
}

CVAnnot* CVImageContext::GetShutter() const {
    LoadPending();
    if (!m_shutterLoaded) {
        const ref_ptr<CVAnnot> loaded = m_loader->LoadDisplayShutter(m_image, m_frame);
        const_cast<CVImageContext*>(this)->SetShutter(loaded.get());
    }
    return m_shutter.get();
}

void CVImageContext::SetShutter(CVAnnot* shutter) {
    LoadPending();
    if (m_shutterLoaded && m_shutter.get() == shutter) return;
    if (m_shutter && m_shutter.get() != shutter) {
        m_shutter->SetImageContext(nullptr);
        SetModifiedFlag();
    }
    const bool wasLoaded = m_shutterLoaded;
    m_shutterLoaded = true;
    m_shutter = shutter;
    if (shutter) shutter->SetImageContext(this);
    if (wasLoaded) InvalidateSurface();
}

void CVImageContext::CreateCutlines() const {
    m_cutlinesCreated = true;
    m_cutlineSets.RemoveAll();
    const CDStudy* study = GetStudy();
    if (!study) return;
    for (const ref_ptr<CDImageStack>& stack : study->GetImageStacks()) {
        if (!stack->CheckFrameOfReference(m_image) || !stack->IntersectsWith(m_image)) continue;
        const ref_ptr<CVAnnotCLS> set = CVAnnotCLS::CreateInstance(stack.get());
        if (!set) continue;
        m_cutlineSets.Add(set.get());
        set->SetImageContext(const_cast<CVImageContext*>(this));
    }
    RecordStack();
}

const RGR<CVAnnotCLS>& CVImageContext::GetCutlineSets() const {
    LoadPending();
    if (!m_cutlinesCreated) CreateCutlines();
    return m_cutlineSets;
}

void CVImageContext::ToggleShowCutlineSet(int index) {
    LoadPending();
    if (index < 0 || index >= m_cutlineSets.GetSize()) return;
    CVAnnotCLS* set = m_cutlineSets[index];
    set->SetVisibleFlag(!set->GetVisibleFlag());
}

bool CVImageContext::IsModified() const {
    if (m_loadPending) return false;
    if (m_modified) return true;
    if (m_initialWindowLevel.IsValid() && !SameWindow(m_initialWindowLevel, m_render->GetWindowLevel())) return true;
    for (const ref_ptr<CVAnnot>& annot : m_annots)
        if (annot->IsModified()) return true;
    return m_shutterLoaded && m_shutter && m_shutter->IsModified();
}
