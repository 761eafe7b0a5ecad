/*
 * Joins the frames of several context stacks into one cine loop and steers it for a viewport. The
 * constructor checks the stacks out to this controller and fills the loop; navigation and
 * selection then work on indexes into that joined list. A stack change rebuilds the loop around
 * the current frame, or ends the cine when a stack has left its study. Stopping checks the stacks
 * in and empties the list, so the controller has no stack to offer afterwards.
 */
#include "paneforge/viewing/cinecontroller.h"

#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"

#include <algorithm>

namespace {

// The frames of every stack in turn, in stack order.
RGR<CVImageContext> FramesOf(const RGR<CUIContextStack>& stacks) {
    RGR<CVImageContext> frames;
    for (int s = 0; s < stacks.GetSize(); ++s)
        for (const auto& context : stacks[s]->GetImageContexts()) frames.Add(context.get());
    return frames;
}

int IndexOfFrame(const CVCineContext& cine, const CDImage* image, int frame) {
    for (int i = 0; i < cine.GetFrameCount(); ++i) {
        const CVImageContext* context = cine.GetFrame(i);
        if (context && context->GetImage() == image && context->GetFrameIndex() == frame) return i;
    }
    return -1;
}

} // namespace

CUICineController::CUICineController(CUIViewport* viewport, const RGR<CUIContextStack>& stacks, bool keepCurrent)
    : m_viewport(viewport) {
    for (int s = 0; s < stacks.GetSize(); ++s) {
        if (!stacks[s]) continue;
        // The stack that Checkout returns is the one kept and later checked in, not necessarily
        // the one passed in.
        ref_ptr<CUIContextStack> stack = stacks[s]->Checkout(this, false);
        m_stacks.Add(stack.get());
    }
    CVImageContext* start = keepCurrent && viewport ? viewport->GetImageContext() : nullptr;
    m_cine = new CVCineContext(viewport);
    m_cine->Init(FramesOf(m_stacks), start);
}

CUICineController::~CUICineController() {
    // StopCine empties m_stacks, so the loop below has work only when the cine was paused.
    if (m_cine && !m_cine->IsCinePaused()) StopCine();
    // A paused cine's stacks would otherwise keep telling a controller that
    // is gone about their changes.
    for (int s = 0; s < m_stacks.GetSize(); ++s)
        if (m_stacks[s]->GetOwner() == this) m_stacks[s]->Checkin(this);
    m_stacks.RemoveAll();
    m_cine = nullptr;
}

ref_ptr<CVCineContext> CUICineController::GetCineContext() { return m_cine; }

void CUICineController::InitCine(EVCineType type, EVCineDir direction, int speed) {
    if (type == CINE_DEFAULT) return;
    if (type == CINE_DETECT || (type == CINE_ON && speed == 0)) {
        CVImageContext* shown = m_viewport ? m_viewport->GetImageContext() : nullptr;
        // Without a shown image there is no speed to take, and direction and pause state stay as
        // they were too.
        if (!shown || !shown->GetImage()) return;
        m_cine->SetRecommendedSpeed(shown->GetImage());
    } else {
        m_cine->SetSpeed(speed);
    }
    m_cine->SetDirection(direction);
    if (m_viewport) m_viewport->SetCinePaused(type == CINE_MANUAL);
}

void CUICineController::Navigate(bool forward, EScroll step) {
    const int count = m_cine->GetFrameCount();
    if (count == 0) return;
    // While the cine runs, a single-image step changes its speed by one, held within 1 to 200,
    // instead of moving to another frame.
    if (step == scrollImage && !m_cine->IsCinePaused()) {
        m_cine->SetSpeed(std::clamp(m_cine->GetSpeed() + (forward ? 1 : -1), 1, 200));
        return;
    }
    int index = 0;
    if (step == scrollEnd) {
        index = forward ? count - 1 : 0;
    } else {
        // The loop wraps at both ends. With 10 frames, forward from 9 gives 10 % 10 = 0; backward
        // from 0 gives -1 % 10 = -1, which the next line turns into 9.
        index = (m_cine->GetCurrentFrameIndex() + (forward ? 1 : -1)) % count;
        if (index < 0) index += count;
    }
    if (!m_viewport) return;
    m_viewport->SetCurrentFrameIndex(index);
    m_viewport->UpdateWindow();
}

bool CUICineController::CanSelectFrame(const CDImage* image, int frame) { return IndexOfFrame(*m_cine, image, frame) >= 0; }

void CUICineController::SelectFrame(const CDImage* image, int frame) {
    if (m_viewport) m_viewport->SetCinePaused(true);
    const int index = IndexOfFrame(*m_cine, image, frame);
    if (index >= 0) m_cine->SetCurrentFrameIndex(index);
}

CUIContextStack* CUICineController::GetContextStack() {
    if (m_stacks.IsEmpty()) return nullptr;
    if (const CVImageContext* current = m_cine->GetCurrentFrame()) {
        for (int s = 0; s < m_stacks.GetSize(); ++s)
            if (m_stacks[s]->HasFrame(current->GetImage(), current->GetFrameIndex())) return m_stacks[s];
    }
    return m_stacks[0];
}

ref_ptr<CUIContextStack> CUICineController::StopCine() {
    // Must be read first: it depends on m_stacks, which is emptied below. The reference keeps the
    // stack alive through its check-in.
    ref_ptr<CUIContextStack> shown(GetContextStack());
    m_cine->StopCine();
    for (int s = 0; s < m_stacks.GetSize(); ++s) m_stacks[s]->Checkin(this);
    m_stacks.RemoveAll();
    return shown;
}

void CUICineController::OnStackChanged() {
    // Holds a reference, since the changed stacks may no longer hold this frame when Init receives
    // it as the start.
    ref_ptr<CVImageContext> current(m_cine->GetCurrentFrame());
    for (int s = 0; s < m_stacks.GetSize(); ++s) {
        if (m_stacks[s]->IsRemovedFromStudy()) {
            StopCine();
            // Ends the viewport's cine mode and deletes this controller.
            if (m_viewport) m_viewport->SetCineController(nullptr);
            // No member may be touched after SetCineController, because this object is gone.
            return;
        }
    }
    m_cine->Init(FramesOf(m_stacks), current.get());
}
