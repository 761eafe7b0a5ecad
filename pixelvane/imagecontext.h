// CVImageContext: the viewing state of one frame of one image: its shared
// render settings, annotations, shutter and cutline sets, and the values
// that depend on the image and on where the state came from (window/level,
// modality and presentation LUTs, pixel spacing, aspect ratio), worked out
// on first use. Shared through ref_ptr on the user-interface thread.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/orient.h"
#include "pixelvane/transform.h"

#include <atomic>

class CDImage;
class CDLookupTable;
class CDModalityLUT;
class CDSeries;
class CDStudy;
class CVAnnot;
class CVAnnotCLS;
class CVDesktop;
class CVFilter;
class CVRenderContext;
class CVSurface;
class IVContextLoader;
class CSize;

class CVImageContext {
public:
    // A null loader is the default loader; the whole initial load runs here.
    CVImageContext(CDImage* image, int frame, IVContextLoader* loader);
    // The same context with its initial load put off until its state is
    // first asked for or changed: a stack of many images then reads no
    // image's file until the image is shown.
    static ref_ptr<CVImageContext> CreateDeferred(CDImage* image, int frame, IVContextLoader* loader);
    // The default loader's state, then the given render context in place of
    // the loaded one (none: the loaded one stays).
    CVImageContext(CDImage* image, int frame, CVRenderContext* renderContext);
    CVImageContext(const CVImageContext&) = delete;
    CVImageContext& operator=(const CVImageContext&) = delete;

