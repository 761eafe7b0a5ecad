// CWndPresstateTab: the tool-tab card that lists the presentation states
// (context loaders) of the active viewport in a combo box with tooltips and
// routes the choice and its save, edit and delete buttons to its parent.
#pragma once

#include "basecraft/rg.h"
#include "common/desktop/lvtabcard.h"
#include "common/desktop/lvtabcontrols.h"
#include "pixelvane/contextloader.h"

namespace NPresstateTab {
// "Label: <label>", and for a presentation-state group its creator, creation
// date and time and description, a line each; empty without a loader.
CString MakePresentationStateTooltip(const IVContextLoader* loader);
} // namespace NPresstateTab

class CWndPresstateTab : public CLVTabCard {
public:
    static constexpr UINT kTemplate = 15597, kCaption = 557, kCombo = 654, kSave = 30398, kEdit = 30404,
                          kDelete = 30405;

    class CLVTabPRComboBox : public CLVTabTTComboBox {
    public:
        // The card whose listed loaders the entries name.
        void SetCard(const CWndPresstateTab* card) { m_card = card; }
        void FillTooltip(NMTTDISPINFOW* info) { UpdateTooltip(info); }
        // The tip of the selected entry; empty without a selection or for a loader no longer listed.
        CString GetSelectedTooltip() const;

    protected:
        void UpdateTooltip(NMTTDISPINFOW* info) override;

    private:
        const CWndPresstateTab* m_card = nullptr;
    };

    CWndPresstateTab();
    ~CWndPresstateTab() override;

    // The card as a child of parent, for the tab control.
    bool Create(CLVTabCtrl* tabCtrl, CWnd* parent);
    // The card is made only by the desktop through the other Create.
    bool Create(CLVTabCtrl*) override { return false; }
    ETabType GetTabType() const override { return TAB_PRESENTATION_STATES; }
    void UpdateFromViewport(CUIViewport* viewport) override;
    // The card's own handling first, then its parent's.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

    CLVTabPRComboBox& GetCombo() { return m_combo; }
    // The loaders listed at the last refresh, held so that the entries stay valid until the next.
    const RGR<IVContextLoader>& GetListedLoaders() const { return m_loaders; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // TTN_NEEDTEXTW of the combo's tool; other tools are not the card's.
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CUIControl<CButton> m_caption;
    CLVTabPRComboBox m_combo;
    CUIControl<CButton> m_save;
    CUIControl<CButton> m_edit;
    CUIControl<CButton> m_delete;
    RGR<IVContextLoader> m_loaders;
};
