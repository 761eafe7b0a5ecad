// CViewListWnd and CViewListDlg: the viewer's worklist pane (bar 10972), a
// worklist control beside the images that exists only while the pane
// shows, restricted on request to the patients on show (the patient
// filter), whose double-click views the item in the viewer desktop.
#pragma once

#include "common/services/lvlistdlg.h"
#include "common/services/lvlistwnd.h"
#include "platform/cstring.h"

#include <vector>

class IRisListCtrl;

class CViewListDlg : public CLVListDlg {
public:
    // The settings of the patient filter (module key, user key).
    static constexpr const wchar_t* kTagsSetting = L"TagsPatientFilter";
    static constexpr const wchar_t* kActiveSetting = L"PatientFilterActive";

    // A list controller may be null: one is made with the first control.
    CViewListDlg(ref_ptr<IUIWLView> view, ref_ptr<IRisListCtrl> listCtrl, const CString& caption);
    ~CViewListDlg() override;

    // Always on for a user without "ViewWorklistShowAll"; else the stored flag.
    static bool IsPatientFilterActive();
    // Stores the flag and filters by the answer of IsPatientFilterActive;
    // false (nothing done) when the flag was stored already.
    bool SetPatientFilterActive(bool active);
    // Filters by the answer of IsPatientFilterActive, as stored.
    void RefreshPatientFilter();
    // The tags of "TagsPatientFilter", read once; (0010,0020) when none parses.
    static const std::vector<unsigned long>& GetPatientFilterTags();
    // Whether the active worklist control shows a query source's list (types 2 and 3).
    static bool IsActiveListSuitable();

    IRisListCtrl* GetListCtrl() const { return m_listCtrl.get(); }

    // Makes and removes the control as the pane shows and hides.
    void CreateQueueGrid() override;
    void RemoveQueueGrid() override;

    // The settings read again at the next use (tests change them).
    static void ForgetSettings();

protected:
    // The child window alone; the control comes when the pane shows.
    BOOL OnInitDialog() override;
    // Navigation buttons follow the list; a double-click views the item.
    void OnNotify(const CUIWLEvent& event) override;

private:
    void ApplyPatientFilter(bool active, bool notify);

    ref_ptr<IUIWLView> m_view;
    ref_ptr<IRisListCtrl> m_listCtrl;
    CString m_caption;
};

class CViewListWnd : public CLVListWnd {
public:
    explicit CViewListWnd(SECToolBarManager* manager);
    ~CViewListWnd() override;

    // A pane that holds a dialog keeps it (true); else a new one with the
    // view, list controller (may be null) and caption.
    bool CreateListDlg(ref_ptr<IUIWLView> view, ref_ptr<IRisListCtrl> listCtrl, const CString& caption);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
