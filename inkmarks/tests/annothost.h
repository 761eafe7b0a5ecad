// Test support: a viewport window that drives annotations from its mouse
// messages the way the viewing areas will. A left press on an annotation
// within grab drags it, elsewhere it creates one of the chosen kind at the
// mouse point; each move steps the drag from the previous point; the release
// completes it; a right click offers the nearest annotation's pop-up menu.
#pragma once

#include "inkmarks/annotimpl.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/viewports.h"
#include "platform/ui/dc.h"
#include "platform/ui/menu.h"

#include "menuitems.h"

#include <functional>
#include <memory>
#include <string>

namespace NTest {

class CAnnotHost : public CVViewport {
public:
    // Makes the annotation a press away from every other one creates.
    std::function<ref_ptr<CAnnotImpl>()> m_create;
    // Runs on each tick of a timer while a pop-up menu is open.
    std::function<void()> m_whileMenu;
    int m_paints = 0;
    int m_releases = 0;
    int m_menus = 0;
    // The items of the last menu offered and the command chosen from it (0: none).
    std::string m_menuItems;
    UINT m_command = 0;

    CRect GetDisplayRect() const override {
        CRect r;
        GetClientRect(&r);
        return r;
    }

protected:
    void OnPaint() {
        CPaintDC dc(this);
        DrawDIB(&dc, GetDisplayRect());
        ++m_paints;
    }
    void OnLButtonDown(UINT, CPoint point) {
        CVImageContext* context = GetImageContext();
        if (!context) return;
        m_dragged = GetClosestAnnot(point, NAnnot::kGrabDistanceSquare);
        if (!m_dragged && m_create) {
            ref_ptr<CAnnotImpl> made = m_create();
            made->SetInitialScreenPos(context, point, 0);
            context->AddImageAnnot(made.get());
            m_dragged = made.get();
        }
        m_last = point;
    }
    void OnMouseMove(UINT, CPoint point) {
        if (!m_dragged) return;
        m_dragged->Move(CSize(point.x - m_last.x, point.y - m_last.y), m_last);
        m_last = point;
    }
    void OnLButtonUp(UINT flags, CPoint point) {
        OnMouseMove(flags, point);
        if (m_dragged) m_dragged->OnMoveCompleted();
        m_dragged = nullptr;
        ++m_releases;
    }
    void OnRButtonUp(UINT, CPoint point) {
        ref_ptr<CVAnnot> annot = GetClosestAnnot(point, NAnnot::kGrabDistanceSquare);
        if (!annot) return;
        std::unique_ptr<CMenu> menu = annot->CreatePopupMenu();
        if (!menu) return;
        m_menuItems = MenuItems(menu.get());
        ClientToScreen(&point);
        SetTimer(kMenuTimer, 50);
        m_command = static_cast<UINT>(menu->TrackPopupMenu(TPM_RETURNCMD, point.x, point.y, this));
        KillTimer(kMenuTimer);
        ++m_menus;
    }
    void OnTimer(UINT_PTR id) {
        if (id == kMenuTimer && m_whileMenu) m_whileMenu();
    }
    DECLARE_MESSAGE_MAP()

private:
    static constexpr UINT_PTR kMenuTimer = 70;
    ref_ptr<CVAnnot> m_dragged;
    CPoint m_last;
};

} // namespace NTest
