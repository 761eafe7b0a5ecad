// CReportsCfgPropPageStatuses: which profile each study status uses, one
// row per state of the study state engine in the order of the sheet's
// entries; from its first showing on it, not the sheet, follows renamed
// and deleted profiles.
#pragma once

#include "basecraft/messages.h"
#include "reports/config/cfgpage.h"
#include "reports/config/cfgprofileevent.h"

class CListCtrl;
class CReportsCfgPropSheet;

class CReportsCfgPropPageStatuses : public CReportsCfgPage, public TIObserver<CMsgCfgProfileEvent> {
public:
    static constexpr UINT kTemplate = 26413;
    static constexpr int kList = 1091, kModify = 1086;

    explicit CReportsCfgPropPageStatuses(CReportsCfgPropSheet* sheet);
    ~CReportsCfgPropPageStatuses() override;
    // Hands the sheet's entries to the settings manager; true.
    bool ApplySettings() override;
    void OnNotify(const CMsgCfgProfileEvent& message) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnModify();
    void SelectProfile();
    // The rows' profiles into the sheet's entries, by position.
    void StoreStatusProfiles();
    LRESULT OnListNotify(WPARAM wParam, LPARAM lParam);

private:
    int SelectedRow() const;

    CReportsCfgPropSheet* m_sheet;
    CListCtrl* m_list = nullptr;
    bool m_attached = false;
    bool m_initialised = false;

    DECLARE_MESSAGE_MAP()
};
