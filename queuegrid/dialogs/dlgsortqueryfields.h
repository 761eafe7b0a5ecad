// CUIDlgSortQueryFields: the dialog that chooses the query fields of a
// worklist view out of its columns and orders them.
#pragma once

#include "queuegrid/header/wltagdescription.h"

#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "platform/ui/controls.h"
#include "widgetry/bitmapbutton.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include <vector>

class CUIWLHeader;
class CWnd;
class IUIWLView;

class CUIDlgSortQueryFields : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 10538;
    static constexpr UINT kUpBitmap = 19609;
    static constexpr UINT kDownBitmap = 19610;
    static constexpr int kSelectedList = 579;
    static constexpr int kAvailableList = 578;
    static constexpr int kAddButton = 3;
    static constexpr int kRemoveButton = 4;
    static constexpr int kResetButton = 5;
    static constexpr int kUpButton = 1114;
    static constexpr int kDownButton = 1115;
    static constexpr int kSelectedTitle = 576;
    static constexpr int kAvailableTitle = 577;
    static constexpr int kHelpButton = 57670;

    // header: the column header whose kind gives the columns; null for the view's own kind.
    CUIDlgSortQueryFields(CWnd* parent, IUIWLView* view, CUIWLHeader* header);
    ~CUIDlgSortQueryFields() override;

    // New copies of the chosen fields, in query order. When the dialog could
    // not read the view's columns these are the view's fields as they were.
    RGR<CUIWLTagDescription> GetSelectedFields() const;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnAdd();
    void OnRemove();
    void OnReset();
    void OnUp();
    void OnDown();

    DECLARE_MESSAGE_MAP()

private:
    using Fields = std::vector<ref_ptr<CUIWLTagDescription>>;

    // Reads the columns and the view's query fields; false when there are no columns to offer.
    bool Load();
    void Refill();
    // Swaps the selected query field with its neighbour (-1 above, 1 below).
    void Move(int by);
    void ShowNoSelection();

    CUIControl<CListBox> m_selectedList;
    CUIControl<CListBox> m_availableList;
    CUIControl<CButton> m_add;
    CUIControl<CButton> m_remove;
    CUIControl<CButton> m_reset;
    CUIControl<CUIBitmapButton> m_up;
    CUIControl<CUIBitmapButton> m_down;
    CUIControl<CStatic> m_selectedTitle;
    CUIControl<CStatic> m_availableTitle;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;

    ref_ptr<IUIWLView> m_view;
    CUIWLHeader* m_header;
    Fields m_available;
    Fields m_selected;
    Fields m_initialAvailable;
    Fields m_initialSelected;
    bool m_loaded = false;
};
