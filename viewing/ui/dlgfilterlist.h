// CDlgFilterList: lists the filters of one filter set and creates, copies,
// changes and deletes them in the filter dialog; every confirmed change goes
// to the set at once and the caller decides whether the set is kept.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/ui/commctrl.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class CLVFilterSet;

class CDlgFilterList : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 15047;
    static constexpr int kList = 487, kChange = 362, kNew = 114, kDelete = 354, kCopy = 351;

    CDlgFilterList(CWnd* parent, CLVFilterSet* filterSet);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnChange();
    void OnNew();
    void OnCopy();
    void OnDelete();

private:
    enum class EEdit { Change, New, Copy };
    void Edit(EEdit operation);
    void FillList();
    // The internal names of the selected rows, from the first.
    RG<CString> SelectedNames() const;
    CString RowName(int row) const;

    CLVFilterSet* m_set;
    CUIControl<CListCtrl> m_list;
    CUIControl<CButton> m_help, m_label, m_change, m_new, m_delete, m_copy;

    DECLARE_MESSAGE_MAP()
};
