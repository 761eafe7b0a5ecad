/*
 * Carries out the display commands on the image context that each is bound to. Execute reads the
 * value it is about to replace, where the command keeps one, and then writes the new one; Undo
 * writes the kept value back or applies the opposite step. Flip, rotate, invert, quality,
 * window/level and reset also write to the blended picture themselves, while pan and zoom go
 * through the viewport. Clone copies a command and binds the copy to another context, so a clone
 * saves the old value of its own context when it runs. The sort command has no context and looks
 * up its study in the viewing manager.
 */
#include "paneforge/viewing/viewcmds.h"

#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewport.h"
#include "basecraft/mdlogger.h"
#include "pixelvane/contextloader.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"
#include "widgetry/txttranslator.h"

#include <chrono>

namespace {

// The viewport that shows the context, or null: changes that a blended
// picture must follow go through it.
CUIViewport* ViewCmdViewportOf(CVImageContext* context) {
    // Null both for a context without a surface and for a surface whose window is no CUIViewport,
    // so callers test the result.
    CVSurface* surface = context->GetSurface();
    return surface ? dynamic_cast<CUIViewport*>(surface->GetWindow()) : nullptr;
}

// Times each reset as a measurement of the process-wide "ResetButton" counter.
class CResetCounterScope {
public:
    CResetCounterScope() : m_start(std::chrono::steady_clock::now()) {}
    // The result is reported when the scope ends: a success with the elapsed milliseconds,
    // otherwise a failure without a time.
    ~CResetCounterScope() {
        static CGCounter* counter = new CGCounter(L"ResetButton", false, true); // lives until the process ends
        if (m_success)
            counter->Succeeded(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start)
                                   .count());
        else
            counter->Failed();
    }
    // Not copyable, because each copy would report the same reset once more from its destructor.
    CResetCounterScope(const CResetCounterScope&) = delete;
    CResetCounterScope& operator=(const CResetCounterScope&) = delete;
    void SetSuccess() { m_success = true; }

private:
    std::chrono::steady_clock::time_point m_start;
    // Starts as false, so leaving the scope early counts as a failure without further code.
    bool m_success = false;
};

} // namespace

// ---- flip, rotate, invert, quality ----------------------------------------------------

CUIViewCmdFlip::CUIViewCmdFlip(bool horizontal, CVImageContext* context)
    : CUIViewContextCmdBase(1, false, context), m_horizontal(horizontal) {}

// Mirrors the picture along the chosen axis. A second flip along the same axis restores the first
// state, which is why Undo calls this too and no old value is saved.
bool CUIViewCmdFlip::Flip() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    for (CVImageContext* one : {context, GetBlendContext()}) {
        // GetBlendContext returns null when no picture is blended over this one.
        if (!one) continue;
        if (m_horizontal)
            one->FlipHorizontal();
        else
            one->FlipVertical();
    }
    return true;
}

bool CUIViewCmdFlip::Execute() { return Flip(); }

bool CUIViewCmdFlip::Undo() { return m_undoMode == 1 && Flip(); }

std::unique_ptr<CUIViewContextCmdBase> CUIViewCmdFlip::Clone(CVImageContext* context) const {
    // The copy first shares the context of this command; Bind then moves it to the given one. The
    // other Clone methods that copy and bind work the same way.
    auto copy = std::make_unique<CUIViewCmdFlip>(*this);
    copy->Bind(context);
    return copy;
}

CUIViewCmdRotate::CUIViewCmdRotate(bool left, CVImageContext* context)
    : CUIViewContextCmdBase(1, false, context), m_left(left) {}

bool CUIViewCmdRotate::Rotate(bool left) {
    CVImageContext* context = GetContext();
    if (!context) return false;
    if (left)
        context->Rotate_90_Left();
    else
        context->Rotate_90_Right();
    // The blended picture takes the resulting orientation instead of a quarter turn of its own, so
    // both end up the same even if they differed before.
    if (CVImageContext* blend = GetBlendContext()) blend->SetOrient(context->GetOrient());
    return true;
}

bool CUIViewCmdRotate::Execute() { return Rotate(m_left); }

// Turns the other way: a command made with left = true is undone by a quarter turn to the right.
bool CUIViewCmdRotate::Undo() { return m_undoMode == 1 && Rotate(!m_left); }

std::unique_ptr<CUIViewContextCmdBase> CUIViewCmdRotate::Clone(CVImageContext* context) const {
    auto copy = std::make_unique<CUIViewCmdRotate>(*this);
    copy->Bind(context);
    return copy;
}

CUIViewCmdInvert::CUIViewCmdInvert(bool inverted, CVImageContext* context)
    : CUIViewContextCmdBase(1, false, context), m_inverted(inverted) {}

