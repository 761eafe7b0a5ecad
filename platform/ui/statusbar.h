// CStatusBar: the bar along a frame's bottom, a row of panes: the message
// pane that stretches, and fixed panes for texts and the lock-key
// indicators, which the frame's command updates keep current at idle.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/dockframe.h"

#include <vector>

constexpr UINT ID_SEPARATOR = 0;

// Pane styles.
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_DISABLED = 0x04000000; // the pane shows no text (an indicator that is off)
constexpr UINT SBPS_STRETCH = 0x08000000; // the pane takes the width the others leave

class CStatusBar : public CControlBar {
public:
    // A child of the frame along its bottom, as high as its font needs.
    virtual BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT id = AFX_IDW_STATUS_BAR);

    // One pane per id: ID_SEPARATOR gives an empty pane (the first one
    // stretches and has no border), another id a pane with the text of the
    // string of that id (the lock-key indicators have texts of their own
    // when no string table names them), as wide as the text. False when a
    // string is missing (its pane stays, empty).
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    // The pane of a command id, or -1.
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    // The pane's rectangle in the bar's client coordinates (empty for no pane).
    void GetItemRect(int index, RECT* rect) const;
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, UINT style);
    CString GetPaneText(int index) const;
    // False for no pane; the pane repaints when update is set.
    BOOL SetPaneText(int index, const wchar_t* text, BOOL update = TRUE);

    DECLARE_MESSAGE_MAP()

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    // The window text is the first separator pane's text (the message pane).
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
    // Each pane with an id asks the frame for its state and text.
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

private:
    struct CPane {
        UINT id = ID_SEPARATOR;
        UINT style = SBPS_NORMAL;
        int width = 0; // of the text, without the borders
        CString text;
    };
    int TextWidth(const CString& text);
    void InvalidatePane(int index);
    std::vector<CPane> m_panes;
};
