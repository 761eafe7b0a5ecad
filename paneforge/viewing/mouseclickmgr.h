// CMouseClickMgr: what a mouse click in a viewport does, as the user set it
// up: one command id per combination of buttons, Shift, Ctrl and double
// click, read from the "MouseClicks" key below a desktop's user key.
// NUIMouseClick::Process applies it for a desktop: three reserved ids
// change the selection of viewports, any other is sent as a command.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/wnd.h"

#include <memory>

class CGKey;

// What a click came to.
enum EMouseAction { MOUSE_ACTION_NONE = 0, MOUSE_ACTION_COMMAND = 1, MOUSE_ACTION_SELECTION = 2 };

class CMouseClickMgr {
public:
    // The click index: the MK_ key-state flags, with this bit for a double click.
    static constexpr UINT DBLCLICK = 0x20;
    static constexpr int INDEX_COUNT = 64;
    // The ids that change the selection instead of being sent.
    static constexpr UINT ID_TOGGLE_SELECTION = 10580;
    static constexpr UINT ID_SELECT_RANGE = 10581;
    static constexpr UINT ID_ADD_RANGE = 10582;

    CMouseClickMgr();
    virtual ~CMouseClickMgr();

    // False when the key has no "MouseClicks" below it; otherwise reads the
    // ids of indices 1 to 63 (a missing value is 0, and is not written).
    bool Load(const CGKey& key);
    // The id of the click; 0 for an index of 64 or more.
    UINT GetAction(UINT flags, bool dblClick) const;
    // The value name of an index: the parts of its bits in the order CTRL,
    // SHIFT, LEFT, MIDDLE, RIGHT, DBLCLICK joined by "_".
    static CString GetValueName(UINT index);

private:
    UINT m_actions[INDEX_COUNT] = {};
};

namespace NUIMouseClick {

// Makes the viewport the one anchor of the range selections.
template <class TViewport>
void MakeAnchor(const RG<TViewport*>& viewports, TViewport* anchor) {
    for (int i = 0; i < viewports.GetSize(); ++i)
        if (viewports[i] != anchor && viewports[i]->IsAnchor()) viewports[i]->SetAnchor(false);
    anchor->SetAnchor(true);
}

// The range from the anchor to the active viewport in tree order: selected,
// and with exclusive the others deselected.
template <class TViewport>
void SelectRange(const RG<TViewport*>& viewports, TViewport* active, bool exclusive) {
    bool inside = false;
    for (int i = 0; i < viewports.GetSize(); ++i) {
        TViewport* vp = viewports[i];
        const bool end = vp == active || vp->IsAnchor();
        const bool inRange = inside || end;
        if (inRange && !vp->IsSelected())
            vp->Select(true);
        else if (!inRange && exclusive && vp->IsSelected())
            vp->Select(false);
        if (!inRange) continue;
        // The first end opens the range, the second closes it; a range of one closes at once.
        inside = inside ? !end : !active->IsAnchor();
    }
}

// A click in a viewport of a desktop, as the desktop's ProcessMouseClick
// applies it: wnd is the clicked viewport's window, which is already the
// desktop's active viewport; previous the one active before the click
// (null when none was). The manager is made and loaded from the desktop's
// user key at the first click and kept (with an empty table when loading
// failed).
// TDesk: CGKey& GetKeyUser(), TViewport* GetActiveViewport(),
//   GetViewports(RG<TViewport*>*, bool selectedOnly) in tree order,
//   DeselectAllViewports() (keeps the active one selected), and OnCmdMsg.
// TViewport: IsSelected(), Select(bool), IsAnchor(), SetAnchor(bool), ActivateNoSelect().
template <class TDesk, class TViewport>
EMouseAction Process(std::unique_ptr<CMouseClickMgr>& mgr, TDesk& desk, CWnd* wnd, UINT flags, bool dblClick,
                     TViewport* previous) {
    if (!mgr) {
        mgr = std::make_unique<CMouseClickMgr>();
        if (!mgr->Load(desk.GetKeyUser())) {
            desk.DeselectAllViewports();
            return MOUSE_ACTION_NONE;
        }
    }
    const UINT action = mgr->GetAction(flags, dblClick);
    TViewport* active = desk.GetActiveViewport();
    RG<TViewport*> all;
    if (active && (action == CMouseClickMgr::ID_TOGGLE_SELECTION || action == CMouseClickMgr::ID_SELECT_RANGE ||
                   action == CMouseClickMgr::ID_ADD_RANGE))
        desk.GetViewports(&all, false);
    if (action == CMouseClickMgr::ID_TOGGLE_SELECTION && active && previous) {
        if (!active->IsSelected()) {
            active->Select(true);
            MakeAnchor(all, active);
            return MOUSE_ACTION_SELECTION;
        }
        TViewport* next = previous;
        if (active == previous) {
            // The selected one before it, or the second one when it is the first.
            RG<TViewport*> selected;
            for (int i = 0; i < all.GetSize(); ++i)
                if (all[i]->IsSelected()) selected.Add(all[i]);
            int at = 0;
            while (at < selected.GetSize() && selected[at] != active) ++at;
            next = at > 0 ? selected[at - 1] : selected.GetSize() > 1 ? selected[1] : nullptr;
        }
        if (next) {
            next->ActivateNoSelect();
            MakeAnchor(all, next);
            active->Select(false);
        }
        return MOUSE_ACTION_SELECTION;
    }
    if ((action == CMouseClickMgr::ID_SELECT_RANGE || action == CMouseClickMgr::ID_ADD_RANGE) && active) {
        const bool exclusive = action == CMouseClickMgr::ID_SELECT_RANGE;
        SelectRange(all, active, exclusive);
        if (!exclusive) MakeAnchor(all, active);
        return MOUSE_ACTION_SELECTION;
    }
    if (active && !active->IsSelected()) desk.DeselectAllViewports();
    if (!wnd || action == 0) return MOUSE_ACTION_NONE;
    if (wnd->OnCmdMsg(action, 0, nullptr, nullptr) || desk.OnCmdMsg(action, 0, nullptr, nullptr))
        return MOUSE_ACTION_COMMAND;
    return MOUSE_ACTION_NONE;
}

} // namespace NUIMouseClick
