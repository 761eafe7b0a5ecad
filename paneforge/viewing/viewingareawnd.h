// CUIViewingAreaWnd: the window of a viewing sub-area on one monitor, a
// child of that monitor's desktop window. The series-area windows live in
// it, with up to seven navigation buttons in bars above or below them and,
// on request, one viewport over the whole middle part (full screen).
#pragma once

#include "basecraft/messages.h"
#include "basecraft/rg.h"
#include "platform/geometry.h"
#include "platform/ui/wnd.h"

#include <memory>

class CUIViewingArea;
class CUIViewport;

// Enables or disables the buttons with a dialog control id.
struct CUIMsgEnablePreviousNext {
    bool m_enable;
    UINT m_controlId;
};

// Where the buttons go: none, 0 on top and 1 below, all below, all on top.
enum ENavigationButtonsLayout { navButtonsNone = 0, navButtonsTopBottom = 1, navButtonsBottom = 2, navButtonsTop = 4 };

class CUIViewingAreaWnd : public CWnd, public TIObserver<CUIMsgEnablePreviousNext> {
public:
    static constexpr int BUTTON_COUNT = 7;
    static constexpr unsigned long ALL_BUTTONS = 127;
    static constexpr UINT CONTROL_ID = 59648;
    // A client area smaller than this is laid out as if it had this size.
    static constexpr int MINIMUM_SIZE = 200;

    CUIViewingAreaWnd();
    // Ends full-screen mode and leaves the viewing area's subject.
    ~CUIViewingAreaWnd() override;

    // A child over the parent's client area; 0 when it cannot be made.
    int Create(CWnd* parent, CUIViewingArea* area);
    // Sets the texts, shows the buttons by the masks and observes the area.
    virtual void CreateButtons();

    bool IsEnabled() const { return m_enabled; }
    void Enable(bool enable);
    void ShowUpDownButtons(bool moreSeries, bool moreFrames);
    unsigned long GetButtonMask() const { return m_buttonMask; }
    // Whether button i is offered by both masks.
    bool IsButtonShown(int index) const;

    void SetFullScreen(CUIViewport* viewport);
    CUIViewport* GetFullScreenViewport() const;
    bool IsFullScreenModeActive() const { return m_fullScreen != nullptr; }
    // The viewport is going: full screen forgets it and restores nothing.
    void OnDestroyViewport(CUIViewport* viewport);

    // The part of the client area left for the series areas.
    void GetViewingAreaRect(RECT* rect) const;
    // Maps rects, edge by edge, from their union onto target.
    static void DivideWindowsOverRect(const CRect& target, const RG<CRect>& rects, RG<CRect>* out);
    // Moves the children of parent that `take` accepts from their union onto target.
    static void DivideChildrenOverRect(CWnd* parent, const CRect& target, bool (*take)(CWnd*));

    void OnNotify(const CUIMsgEnablePreviousNext& message) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

    CUIViewingArea* GetViewingArea() const { return m_area; }

    DECLARE_MESSAGE_MAP()

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();

    // Filled by a derived window, in button order, before CreateButtons.
    RG<CWnd*> m_buttons;

private:
    // Lays the buttons and series areas out over the client rectangle; the
    // window is painted at once, or with the next paint pass.
    void Relayout(bool paintNow);

    struct CFullScreen {
        CUIViewport* viewport;
        CWnd* parent;
        CWnd* previous;
        CRect rect;
    };

    // The client rectangle, at least MINIMUM_SIZE on each side.
    CRect GetLayoutRect() const;
    int GetBarHeight() const;
    bool HasShownButton() const;
    void LayoutButtons(const CRect& top, const CRect& bottom);
    void ShowButtons();
    void ShowOrHideChildren(bool show);
    void ReadEnableFlagFromRegistry();
    void WriteEnableFlagToRegistry();
    void EndFullScreen();
    void Detach();

    bool m_attached = false;
    CUIViewingArea* m_area = nullptr;
    unsigned long m_buttonMask = ALL_BUTTONS;
    std::unique_ptr<CFullScreen> m_fullScreen;
    bool m_enabled = true;
};