bool CUIViewCmdInvert::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    // Read before the change, as Undo has no other source for the old state.
    m_saved = context->GetInverted();
    context->SetInverted(m_inverted);
    if (CVImageContext* blend = GetBlendContext()) blend->SetInverted(m_inverted);
    return true;
}

bool CUIViewCmdInvert::Undo() {
    CVImageContext* context = GetContext();
    if (m_undoMode != 1 || !context) return false;
    context->SetInverted(m_saved);
    // The blended picture has no saved value of its own; it gets that of the main picture, so the
    // two agree after an undo.
    if (CVImageContext* blend = GetBlendContext()) blend->SetInverted(m_saved);
    return true;
}

std::unique_ptr<CUIViewContextCmdBase> CUIViewCmdInvert::Clone(CVImageContext* context) const {
    auto copy = std::make_unique<CUIViewCmdInvert>(*this);
    copy->Bind(context);
    return copy;
}

CUIViewCmdQuality::CUIViewCmdQuality(EVQuality quality, CVImageContext* context)
    : CUIViewContextCmdBase(1, false, context), m_quality(quality) {}

bool CUIViewCmdQuality::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    // Saved from the main picture only, and Undo gives this value to the blended picture as well.
    m_saved = context->GetQuality();
    context->SetQuality(m_quality);
    if (CVImageContext* blend = GetBlendContext()) blend->SetQuality(m_quality);
    return true;
}

bool CUIViewCmdQuality::Undo() {
    CVImageContext* context = GetContext();
    if (m_undoMode != 1 || !context) return false;
    context->SetQuality(m_saved);
    if (CVImageContext* blend = GetBlendContext()) blend->SetQuality(m_saved);
    return true;
}

std::unique_ptr<CUIViewContextCmdBase> CUIViewCmdQuality::Clone(CVImageContext* context) const {
    auto copy = std::make_unique<CUIViewCmdQuality>(*this);
    copy->Bind(context);
    return copy;
}

// ---- pan and zoom ---------------------------------------------------------------------

CUIViewCmdPanning::CUIViewCmdPanning(const NVTransform::CSizeImg& delta, bool undoable, bool keep,
                                     CVImageContext* context)
    : CUIViewContextCmdBase(undoable ? 1 : 0, false, context), m_delta(delta), m_keep(keep) {}

bool CUIViewCmdPanning::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    const NVTransform::CSizeImg current = context->GetImageOffset();
    // Kept only for an undoable pan; in mode 0 Undo returns false before it would read the value.
    if (m_undoMode == 1) m_saved = current;
    // The delta is relative to the present offset: from (10, -4) a delta of (5, 2) leads to (15,
    // -2).
    Apply({current.cx + m_delta.cx, current.cy + m_delta.cy});
    return true;
}

bool CUIViewCmdPanning::Undo() {
    if (m_undoMode != 1 || !GetContext()) return false;
    // Goes back to the absolute offset from before Execute instead of subtracting the delta, so
    // pans made in between by other commands are taken back too.
    Apply(m_saved);
    return true;
}

// Through the viewport that shows the context, so that a blended picture
// moves along; directly when nothing shows it.
void CUIViewCmdPanning::Apply(const NVTransform::CSizeImg& offset) {
    // Needs a bound context; Execute and Undo check for one before they call this.
    CVImageContext* context = GetContext();
    if (!context->GetSurface()) {
        context->SetImageOffset(offset);
        return;
    }
    if (CUIViewport* viewport = ViewCmdViewportOf(context)) viewport->SetImageOffset(offset);
}

std::unique_ptr<CUIViewContextCmdBase> CUIViewCmdPanning::Clone(CVImageContext* context) const {
    auto copy = std::make_unique<CUIViewCmdPanning>(*this);
    copy->Bind(context);
    return copy;
}

CUIViewCmdZoom::CUIViewCmdZoom(const CVZoom& zoom, bool undoable, CVImageContext* context)
    : CUIViewContextCmdBase(undoable ? 1 : 0, false, context), m_zoom(zoom) {}

void CUIViewCmdZoom::Apply(const CVZoom& zoom) {
    CVImageContext* context = GetContext();
    // The same route as for panning: a context without a surface takes the zoom directly, one that
    // is shown gets it through its viewport.
    if (!context->GetSurface()) {
        context->SetZoom(zoom);
        return;
    }
    if (CUIViewport* viewport = ViewCmdViewportOf(context)) viewport->SetZoom(zoom);
}

bool CUIViewCmdZoom::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    // The zoom is absolute, so the old one cannot be worked out from m_zoom and has to be read
    // before Apply replaces it.
    m_saved = context->GetZoom();
    Apply(m_zoom);
    return true;
}

bool CUIViewCmdZoom::Undo() {
    if (m_undoMode != 1 || !GetContext()) return false;
    Apply(m_saved);
    return true;
}

