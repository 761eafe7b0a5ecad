/*
 * Decides by audience whether a settings page joins the sheet. The administrator flag counts only
 * for Administrators, so an administrator without the ConfigureFilters permission gets no
 * FilterEditors page.
 */
#include "viewing/ui/viewpageaudience.h"

#include "paneforge/framework/uipropertypage.h"
#include "paneforge/framework/uipropertysheet.h"
#include "viewing/core/viewmoduleinfo.h"

bool NViewPageAudience::IsShown(EAudience audience, bool administrator) {
    switch (audience) {
    case Everyone: return true;
    case Administrators: return administrator;
    case FilterEditors: return CViewModuleInfo::Instance()->HasPermission(CViewModuleInfo::ConfigureFilters);
    }
    // A value outside the enumeration hides the page.
    return false;
}

bool NViewPageAudience::Add(CUIPropertySheetWithDefault& sheet, CUIPropertyPage& page, EAudience audience,
                            bool administrator) {
    if (!IsShown(audience, administrator)) return false;
    sheet.AddPage(&page);
    return true;
}
