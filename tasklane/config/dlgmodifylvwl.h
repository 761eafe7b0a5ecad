// CDlgModifyLVWL: adds or modifies an internal worklist definition on
// three tab pages (General, Active studies, Prior studies). The pages edit
// a copy of the definition; only a successful OK copies it back, so Cancel
// leaves the caller's definition as it was.
#pragma once

#include "basecraft/rgr.h"
#include "orderlink/rismetalistitem.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/tabctrlex.h"

#include <memory>
#include <vector>

class CDlgConfigSimple;
class CMetaListItemLVWL;

class CDlgModifyLVWL : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 28004;
    static constexpr int kTabControl = 1018;

    // definitions: the configuration dialog's working copy, in which the
    // description must stay unique.
    CDlgModifyLVWL(CWnd* parent, ref_ptr<CMetaListItemLVWL> item, const RGR<IRisMetaListItem>* definitions);
    ~CDlgModifyLVWL() override;

    // For tests: the pages in tab order.
    CDlgConfigSimple* GetPage(int index) const { return m_pages.at(static_cast<std::size_t>(index)).get(); }
    int GetCurrentTab() const { return m_tabs.GetCurSel(); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    ref_ptr<CMetaListItemLVWL> m_item;
    const RGR<IRisMetaListItem>* m_definitions; // not owned
    ref_ptr<CMetaListItemLVWL> m_workCopy;
    std::vector<std::unique_ptr<CDlgConfigSimple>> m_pages;
    CUITabCtrlEx m_tabs;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;
};
