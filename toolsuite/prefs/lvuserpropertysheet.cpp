/*
 * Builds the sheet from member pages, each constructed before it is added, and leaves the status
 * page out unless both the user's permission and the page itself allow it.
 */
#include "toolsuite/prefs/lvuserpropertysheet.h"

#include "basecraft/gkey.h"
#include "common/services/commonmoduleinfo.h"
#include "widgetry/msgstr.h"

CLVUserPropertySheet::CLVUserPropertySheet(int level)
    : CUIPropertySheetWithDefault(CUIMsgStr(kCaptionId, 0).ToString()), m_level(level) {
    m_general.Construct(level);
    AddPage(&m_general);
    m_popup.Construct(level);
    AddPage(&m_popup);
    CGKey root, selector;
    if (root.OpenUser(CString(), true)) selector.OpenUser(root, CGKey::StrKeyConcat(L"Modules", L"Selector"), true);
    if (CCommonModuleInfo::Instance()->HasPermission(CCommonModuleInfo::ConfigStudyStatus) &&
        CLVPropStatusPermissions::IsAllowedToShow()) {
        m_status.Construct(level, selector);
        AddPage(&m_status);
        m_bStatusPage = true;
    }
    m_profiles.Construct(level);
    AddPage(&m_profiles);
}

CLVUserPropertySheet::~CLVUserPropertySheet() {
    // Runs before the member pages are destroyed, so the window never outlives them.
    if (GetSafeHwnd()) DestroyWindow();
}
