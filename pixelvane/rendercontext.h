// CVRenderContext: how one image is rendered (window/level, inversion,
// quality, zoom, orientation, pan, shown layers, shutter state, cutline
// display, filter). Shared by image contexts on the user-interface thread;
// new ones start from the process-wide defaults.
#pragma once

#include "basecraft/refobject.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/filter.h"
#include "pixelvane/orient.h"
#include "pixelvane/transform.h"

class CGKey;

class CVRenderContext {
public:
    // A copy of the process-wide defaults with no window/level and no inversion.
    CVRenderContext();
    // The defaults object itself (the argument only tells it apart).
    explicit CVRenderContext(int);
    CVRenderContext(const CVRenderContext& other);
    CVRenderContext& operator=(const CVRenderContext& other);

    // Not interlocked: references are taken and let go on one thread.
    void AddRef() const { ++m_refs; }
    void Release() const {
        if (--m_refs == 0) delete this;
    }

    const CDWindowLevel& GetWindowLevel() const { return m_windowLevel; }
    bool GetInverted() const { return m_inverted; }
    const EVQuality& GetQuality() const { return m_quality; }
    const CVZoom& GetZoom() const { return m_zoom; }
    const CVOrient& GetOrient() const { return m_orient; }
    const NVTransform::CSizeImg& GetImageOffset() const { return m_offset; }
    const EVAnnotLevel& GetAnnotLevel() const { return m_annotLevel; }
    const NVAnnot::EShutterState& GetShutterState() const { return m_shutterState; }
    const bool& GetShowCaliperBasic() const { return m_caliperBasic; }
    const bool& GetShowCaliperFull() const { return m_caliperFull; }
    const bool& GetShowImageAnnots() const { return m_showAnnots; }
    const bool& GetShowAnnotLabels() const { return m_showLabels; }
    const bool& GetShowAnnotUserInfo() const { return m_showUserInfo; }
    const bool& GetShowOverlays() const { return m_showOverlays; }
    const EVCutlinesShow& GetCutlinesShow() const { return m_cutlines; }
    const bool& GetCutlinesShowLabels() const { return m_cutlineLabels; }
    const ref_ptr<const CVFilter>& GetFilter() const { return m_filter; }

    // Each answers whether the value changed.
    bool SetWindowLevel(const CDWindowLevel& windowLevel);
    bool SetInverted(bool inverted);
    bool SetQuality(EVQuality quality);
    bool SetZoom(const CVZoom& zoom);
    bool SetOrient(const CVOrient& orient);
    bool SetImageOffset(const NVTransform::CSizeImg& offset);
    bool SetAnnotLevel(EVAnnotLevel level);
    bool SetShutterState(NVAnnot::EShutterState state);
    bool SetShowCaliperBasic(bool show);
    bool SetShowCaliperFull(bool show);
    // Level 1 is the basic caliper, 2 the full one; others change nothing.
    bool SetShowCaliper(bool show, EVAnnotLevel level);
    bool SetShowImageAnnots(bool show);
    bool SetShowAnnotLabels(bool show);
    bool SetShowAnnotUserInfo(bool show);
    bool SetShowOverlays(bool show);
    bool SetCutlinesShow(EVCutlinesShow show);
    bool SetCutlinesShowLabels(bool show);
    // Filters are compared by identity.
    bool SetFilter(const ref_ptr<const CVFilter>& filter);

    void FlipHorizontal();
    void FlipVertical();
    void RotateLeft() { m_orient.RotateLeft(); }
    void RotateRight() { m_orient.RotateRight(); }

    // Start-up settings into the defaults; contexts built before keep theirs.
    // "AnnotationLevel" and "MaskState" (keywords, stored when missing).
    static void InitCommonDefaults(CGKey& key);
    // "ShowLabels" and "ShowUserInfo".
    static void InitViewingDefaults(CGKey& key);
    // "ShowCutlineLabels".
    static void InitCutlineDefaults(CGKey& key);
    static CVRenderContext& Defaults();

private:
    ~CVRenderContext() = default;
    template <class T>
    static bool Assign(T* member, const T& value) {
        if (*member == value) return false;
        *member = value;
        return true;
    }

    mutable int m_refs = 0;
    CDWindowLevel m_windowLevel;
    bool m_inverted = false;
    EVQuality m_quality = QUALITY_INTERPOLATION;
    CVZoom m_zoom;
    CVOrient m_orient;
    NVTransform::CSizeImg m_offset;
    EVAnnotLevel m_annotLevel = ANNOT_LEVEL_FULL;
    NVAnnot::EShutterState m_shutterState = NVAnnot::SHUTTER_ACTIVATE;
    bool m_caliperBasic = false;
    bool m_caliperFull = false;
    bool m_showAnnots = true;
    bool m_showLabels = false;
    bool m_showUserInfo = false;
    bool m_showOverlays = true;
    EVCutlinesShow m_cutlines = CUTLINES_NONE;
    bool m_cutlineLabels = false;
    ref_ptr<const CVFilter> m_filter;
};
