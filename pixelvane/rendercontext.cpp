#include "pixelvane/rendercontext.h"

#include "basecraft/gkey.h"

namespace {

// A keyword of the list, else -1.
int Keyword(const CString& text, std::initializer_list<const wchar_t*> keywords) {
    int i = 0;
    for (const wchar_t* k : keywords) {
        if (text == k) return i;
        ++i;
    }
    return -1;
}

} // namespace

CVRenderContext& CVRenderContext::Defaults() {
    // Never destroyed: render contexts may be built while the process ends.
    static CVRenderContext* defaults = new CVRenderContext(0);
    return *defaults;
}

CVRenderContext::CVRenderContext(int) {}

CVRenderContext::CVRenderContext() : CVRenderContext(Defaults()) {
    m_windowLevel = CDWindowLevel(WT_NONE);
    m_inverted = false;
}

CVRenderContext::CVRenderContext(const CVRenderContext& other) { *this = other; }

CVRenderContext& CVRenderContext::operator=(const CVRenderContext& other) {
    m_windowLevel = other.m_windowLevel;
    m_inverted = other.m_inverted;
    m_quality = other.m_quality;
    m_zoom = other.m_zoom;
    m_orient = other.m_orient;
    m_offset = other.m_offset;
    m_annotLevel = other.m_annotLevel;
    m_shutterState = other.m_shutterState;
    m_caliperBasic = other.m_caliperBasic;
    m_caliperFull = other.m_caliperFull;
    m_showAnnots = other.m_showAnnots;
    m_showLabels = other.m_showLabels;
    m_showUserInfo = other.m_showUserInfo;
    m_showOverlays = other.m_showOverlays;
    m_cutlines = other.m_cutlines;
    m_cutlineLabels = other.m_cutlineLabels;
    m_filter = other.m_filter;
    return *this;
}

bool CVRenderContext::SetWindowLevel(const CDWindowLevel& windowLevel) {
    m_windowLevel = windowLevel;
    return true;
}
bool CVRenderContext::SetInverted(bool inverted) { return Assign(&m_inverted, inverted); }
bool CVRenderContext::SetQuality(EVQuality quality) { return Assign(&m_quality, quality); }
bool CVRenderContext::SetZoom(const CVZoom& zoom) { return Assign(&m_zoom, zoom); }
bool CVRenderContext::SetOrient(const CVOrient& orient) { return Assign(&m_orient, orient); }
bool CVRenderContext::SetImageOffset(const NVTransform::CSizeImg& offset) { return Assign(&m_offset, offset); }
bool CVRenderContext::SetAnnotLevel(EVAnnotLevel level) { return Assign(&m_annotLevel, level); }
bool CVRenderContext::SetShutterState(NVAnnot::EShutterState state) { return Assign(&m_shutterState, state); }
bool CVRenderContext::SetShowCaliperBasic(bool show) { return Assign(&m_caliperBasic, show); }
bool CVRenderContext::SetShowCaliperFull(bool show) { return Assign(&m_caliperFull, show); }
bool CVRenderContext::SetShowCaliper(bool show, EVAnnotLevel level) {
    if (level == ANNOT_LEVEL_BASIC) return SetShowCaliperBasic(show);
    if (level == ANNOT_LEVEL_FULL) return SetShowCaliperFull(show);
    return false;
}
bool CVRenderContext::SetShowImageAnnots(bool show) { return Assign(&m_showAnnots, show); }
bool CVRenderContext::SetShowAnnotLabels(bool show) { return Assign(&m_showLabels, show); }
bool CVRenderContext::SetShowAnnotUserInfo(bool show) { return Assign(&m_showUserInfo, show); }
bool CVRenderContext::SetShowOverlays(bool show) { return Assign(&m_showOverlays, show); }
bool CVRenderContext::SetCutlinesShow(EVCutlinesShow show) { return Assign(&m_cutlines, show); }
bool CVRenderContext::SetCutlinesShowLabels(bool show) { return Assign(&m_cutlineLabels, show); }
bool CVRenderContext::SetFilter(const ref_ptr<const CVFilter>& filter) { return Assign(&m_filter, filter); }

void CVRenderContext::FlipHorizontal() { m_orient.SetMirror(!m_orient.GetMirror()); }

void CVRenderContext::FlipVertical() {
    m_orient.SetTurns(m_orient.GetTurns() + 2);
    m_orient.SetMirror(!m_orient.GetMirror());
}

void CVRenderContext::InitCommonDefaults(CGKey& key) {
    CVRenderContext& d = Defaults();
    d.SetAnnotLevel(static_cast<EVAnnotLevel>(
        Keyword(key.GetTagCString(L"AnnotationLevel", L"FULL", false, true), {L"NONE", L"BASIC", L"FULL"})));
    d.SetShutterState(static_cast<NVAnnot::EShutterState>(
        Keyword(key.GetTagCString(L"MaskState", L"ACTIVATE", false, true), {L"NONE", L"SHOW", L"ACTIVATE"})));
}

void CVRenderContext::InitViewingDefaults(CGKey& key) {
    CVRenderContext& d = Defaults();
    d.SetShowAnnotLabels(key.GetTagDWORD(L"ShowLabels", 0) != 0);
    d.SetShowAnnotUserInfo(key.GetTagDWORD(L"ShowUserInfo", 0) != 0);
}

void CVRenderContext::InitCutlineDefaults(CGKey& key) {
    Defaults().SetCutlinesShowLabels(key.GetTagDWORD(L"ShowCutlineLabels", 1) != 0);
}
