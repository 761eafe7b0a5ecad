// CUIWndMove: the mix-in that anchors a window's four edges to its
// parent's client area (a percentage of the parent's width or height plus
// an offset in pixels at scale 1.0), places it again when the parent
// changes size, and rescales it to its monitor group. Placing travels down
// the window tree with WM_APP, rescaling with WM_APP + 1 (factor in percent
// in lParam). CUIControl<T> joins a window class of the layer with it.
#pragma once

#include "platform/ui/wnd.h"

#include <utility>

// Place yourself from your anchors.
constexpr UINT WM_UI_AUTOPLACE = WM_APP;
// Rescale yourself and your children; lParam: the factor in percent.
constexpr UINT WM_UI_RESCALE = WM_APP + 1;

class CUIWndMove {
public:
    CUIWndMove() = default;
    CUIWndMove(const CUIWndMove&) = default;
    CUIWndMove& operator=(const CUIWndMove&) = default;
    virtual ~CUIWndMove() = default;

    // Re-layout hook of containers that place their content themselves.
    virtual void UpdateSizing() {}

    // Measures the window's present place in its parent and records the
    // anchors (-1: the edge keeps its relative position, -2: it moves with
    // the window's centre) and offsets; switches auto-placing on.
    void InitSizing(int left, int top, int right, int bottom);
    // The same at the scale of the reference (or, without one, of the
    // window's monitor group), then rescales the window.
    void InitSizing(int left, int top, int right, int bottom, CUIWndMove* reference);
    void PerformAutoPlace();
    // Rescales to the monitor group: a top-level window changes its size, a child places itself.
    void PerformRescale();
    // Puts this window in the other's place: its anchors, offsets, z-order and control id.
    void ReplaceControl(CUIWndMove* other);
    // The window's rectangle in its parent's client coordinates; hides it.
    static CRect RemoveControl(CWnd* wnd);
    void EnableAutoPlace(bool on) { m_bAutoPlace = on; }
    bool IsAutoPlacing() const { return m_bAutoPlace; }
    void ResetScale() { m_scale = 1.0; }
    CWnd* GetControl() const { return m_pWnd; }

protected:
    // The controlled window's rectangle in screen coordinates.
    virtual CRect GetControlRect();
    virtual void AutoPlace();
    // Records the factor and gives the window its monitor group's font.
    virtual void Rescale(double factor);
    // WM_APP to the immediate children.
    virtual void AutoPlaceDescendants();
    // WM_APP + 1 with the factor in percent to the immediate children.
    virtual void RescaleDescendants();
    void PerformRescale(bool resize);
    double GetScaleFactor() const { return m_scale; }
    void SetControl(CWnd* wnd) { m_pWnd = wnd; }
    // Seen after the window handled the message: WM_SIZE, WM_APP, WM_APP + 1.
    void HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    CWnd* m_pWnd = nullptr;
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;
    CRect m_offsets;
    double m_scale = 1.0;
    bool m_bAutoPlace = false;
    bool m_bRescaling = false;
};

template <class T>
class CUIControl : public T, public CUIWndMove {
public:
    template <class... Args>
    explicit CUIControl(Args&&... args) : T(std::forward<Args>(args)...) {
        SetControl(this);
    }
    ~CUIControl() override = default;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const LRESULT result = T::WindowProc(message, wParam, lParam);
        // Only these three reach the mix-in: after others the object may be gone.
        if (message == WM_SIZE || message == WM_UI_AUTOPLACE || message == WM_UI_RESCALE)
            HandleMessage(message, wParam, lParam);
        return result;
    }
};
