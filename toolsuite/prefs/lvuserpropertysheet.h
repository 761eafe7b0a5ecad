// CLVUserPropertySheet: the modal sheet of a user's personal preferences:
// the general page, the popup-menu page and Common's study-status and
// user-profile pages.
#pragma once

#include "paneforge/framework/uipropertysheet.h"
#include "toolsuite/prefs/proplvpopup.h"
#include "toolsuite/prefs/proplvusergeneral.h"

#include "common/desktop/lvpropstatuspermissions.h"
#include "common/desktop/proplvuserprofiles.h"

#include <memory>

class CLVUserPropertySheet : public CUIPropertySheetWithDefault {
public:
    static constexpr unsigned int kCaptionId = 30922;

    // level: 1 for a process with administrator rights, else 0.
    explicit CLVUserPropertySheet(int level);
    ~CLVUserPropertySheet() override;

    CPropLVUserGeneral& GetGeneralPage() { return m_general; }
    CPropLVPopup& GetPopupPage() { return m_popup; }
    bool HasStatusPage() const { return m_bStatusPage; }

private:
    // Members in the order of their construction; destroyed in reverse.
    CPropLVPopup m_popup;
    CPropLVUserGeneral m_general;
    CLVPropStatusPermissions m_status;
    CPropLVUserProfiles m_profiles;
    int m_level;
    bool m_bStatusPage = false;
};
