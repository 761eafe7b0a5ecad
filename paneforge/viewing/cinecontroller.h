// CUICineController: what a viewport owns while it plays a cine. It checks
// the viewport's context stacks out (they then tell it, not their series
// area, about changes), plays the image contexts of all of them as one loop
// through the engine's cine state, and answers the stack-view questions
// for the viewport.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "paneforge/viewing/stackview.h"
#include "pixelvane/orient.h"

class CUIContextStack;
class CUIViewport;
class CVCineContext;

class CUICineController final : public IStackView {
public:
    // keepCurrent: the loop starts at the viewport's current image context.
    CUICineController(CUIViewport* viewport, const RGR<CUIContextStack>& stacks, bool keepCurrent);
    ~CUICineController();
    CUICineController(const CUICineController&) = delete;
    CUICineController& operator=(const CUICineController&) = delete;

    bool IsMultiStack() const { return m_stacks.GetSize() >= 2; }
    ref_ptr<CVCineContext> GetCineContext();
    // Type 2 leaves everything; 1, or 4 at speed 0, takes the image's own speed.
    void InitCine(EVCineType type, EVCineDir direction, int speed);
    // Ends the cine and checks the stacks back in; the stack of the current
    // frame, for the viewport to go on showing.
    ref_ptr<CUIContextStack> StopCine();

    // ---- IStackView ----
    void OnStackChanged() override;
    void Navigate(bool forward, EScroll step) override;
    bool CanSelectFrame(const CDImage* image, int frame) override;
    void SelectFrame(const CDImage* image, int frame) override;
    CUIContextStack* GetContextStack() override;

private:
    ref_ptr<CVCineContext> m_cine;
    CUIViewport* m_viewport;
    RGR<CUIContextStack> m_stacks;
};
