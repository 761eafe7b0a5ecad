// CPropVWFilterSetList: the configuration page of the image-filter sets, one
// per modality and optional body part. It edits the filter manager's sets in
// memory; OK writes them all, Cancel reloads them.
#pragma once

#include "basecraft/rg.h"
#include "paneforge/framework/uipropertypage.h"
#include "platform/ui/commctrl.h"
#include "viewing/ui/viewpageaudience.h"
#include "widgetry/wndmove.h"

class CPropVWFilterSetList : public CUIPropertyPage {
public:
    static constexpr UINT kTemplate = 15044;
    static constexpr NViewPageAudience::EAudience kAudience = NViewPageAudience::FilterEditors;
    static constexpr int kList = 1003, kEdit = 362, kNew = 114, kDelete = 354, kCopy = 351;

    CPropVWFilterSetList();
    void Construct(int level);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnReset() override;

    // The set's name as the list shows it (the set without a name has a text
    // of its own), and back.
    static CString DisplayName(const CString& name);
    static CString NameOf(const CString& display);
    // "Reset" and the set's filters, as the user's language names them.
    static CString FiltersText(int position);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnEditSet();
    void OnNewSet();
    void OnCopySet();
    void OnDeleteSet();

private:
    void FillList(const CString& select = CString());
    RG<CString> SelectedDisplayNames() const;

    CUIControl<CListCtrl> m_list;
    CUIControl<CButton> m_help, m_label, m_edit, m_new, m_delete, m_copy;

    DECLARE_MESSAGE_MAP()
};
