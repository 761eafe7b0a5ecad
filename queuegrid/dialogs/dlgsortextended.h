// CUIDlgSortExtended: the dialog that edits a multi-key sort order (which
// columns sort the list, in which order and direction) and whether the
// view's items stay locked. Opened from a column header it edits that
// header's kind's sort keys, otherwise the view's initial sort order.
#pragma once

#include "queuegrid/header/wlheaderdata.h"

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "orderlink/risenums.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class CUIWLHeader;
class CWnd;
class IUIWLView;

class CUIDlgSortExtended : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 10189;
    static constexpr int kKeyList = 579;
    static constexpr int kColumnList = 578;
    static constexpr int kAscendingCheck = 580;
    static constexpr int kLockCheck = 581;
    static constexpr int kAddButton = 3;
    static constexpr int kRemoveButton = 4;
    static constexpr int kKeysTitle = 576;
    static constexpr int kColumnsTitle = 577;
    static constexpr int kHelpButton = 57670;

    // header: the column header whose kind the dialog sorts; null for the view's initial order.
    CUIDlgSortExtended(CWnd* parent, IUIWLView* view, CUIWLHeader* header);
    ~CUIDlgSortExtended() override;

    // What the caller applies with IUIWLView::EnableLockItems after OK.
    bool IsItemsLocked() const { return m_itemsLocked; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnAdd();
    void OnRemove();
    void OnAscending();
    void OnLock();
    void OnSelChangeKeys();

    DECLARE_MESSAGE_MAP()

private:
    // Reads the view's columns and the order to edit; false when there is nothing to edit.
    bool Load();
    void Refill();
    void ShowDirection();

    CUIControl<CListBox> m_keyList;
    CUIControl<CListBox> m_columnList;
    CUIControl<CButton> m_ascending;
    CUIControl<CButton> m_lock;
    CUIControl<CButton> m_add;
    CUIControl<CButton> m_remove;
    CUIControl<CStatic> m_keysTitle;
    CUIControl<CStatic> m_columnsTitle;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;

    ref_ptr<IUIWLView> m_view;
    CUIWLHeader* m_header;
    ERisItem m_kind = static_cast<ERisItem>(0);
    RGR<CUIWLColumn> m_columns;
    RG<CWLSortInfo> m_order;
    bool m_itemsLocked = false;
    // Only an order that was read from the view may be written back to it.
    bool m_loaded = false;
};