std::unique_ptr<CUIViewContextCmdBase> CUIViewCmdZoom::Clone(CVImageContext* context) const {
    auto copy = std::make_unique<CUIViewCmdZoom>(*this);
    copy->Bind(context);
    return copy;
}

// ---- window/level and reset -----------------------------------------------------------

CUIViewCmdWindow::CUIViewCmdWindow(const CDWindowLevel& level, bool first, CVImageContext* context)
    : CUIViewContextCmdBase(2, false, context), m_level(level), m_first(first) {}

// A level without values that names the image's own window gives the
// picture that window back; the blended picture always takes the level.
bool CUIViewCmdWindow::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    bool ownWindow = false;
    // A level with values is used as it is, without a lookup. Otherwise the name decides: the
    // translator must know it as a "WindowLevelType", and its internal form must be "Image". A
    // name that is not found leaves ownWindow false, and the level is set like any other.
    if (!m_level.IsValid()) {
        CString internal;
        ownWindow = CTxtTranslator::Instance()->GetInternalString(&internal, m_level.GetDicomName(),
                                                                  L"WindowLevelType") &&
                    internal == L"Image";
    }
    // For an invalid level named as the image's own window the context drops back to that window,
    // while the blended picture below still receives m_level itself.
    if (ownWindow)
        context->ResetWindowLevel();
    else
        context->SetWindowLevel(m_level);
    if (CVImageContext* blend = GetBlendContext()) blend->SetWindowLevel(m_level);
    return true;
}

std::unique_ptr<CUIViewContextCmdBase> CUIViewCmdWindow::Clone(CVImageContext* context) const {
    auto copy = std::make_unique<CUIViewCmdWindow>(*this);
    copy->Bind(context);
    return copy;
}

CUIViewCmdReset::CUIViewCmdReset(bool clearUndo, CVImageContext* context)
    : CUIViewContextCmdBase(clearUndo ? 2 : 0, false, context), m_clearUndo(clearUndo) {}

bool CUIViewCmdReset::Execute() {
    // Created before the context is checked, so a reset without a context is counted as failed.
    CResetCounterScope scope;
    CVImageContext* context = GetContext();
    if (!context) return false;
    // Resets by handing the context its own initial loader again, not by setting single values.
    // The blended picture gets the default loader instead of the initial one of the main picture.
    context->SetContextLoader(context->GetContextLoaderInitial());
    if (CVImageContext* blend = GetBlendContext()) blend->SetContextLoader(IVContextLoader::GetDefault().get());
    // Set only after both pictures have their loader; the measured time therefore covers both.
    scope.SetSuccess();
    return true;
}

std::unique_ptr<CUIViewContextCmdBase> CUIViewCmdReset::Clone(CVImageContext* context) const {
    auto copy = std::make_unique<CUIViewCmdReset>(*this);
    copy->Bind(context);
    return copy;
}

// ---- annotation display switches and presets --------------------------------------------

CUIViewCmdShowAnnotCaliper::CUIViewCmdShowAnnotCaliper(bool show, CVImageContext* context)
    : CUIViewContextCmdBase(0, false, context), m_show(show) {}

bool CUIViewCmdShowAnnotCaliper::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    // The caliper switch is kept per annotation level. The level is read once, so the old value is
    // saved for the same level that is then changed; other levels keep theirs.
    const EVAnnotLevel level = context->GetAnnotLevel();
    m_saved = context->GetShowCaliper(level);
    context->SetShowCaliper(m_show, level);
    return true;
}

std::unique_ptr<CUIViewContextCmdBase> CUIViewCmdShowAnnotCaliper::Clone(CVImageContext* context) const {
    auto copy = std::make_unique<CUIViewCmdShowAnnotCaliper>(*this);
    copy->Bind(context);
    return copy;
}

CUIViewCmdAddWindowLevel::CUIViewCmdAddWindowLevel(std::unique_ptr<CDWindowLevel> level, CVImageContext* context)
    : CUIViewContextCmdBase(0, false, context), m_level(std::move(level)) {}

// The preset is held by a unique_ptr, which cannot be copied, so the copy gets a preset of its
// own; none stays none. Clone depends on this constructor.
CUIViewCmdAddWindowLevel::CUIViewCmdAddWindowLevel(const CUIViewCmdAddWindowLevel& other)
    : CUIViewContextCmdBase(other),
      m_level(other.m_level ? std::make_unique<CDWindowLevel>(*other.m_level) : nullptr) {}

CUIViewCmdAddWindowLevel& CUIViewCmdAddWindowLevel::operator=(const CUIViewCmdAddWindowLevel& other) {
    if (this == &other) return *this;
    // The base part has to be assigned by hand, or the target would keep its old context and undo
    // mode.
    CUIViewContextCmdBase::operator=(other);
    m_level = other.m_level ? std::make_unique<CDWindowLevel>(*other.m_level) : nullptr;
    return *this;
}

