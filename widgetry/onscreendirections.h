// CDlgOnscreenDirections: a small floating window that shows a short
// instruction while an interactive operation waits for the user: a title
// and a text wrapped at a chosen width, the window sizing itself to it.
#pragma once

#include "widgetry/dialogex.h"

#include "platform/ui/controls.h"

#include <memory>

constexpr UINT IDD_UI_ONSCREEN_DIRECTIONS = 19023;
constexpr UINT IDC_UI_DIRECTIONS_TEXT = 19024;

class CDlgOnscreenDirections : public CUIDialogEx {
public:
    // Made hidden with the parent as owner; one made with shown false stays hidden whatever is asked.
    static std::unique_ptr<CDlgOnscreenDirections> CreateInstance(CWnd* parent, bool shown);

    void ShowDirections(const CString& title, const CString& text);
    // Both strings from the language bundles (a missing id gives an empty text).
    void ShowDirections(unsigned int titleId, unsigned int textId);
    void HideDirections();
    // The width at which the next ShowDirections wraps, in pixels.
    void SetTextWidth(int width) { m_nTextWidth = width; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnSize(UINT type, int cx, int cy);

    CUIControl<CStatic> m_text;
    bool m_bShown = true;
    int m_nTextWidth = 400;

    DECLARE_MESSAGE_MAP()

private:
    CDlgOnscreenDirections() = default;
    bool Create(CWnd* parent);
    void ResizeDialogToText(const CString& text);
};
