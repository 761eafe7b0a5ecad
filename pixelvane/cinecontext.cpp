#include "pixelvane/cinecontext.h"

#include "basecraft/gkey.h"
#include "modelcore/image.h"
#include "pixelvane/cinecmd.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/viewports.h"

#include <algorithm>

namespace {

// The list with frame inserted at index (null: the one at index left out).
RGR<CVImageContext> Edited(const RGR<CVImageContext>& frames, int index, CVImageContext* frame) {
    RGR<CVImageContext> edited;
    for (int i = 0; i <= frames.GetSize(); ++i) {
        if (i == index && frame) edited.Add(frame);
        if (i < frames.GetSize() && (frame || i != index)) edited.Add(frames[i]);
    }
    return edited;
}

// The default speeds, read once per process.
struct CCineDefaults {
    DWORD singleFrame = 4;
    DWORD multiFrame = 15;
};

const CCineDefaults& Defaults() {
    static const CCineDefaults defaults = [] {
        CCineDefaults d;
        CGKey key;
        if (key.OpenVestral(L"Display", false, false)) {
            d.singleFrame = key.GetTagDWORD(L"SingleFrameCineSpeedDefault", d.singleFrame, false);
            d.multiFrame = key.GetTagDWORD(L"MultiFrameCineSpeedDefault", d.multiFrame, false);
        }
        return d;
    }();
    return defaults;
}

} // namespace

CVMsgCineContext::CVMsgCineContext(EType type, CVCineContext* context) : m_type(type), m_context(context) {
    if (m_context) m_context->AddRef();
}

CVMsgCineContext::~CVMsgCineContext() {
    if (m_context) m_context->Release();
}

CVCineContext::CVCineContext(CVViewport* viewport)
    : m_pViewport(viewport), m_lastMeasurement(COstrelTick::GetCurrent()) {}

CVCineContext::~CVCineContext() { ReleaseCommand(); }

long CVCineContext::AddRef() const { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }

