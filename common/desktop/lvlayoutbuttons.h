// CLVLayoutButtonsWnd: a card's child dialog with one button per hanging-
// protocol layout, drawn as the layout's miniature; a click sends the
// button's command (19785 on for the automated protocols, 19885 on for the
// defaults) up the card's command route. CLVLayoutButton is one of them.
#pragma once

#include "layoutrules/layout.h"
#include "widgetry/childwndex.h"

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"

#include <memory>
#include <vector>

class CCtlMonitorGroup;
class CUIHPMgr;

class CLVLayoutButton : public CButton {
public:
    CLVLayoutButton() = default;
    ~CLVLayoutButton() override;

    // Holds the layout and makes the owner-drawn button named after it;
    // false (no window) when the window could not be made.
    bool Create(CVLayout* layout, const CCtlMonitorGroup* group, const CRect& rect, CWnd* parent, UINT id);
    CVLayout* GetLayout() const { return m_layout.get(); }
    bool IsHovering() const { return m_hovering; }

    void DrawItem(DRAWITEMSTRUCT* item) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnTimer(UINT_PTR id);

private:
    ref_ptr<CVLayout> m_layout;
    const CCtlMonitorGroup* m_group = nullptr;
    bool m_hovering = false;
};

class CLVLayoutButtonsWnd : public CUIChildWndEx {
public:
    static constexpr UINT kFirstAutomatedId = 19785, kFirstDefaultId = 19885, kLastId = 19984;

    CLVLayoutButtonsWnd(CUIHPMgr* hpMgr, bool automated, bool defaults);
    ~CLVLayoutButtonsWnd() override;

    BOOL Create(CWnd* parent, CCmdTarget* target);
    // The layout of the button with that id; empty for other ids.
    ref_ptr<CVLayout> GetLayout(int id) const;
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    CLVLayoutButton* GetButton(int index) const { return m_buttons.at(static_cast<std::size_t>(index)).get(); }

    // The height of one button for a reference shape (the placeholder's
    // height in the shape's proportion): the placeholder's own height when
    // the shape is empty.
    static int ButtonHeightFor(const CRect& shape, int placeholderHeight);
    // The count rectangles of the buttons in rows filling the client
    // width, centred; sets the window's base height. False without a
    // button size or a parent.
    bool CalculatePositions(RG<CRect>* positions, const CRect& client);

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    // TTN_NEEDTEXTW of a layout button: its name, at most 79 characters.
    BOOL OnToolTipNotify(UINT id, NMHDR* header, LRESULT* result);
    void OnOK() override {}
    void OnCancel() override {}

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy);
    // Makes the buttons of the layouts from firstId on, each in the next of the positions.
    void AddLayoutButtons(const RGR<CVLayout>& layouts, UINT firstId, const RG<CRect>& positions, int* next);
    // The window's scale (the monitor group's factor / 100).
    double ScaleOfGroup() const;

    CUIControl<CButton> m_placeholder;
    CUIHPMgr* m_hpMgr;
    bool m_automated;
    bool m_defaults;
    std::vector<std::unique_ptr<CLVLayoutButton>> m_buttons;
    int m_buttonWidth = 0;
    int m_buttonHeight = 0;
    CRect m_client;
    int m_buttonCount = 0;
    CCmdTarget* m_target = nullptr;
};