// The clone owns a separate preset, so either command may be destroyed first. Execute is that of
// the base class and only tells whether a context is bound.
std::unique_ptr<CUIViewContextCmdBase> CUIViewCmdAddWindowLevel::Clone(CVImageContext* context) const {
    auto copy = std::make_unique<CUIViewCmdAddWindowLevel>(*this);
    copy->Bind(context);
    return copy;
}

namespace {

// The getter and setter of the image context that each switch command uses.
template <class T, T (CVImageContext::*Get)() const, void (CVImageContext::*Set)(T)>
struct CViewSwitchAccess {
    // The member pointers are template arguments, so each switch is tied to its getter and setter
    // at compile time and a command object stores neither.
    static T Read(const CVImageContext& context) { return (context.*Get)(); }
    static void Write(CVImageContext& context, T value) { (context.*Set)(value); }
};

// Declared but not defined: a combination of T and N without a specialization below fails to
// compile when Execute is instantiated for it.
template <class T, int N>
struct CViewSwitch;
template <>
struct CViewSwitch<NVAnnot::EShutterState, 0>
    : CViewSwitchAccess<NVAnnot::EShutterState, &CVImageContext::GetShutterState, &CVImageContext::SetShutterState> {};
template <>
struct CViewSwitch<EVAnnotLevel, 0>
    : CViewSwitchAccess<EVAnnotLevel, &CVImageContext::GetAnnotLevel, &CVImageContext::SetAnnotLevel> {};
// Four switches share the type bool, so here N picks the accessor pair; exchanging two numbers
// would make the commands of those names change each other's switch.
template <>
struct CViewSwitch<bool, 1>
    : CViewSwitchAccess<bool, &CVImageContext::GetShowAnnotLabels, &CVImageContext::SetShowAnnotLabels> {};
template <>
struct CViewSwitch<bool, 2>
    : CViewSwitchAccess<bool, &CVImageContext::GetShowAnnotUserInfo, &CVImageContext::SetShowAnnotUserInfo> {};
template <>
struct CViewSwitch<bool, 3>
    : CViewSwitchAccess<bool, &CVImageContext::GetShowImageAnnots, &CVImageContext::SetShowImageAnnots> {};
template <>
struct CViewSwitch<bool, 4> : CViewSwitchAccess<bool, &CVImageContext::GetShowOverlays, &CVImageContext::SetShowOverlays> {};

} // namespace

// Defined here and not in the header, because CViewSwitch is known only in this place.
template <class T, int N>
bool CUIViewCmdT<T, N>::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    m_saved = CViewSwitch<T, N>::Read(*context);
    CViewSwitch<T, N>::Write(*context, m_value);
    return true;
}

// These instantiations provide the Execute bodies that the extern declarations in the header
// promise. A new switch needs a CViewSwitch specialization and a line here, as well as its extern
// declaration in the header.
template class CUIViewCmdT<NVAnnot::EShutterState, 0>;
template class CUIViewCmdT<EVAnnotLevel, 0>;
template class CUIViewCmdT<bool, 1>;
template class CUIViewCmdT<bool, 2>;
template class CUIViewCmdT<bool, 3>;
template class CUIViewCmdT<bool, 4>;

// ---- image order ----------------------------------------------------------------------

CUIViewCmdSortSeries::CUIViewCmdSortSeries(CUIViewingMgr* manager, const CGUID& studyUID, const CGUID& seriesUID,
                                           const CSortOrder& order)
    : CUIViewCmdBase(1, false), m_manager(manager), m_studyUID(studyUID), m_seriesUID(seriesUID), m_order(order),
      m_saved(order) {}

// The study is looked up by its UID on each call and no pointer to it is kept, so a study that the
// manager no longer knows gives false.
bool CUIViewCmdSortSeries::Execute() {
    CStudyInfo* info = m_manager ? m_manager->FindStudyInfo(m_studyUID) : nullptr;
    if (!info) return false;
    // The order in force must be read before sorting replaces it. Until Execute has run, m_saved
    // equals the new order.
    m_saved = info->GetSeriesImageSortOrder(m_seriesUID);
    info->SortSeriesImages(m_seriesUID, m_order, true);
    return true;
}

// Looks the study up again, since it may have gone since Execute; then nothing is sorted.
bool CUIViewCmdSortSeries::Undo() {
    CStudyInfo* info = m_manager ? m_manager->FindStudyInfo(m_studyUID) : nullptr;
    if (!info) return false;
    info->SortSeriesImages(m_seriesUID, m_saved, false);
    return true;
}