long CVCineContext::Release() const {
    const long left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

void CVCineContext::Init(CDImage* image, int current) {
    if (!image) return;
    m_bMultiSeries = false;
    m_frames.RemoveAll();
    m_selection.RemoveAll();
    CVImageContext* shown = GetImageContextViewport();
    // Every frame shares one render context, so that stepping keeps the
    // window, zoom and orientation. Without a shown context the first
    // frame's own is shared.
    CVRenderContext* render = shown ? shown->GetRenderContext() : nullptr;
    for (int i = 0; i < image->GetFrameCount(); ++i) {
        CVImageContext* frame = new CVImageContext(image, i, render);
        m_frames.Add(frame);
        if (!render) render = frame->GetRenderContext();
        m_selection.Add(1);
    }
    InitCommon(current);
}

void CVCineContext::Init(const RGR<CVImageContext>& frames, CVImageContext* current) {
    if (frames.IsEmpty()) return;
    m_frames = frames;
    m_selection.RemoveAll();
    for (int i = 0; i < frames.GetSize(); ++i) m_selection.Add(1);
    if (!current) current = frames[0];
    int index = -1;
    for (int i = 0; i < frames.GetSize(); ++i)
        if (frames[i]->GetImage() == current->GetImage() && frames[i]->GetFrameIndex() == current->GetFrameIndex())
            index = i;
    m_bMultiSeries = false;
    const CDImage* image = current->GetImage();
    const bool singleFrames = !image || image->GetFrameCount() < 2;
    for (const auto& frame : frames) {
        const CDImage* other = frame->GetImage();
        const bool differs = singleFrames ? (other ? other->GetSeries() : nullptr) != (image ? image->GetSeries() : nullptr)
                                          : other != image;
        if (differs) {
            m_bMultiSeries = true;
            break;
        }
    }
    InitCommon(index);
}

void CVCineContext::InitCommon(int index) {
    m_rangeFirst = 0;
    m_rangeLast = GetFrameCount() - 1;
    m_currentFrame = index < 0 ? 0 : index;
    if (m_speed == 0 && GetCurrentFrame()) SetRecommendedSpeed(GetCurrentFrame()->GetImage());
    SendMsg(CVMsgCineContext::eCineChanged);
}

void CVCineContext::InsertFrame(int index, CVImageContext* frame) {
    if (!frame || index < 0 || index > GetFrameCount()) return;
    m_frames = Edited(m_frames, index, frame);
    m_selection.InsertAt(index, 1);
    const int first = std::min(index, m_rangeFirst);
    const int last = index < m_rangeLast ? m_rangeLast + 1 : m_rangeLast;
    if (first != m_rangeFirst || last != m_rangeLast) SetFrameMinMax(first, last);
}

void CVCineContext::RemoveFrame(int index) {
    if (index < 0 || index >= GetFrameCount()) return;
    m_frames = Edited(m_frames, index, nullptr);
    m_selection.RemoveAt(index);
    const int first = index < m_rangeFirst ? m_rangeFirst - 1 : m_rangeFirst;
    const int last = index < m_rangeLast ? m_rangeLast - 1 : m_rangeLast;
    const int count = GetFrameCount();
    if (count == 0) {
        m_rangeFirst = m_rangeLast = m_currentFrame = 0;
        SendMsg(CVMsgCineContext::eCineChanged);
        return;
    }
    // The last frame of the list may have been the range's last, and the
    // current frame may have gone off the end: both come back into the list.
    if (first != m_rangeFirst || last != m_rangeLast || last >= count || m_currentFrame >= count)
        SetFrameMinMax(first, last);
}

CVImageContext* CVCineContext::GetFrame(int index) const {
    return index >= 0 && index < GetFrameCount() ? m_frames[index] : nullptr;
}

CVImageContext* CVCineContext::GetImageContextViewport() const {
    return m_pViewport ? m_pViewport->GetImageContext() : nullptr;
}

void CVCineContext::SetCurrentFrameIndex(int index) {
    const int count = GetFrameCount();
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    if (index == m_currentFrame && index != 0) return;
    m_currentFrame = index;
    if (m_pViewport) m_pViewport->SetImageContext(m_frames[index]);
    SendMsg(CVMsgCineContext::eFrameChanged);
}

void CVCineContext::StepCurrentFrameIndex() {
    if (!HasSelectedFrames()) return;
    // One pass over the frames, both ways for a sweep: flags set only
    // outside the range would otherwise keep the search going for ever.
    const int limit = 2 * GetFrameCount() + 2;
    int index = m_currentFrame;
    bool found = false;
    for (int n = 0; n < limit && !found; ++n) {
        index = StepFrameIndex(&m_bForward, index);
        found = IsFrameSelected(index);
    }
    if (!found) return;
    SetCurrentFrameIndex(index);
    UpdateActualSpeed();
    bool forward = m_bForward;
    int ahead = m_currentFrame;
    for (int n = 0; n < 3; ++n) {
        ahead = StepFrameIndex(&forward, ahead);
        const CVImageContext* frame = GetFrame(ahead);
        if (frame && frame->GetImage()) frame->GetImage()->PrefetchFrame(frame->GetFrameIndex());
    }
}

int CVCineContext::StepFrameIndex(bool* forward, int index) const {
    if (m_rangeFirst == m_rangeLast) return m_rangeLast;
    if (*forward) {
        if (index + 1 <= m_rangeLast) return index + 1;
        if (!m_bSweep) return m_rangeFirst;
        *forward = false;
        return m_rangeLast - 1;
    }
    if (index - 1 >= m_rangeFirst) return index - 1;
    if (!m_bSweep) return m_rangeLast;
    *forward = true;
    return m_rangeFirst + 1;
}

void CVCineContext::SetFrameMinMax(int first, int last) {
    if (last < first) std::swap(first, last);
    const int top = std::max(GetFrameCount() - 1, 0);
    m_rangeFirst = std::clamp(first, 0, top);
    m_rangeLast = std::clamp(last, 0, top);
    SetCurrentFrameIndex(m_currentFrame);
    SendMsg(CVMsgCineContext::eCineChanged);
}

void CVCineContext::GetFrameMinMax(int* first, int* last) const {
    if (first) *first = m_rangeFirst;
    if (last) *last = m_rangeLast;
}

bool CVCineContext::IsFrameSelected(int index) const {
    return index >= m_rangeFirst && index <= m_rangeLast && index < m_selection.GetSize() && m_selection[index] != 0;
}

bool CVCineContext::HasSelectedFrames() const {
    return std::any_of(m_selection.begin(), m_selection.end(), [](BYTE flag) { return flag != 0; });
}

void CVCineContext::SelectFrame(int index, bool select) {
    if (index < 0 || index >= GetFrameCount()) return;
    const int first = m_rangeFirst, last = m_rangeLast;
    if (select) {
        m_selection[index] = 1;
        if (index < m_rangeFirst || index > m_rangeLast) {
            if (m_rangeFirst == m_rangeLast && !m_selection[m_rangeFirst]) {
                m_rangeFirst = m_rangeLast = index;
            } else if (index < m_rangeFirst) {
                for (int i = index + 1; i < m_rangeFirst; ++i) m_selection[i] = 0;
                m_rangeFirst = index;
            } else {
                for (int i = m_rangeLast + 1; i < index; ++i) m_selection[i] = 0;
                m_rangeLast = index;
            }
        }
        if (first != m_rangeFirst || last != m_rangeLast) SendMsg(CVMsgCineContext::eCineChanged);
        return;
    }
    m_selection[index] = 0;
    if (m_rangeFirst == m_rangeLast || (index != m_rangeFirst && index != m_rangeLast)) return;
    if (index == m_rangeFirst) {
        int next = index + 1;
        while (next < GetFrameCount() - 1 && !m_selection[next]) ++next;
        m_rangeFirst = std::min(next, GetFrameCount() - 1);
    } else {
        int before = index - 1;
        while (before > m_rangeFirst && !m_selection[before]) --before;
        m_rangeLast = std::max(before, m_rangeFirst);
    }
    SendMsg(CVMsgCineContext::eCineChanged);
}

void CVCineContext::SetSpeed(int speed) {
    if (speed < 1 || speed > 200) speed = 4;
    if (IsCinePaused()) {
        m_speed = speed;
        return;
    }
    SetPaused(true);
    m_speed = speed;
    SetPaused(false);
}

void CVCineContext::SetRecommendedSpeed(const CDImage* image) {
    if (GetFrameCount() == 2) {
        SetSpeed(1);
        return;
    }
    if (!image) return;
    int speed = 0;
    if (image->GetFrameCount() == 1) {
        speed = static_cast<int>(Defaults().singleFrame);
    } else {
        double rate = 0;
        speed = image->GetRecommendedFrameRate(&rate) ? static_cast<int>(rate) : static_cast<int>(Defaults().multiFrame);
    }
    SetSpeed(speed);
}

void CVCineContext::SetDirection(EVCineDir direction) {
    switch (direction) {
    case CINE_DOWN:
        m_bForward = true;
        m_bSweep = false;
        break;
    case CINE_UP:
        m_bForward = false;
        m_bSweep = false;
        break;
    case CINE_BOUNCE:
        m_bForward = true;
        m_bSweep = true;
        break;
    default:
        break;
    }
}

EVCineDir CVCineContext::GetDirection() const {
    if (m_bSweep) return CINE_BOUNCE;
    return m_bForward ? CINE_DOWN : CINE_UP;
}

void CVCineContext::ResetActualSpeedInfo() {
    m_framesCounted = 0;
    m_actualSpeed = m_speed;
    m_lastMeasurement = COstrelTick::GetCurrent();
}

void CVCineContext::UpdateActualSpeed() {
    ++m_framesCounted;
    const int elapsed = m_lastMeasurement.Elapsed().GetValue();
    if (elapsed < 500) return;
    m_actualSpeed = 0.2 * m_actualSpeed + 0.8 * (m_framesCounted * 1000.0 / elapsed);
    m_framesCounted = 0;
    m_lastMeasurement = COstrelTick::GetCurrent();
}

void CVCineContext::ReleaseCommand() {
    if (!m_pCineCmd) return;
    CVCineCmd* command = m_pCineCmd;
    m_pCineCmd = nullptr;
    command->Stop();
    command->Release();
}

void CVCineContext::SetPaused(bool paused) {
    if (paused == IsCinePaused()) return;
    ReleaseCommand();
    if (!m_pViewport) return;
    ResetActualSpeedInfo();
    SetCurrentFrameIndex(m_currentFrame);
    if (!paused && GetFrameCount() > 0) {
        m_pCineCmd = new CVCineCmd;
        m_pCineCmd->AddRef();
        m_pCineCmd->Start(m_pViewport, 1000.0 / (m_speed > 0 ? m_speed : 4));
    }
    SendMsg(CVMsgCineContext::eCineChanged);
}

void CVCineContext::StopCine() {
    ReleaseCommand();
    SendMsg(CVMsgCineContext::eCineChanged);
}

void CVCineContext::SetSubtract(bool subtract) {
    if (subtract == m_bSubtract) return;
    m_bSubtract = subtract;
    if (!subtract && m_pViewport) {
        m_pViewport->SetBlendContext(nullptr);
        m_pViewport->SetBlendFactor(1.0);
    }
}

void CVCineContext::GetSeriesIndex(const CDSeries* series, int* first, int* last) const {
    int a = -1, b = -1;
    for (int i = 0; i < GetFrameCount(); ++i) {
        const CDImage* image = m_frames[i]->GetImage();
        const bool in = image && image->GetSeries() == series;
        if (in && a < 0) a = b = i;
        else if (in && b == i - 1) b = i;
        else if (!in && a >= 0) break;
    }
    if (first) *first = a;
    if (last) *last = b;
}

void CVCineContext::SendMsg(CVMsgCineContext::EType type) {
    if (!CVMsgCineContext::HasObservers()) return;
    (new CVMsgCineContext(type, this))->Send();
}
