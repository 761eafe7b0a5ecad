// CUIDlgViewConfig: the dialog in which the user configures one worklist
// view (name, list, polling, sorting, initial query, query fields, filters
// and fonts). It edits a working copy and writes it into the view only on OK.
#pragma once

#include "queuegrid/header/wlfontlist.h"

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "platform/ui/updown.h"
#include "tagstream/set.h"
#include "widgetry/comboboxex.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class CUIWLFilter;
class CWnd;
class IUIWLView;

class CUIDlgViewConfig : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 10102;

    enum EControl : int {
        kName = 232,
        kList = 233,
        kPollTime = 1054,
        kPollSpin = 1056,
        kReconnectTime = 1055,
        kReconnectSpin = 1057,
        kUpdateLock = 1131,
        kSortNone = 573,
        kSortHeaders = 571,
        kSortExtended = 572,
        kSortAllowed = 569,
        kSortExtendedButton = 6,
        kDoInitialQuery = 1006,
        kInitialQueryButton = 7,
        kQueryAllowed = 570,
        kQueryEmptyAllowed = 574,
        kQueryFieldsButton = 12,
        kFilterList = 1003,
        kFilterNew = 5,
        kFilterEdit = 8,
        kFilterDelete = 4,
        kFontList = 1072,
        kFontNew = 9,
        kFontCondition = 3,
        kFontDelete = 10,
        kFontChoose = 11,
        kFontUp = 1070,
        kFontDown = 1071,
        kFontsToAllViews = 1050,
        kHelpButton = 57670,
    };

    // The view gets a reference for the dialog's life; description is its current name.
    CUIDlgViewConfig(CWnd* parent, IUIWLView* view, const CString& description);
    ~CUIDlgViewConfig() override;

    // Read after OK.
    const CString& GetDescription() const { return m_description; }
    // The internal name of the chosen RIS list; not valid when none was chosen.
    const CGUID& GetListKey() const { return m_listKey; }
    bool GetDoInitialQuery() const { return m_doInitialQuery; }
    bool GetQueryAllowed() const { return m_queryAllowed; }
    bool GetQueryEmptyAllowed() const { return m_queryEmptyAllowed; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnDoInitialQuery();
    void OnInitialQuery();
    void OnQueryFields();
    void OnSortNone();
    void OnSortHeaders();
    void OnSortExtended();
    void OnSortExtendedSettings();
    void OnFilterNew();
    void OnFilterEdit();
    void OnFilterDelete();
    void OnFontChoose();
    void OnFontNew();
    void OnFontCondition();
    void OnFontDelete();
    void OnFontUp();
    void OnFontDown();

    DECLARE_MESSAGE_MAP()

    CUIControl<CEdit> m_nameEdit;
    CUIComboBoxEx m_listCombo;
    CUIControl<CSpinButtonCtrl> m_pollSpin;
    CUIControl<CSpinButtonCtrl> m_reconnectSpin;
    CUIControl<CButton> m_sortExtendedButton;
    CUIControl<CButton> m_initialQueryButton;
    CUIControl<CListCtrl> m_filterList;
    CUIFontListBox m_fontList;
    CUIControl<CButton> m_fontNew;
    CUIControl<CButton> m_fontCondition;
    CUIControl<CButton> m_fontDelete;
    CUIControl<CButton> m_fontUp;
    CUIControl<CButton> m_fontDown;

private:
    void CreateFontList();
    void FillFilterList();
    void FillFontList();
    void UpdateFontButtons();
    // The saved filter shown in the row; null for none.
    ref_ptr<CUIWLFilter> SavedFilterAt(int row);
    int FocusedRow(const CListCtrl& list) const;
    // Moves the focused font one row up (-1) or down (+1).
    void MoveFont(int step);
    // False, after telling the user, when no font row has the focus.
    bool IsFontSelected();

    ref_ptr<IUIWLView> m_view;
    ref_ptr<IUIWLView> m_work;
    CString m_description;
    int m_listIndex = -1;
    CGUID m_listKey;
    int m_pollMinutes = 0;
    int m_reconnectSeconds = 0;
    int m_updateLock = 0;
    int m_sortType = -1;
    int m_sortAllowed = 0;
    bool m_doInitialQuery = true;
    bool m_queryAllowed = true;
    bool m_queryEmptyAllowed = true;
    bool m_fontsToAllViews = false;
    NDcm::CSet m_initialQuery;
};
