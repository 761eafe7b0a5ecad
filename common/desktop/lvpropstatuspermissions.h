// CLVPropStatusPermissions: the preference page on which a user chooses,
// for one module, which study statuses the module may set and whether it
// may set a study back to an earlier status. The choices live in the
// sub-key "StudyStatuses" of the module's user key.
#pragma once

#include "paneforge/framework/uipropertypage.h"
#include "widgetry/checklistboxex.h"

class CLVPropStatusPermissions : public CUIPropertyPage {
public:
    static constexpr unsigned int kTemplateId = 30352;
    static constexpr unsigned int IDC_ALLOW_SET_BACK = 1063;
    static constexpr unsigned int IDC_LIST_PLACE = 1064;
    static constexpr unsigned int IDC_LIST_LABEL = 1065;
    static constexpr unsigned int IDC_STATUS_LIST = 100;

    CLVPropStatusPermissions();
    ~CLVPropStatusPermissions() override;

    // Whether the page may be offered: the user holds the Common permission
    // to configure study statuses and the installation lets users do so.
    static BOOL IsAllowedToShow();

    // The items over key's "StudyStatuses" (made, with "AllowSetBack" false, when missing).
    void Construct(int userLevel, const CGKey& key);

    void OnInitPropertyPage() override;
    BOOL OnSetActive() override;

    CUICheckListBoxEx& GetStatusList() { return m_statuses; }

private:
    CUICheckListBoxEx m_statuses;
};