    void AddRef() const { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() const {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    ref_ptr<CVImageContext> CreateCopy(CDImage* image, int frame, bool withAnnots) const;
    ref_ptr<CVImageContext> CreateCopy(bool withAnnots) const;

    CDImage* GetImage() const { return m_image; }
    int GetFrameIndex() const { return m_frame; }
    CDStudy* GetStudy() const;
    CDSeries* GetSeries() const;
    CVRenderContext* GetRenderContext() {
        LoadPending();
        return m_render.get();
    }
    const CVRenderContext* GetRenderContext() const {
        LoadPending();
        return m_render.get();
    }

    void SetContextLoader(IVContextLoader* loader);
    IVContextLoader* GetContextLoader() const { return m_loader.get(); }
    IVContextLoader* GetContextLoaderInitial() const { return m_initialLoader.get(); }

    // Loads a put-off context first: what a surface draws is the loaded state.
    void AttachSurface(CVSurface* surface);
    void DetachSurface(const CVSurface*) { m_surface = nullptr; }
    CVSurface* GetSurface() const { return m_surface; }
    void InvalidateSurface() const;
    void SetDesktop(CVDesktop* desktop);
    CVDesktop* GetDesktop() const { return m_desktop; }

    // Geometry.
    NVTransform::CPointImg GetImageCenter() const;
    NVTransform::CSizeImg GetImageOffset() const;
    void SetImageOffset(const NVTransform::CSizeImg& offset);
    NVTransform::CPointImg GetPannedImageCenter() const;
    void SetPannedImageCenter(const NVTransform::CPointImg& center);
    NVTransform::CScale ComputeScale(const NVTransform::CSizeImg& image, const NVTransform::CSizeScr& screen) const;
    bool GetPixelSpacing(double* x, double* y) const;
    // imager: the values are the detector's Imager Pixel Spacing.
    bool GetPixelSpacing(double* x, double* y, bool* imager) const;
    void SetPixelSpacing(double x, double y);
    double GetPixelAspectRatio() const;
    bool GetPixelAspectRatio(CSize* ratio) const;

    // Render settings; a change marks the context modified.
    EVQuality GetQuality() const;
    void SetQuality(EVQuality quality);
    CVZoom GetZoom() const;
    void SetZoom(const CVZoom& zoom);
    CVOrient GetOrient() const;
    void SetOrient(const CVOrient& orient);
    EVAnnotLevel GetAnnotLevel() const;
    void SetAnnotLevel(EVAnnotLevel level);
    bool GetShowImageAnnots() const;
    void SetShowImageAnnots(bool show);
    bool GetShowAnnotUserInfo() const;
    void SetShowAnnotUserInfo(bool show);
    bool GetShowAnnotLabels() const;
    void SetShowAnnotLabels(bool show);
    NVAnnot::EShutterState GetShutterState() const;
    void SetShutterState(NVAnnot::EShutterState state);
    bool GetShowOverlays() const;
    void SetShowOverlays(bool show);
    bool GetInverted() const;
    void SetInverted(bool inverted);
    bool GetCutlinesShowLabels() const;
    void SetCutlinesShowLabels(bool show);
    void FlipHorizontal();
    void FlipVertical();
    void Rotate_90_Right();
    void Rotate_90_Left();
    void SetShowCaliper(bool show, EVAnnotLevel level);
    // Only with a pixel spacing.
    bool GetShowCaliper(EVAnnotLevel level) const;
    EVCutlinesShow GetCutlinesShow() const;
    void SetCutlinesShow(EVCutlinesShow show);
    ref_ptr<const CVFilter> GetFilter() const;
    void SetFilter(const ref_ptr<const CVFilter>& filter);

    // Window/level and lookup tables.
    const CDWindowLevel& GetWindowLevel(bool compute) const;
    void SetWindowLevel(const CDWindowLevel& windowLevel);
    void ResetWindowLevel();
    CDWindowLevel GetAutoWindowLevel() const;
    CDWindowLevel GetFullRangeWindowLevel() const;
    const CDModalityLUT& GetModalityLUT() const;
    const CDLookupTable* GetPresentationTable() const;
    bool IsColorImage() const;

    // Annotations.
    const RGR<CVAnnot>& GetImageAnnots() const {
        LoadPending();
        return m_annots;
    }
    void AddImageAnnot(CVAnnot* annot);
    // Each numbered as AddImageAnnot one after the other would number it,
    // in time linear in their count.
    void AddImageAnnots(const RGR<CVAnnot>& annots);
    void RemoveImageAnnot(const ref_ptr<CVAnnot>& annot);
    void RemoveAllImageAnnots();
    // An annotation of the context was given another number: the highest
    // number is looked for anew when next needed.
    void ForgetAnnotLabelNumberMax() { m_labelNumberMax = -1; }
    // The caller's list receives the previous annotations.
    void SetImageAnnots(RGR<CVAnnot>* annots);
    CVAnnot* GetShutter() const;
    void SetShutter(CVAnnot* shutter);
    const RGR<CVAnnotCLS>& GetCutlineSets() const;
    void ToggleShowCutlineSet(int index);

    // False for a context whose initial load is still put off.
    bool IsModified() const;

private:
    struct SDeferred {};
    CVImageContext(CDImage* image, int frame, IVContextLoader* loader, SDeferred);
    ~CVImageContext();
    // The initial load of a put-off context, at its first use.
    void LoadPending() const {
        if (m_loadPending) LoadNow();
    }
    void LoadNow() const;
    void SetModifiedFlag();
    // Whether the caliper is on for the image's modality at the level.
    bool IsModalityCalibrationEnabled(int level) const;
    bool IsModalityCalibrationAllowed() const;
    // The highest number of the annotations, 0 without any; kept as they
    // come in, so that adding them one at a time takes linear time.
    int GetAnnotLabelNumberMax() const;
    // Adds the annotation, numbered number when it has no number yet.
    void AddImageAnnotNumbered(CVAnnot* annot, int number);
    const CDWindowLevel& GetWindowLevelImpl(bool compute) const;
    void CreateCutlines() const;
    void RecordStack() const;

    mutable std::atomic<long> m_refs{0};
    mutable bool m_loadPending = false;
    // GetAnnotLabelNumberMax's answer; -1 when it must be looked for.
    mutable int m_labelNumberMax = -1;
    CDImage* m_image;
    int m_frame;
    CVSurface* m_surface = nullptr;
    ref_ptr<IVContextLoader> m_loader;
    ref_ptr<IVContextLoader> m_initialLoader;
    ref_ptr<CVRenderContext> m_render;
    bool m_modified = false;
    RGR<CVAnnot> m_annots;
    mutable CDWindowLevel m_autoWindowLevel;
    mutable CDWindowLevel m_initialWindowLevel;
    mutable bool m_defaultFilterApplied = false;
    mutable bool m_spacingKnown = false;
    mutable double m_spacingX = 0;
    mutable double m_spacingY = 0;
    mutable bool m_aspectKnown = false;
    mutable double m_aspect = 1;
    mutable const CDModalityLUT* m_modalityLUT = nullptr;
    mutable bool m_presentationLoaded = false;
    mutable ref_ptr<const CDLookupTable> m_presentationTable;
    mutable bool m_shutterLoaded = false;
    ref_ptr<CVAnnot> m_shutter;
    mutable bool m_cutlinesCreated = false;
    mutable RGR<CVAnnotCLS> m_cutlineSets;
    CVDesktop* m_desktop = nullptr;
};
