/*
 * Builds the configuration sheet page by page and runs it as a modal dialog. Each page gets the
 * user level through Construct before it is added, and the order of the adding calls is the order
 * of the tabs. The pages are members of the sheet, so they last as long as it does.
 */
#include "viewing/ui/vwprops.h"

#include "basecraft/security.h"
#include "platform/ui/winapp.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewmoduleinfo.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

namespace {

constexpr unsigned int kPropsExclamation = 0x30;

} // namespace

CVWProps::CVWProps(int userLevel) : CVWProps(userLevel, CGSecurity::IsAdministrator() != 0) {}

CVWProps::CVWProps(int userLevel, bool administrator)
    : CUIPropertySheetWithDefault(CUIMsgStr(kCaption, 0).ToString().GetString(), nullptr) {
    using NViewPageAudience::Add;
    // For other users m_admin exists as a member but is neither constructed for the level nor
    // added.
    if (administrator) {
        m_admin.Construct(userLevel);
        Add(*this, m_admin, administrator);
    }
    m_general.Construct(userLevel);
    Add(*this, m_general, administrator);
    m_popup.Construct(userLevel);
    Add(*this, m_popup, administrator);
    m_patientInfo.Construct(userLevel);
    Add(*this, m_patientInfo, administrator);
    m_modality.Construct(userLevel);
    Add(*this, m_modality, administrator);
    m_imageAnnotation.Construct(userLevel);
    Add(*this, m_imageAnnotation, administrator);
    m_cutlines.Construct(userLevel);
    Add(*this, m_cutlines, administrator);
    if (administrator) {
        m_viewportAnnotation.Construct(userLevel);
        Add(*this, m_viewportAnnotation, administrator);
    }
    m_pictorial.Construct(userLevel);
    Add(*this, m_pictorial, administrator);
    // Tested before Construct, so a page that is not offered is not prepared either; the status
    // permissions page below follows the same pattern with its own test.
    if (NViewPageAudience::IsShown(CPropVWFilterSetList::kAudience, administrator)) {
        m_filterSets.Construct(userLevel);
        AddPage(&m_filterSets);
    }
    if (CLVPropStatusPermissions::IsAllowedToShow()) {
        m_statusPermissions.Construct(userLevel, CViewModuleInfo::Instance()->GetKeyUser());
        AddPage(&m_statusPermissions);
    }
}

CVWProps::~CVWProps() = default;

void CViewCommandHandler::ConfigureViewer(int userLevel) {
    CVWProps sheet(userLevel);
    // CloseMachine is paired with a successful OpenMachine only, and then runs whether the dialog
    // ended with OK or not.
    if (!sheet.OpenMachine()) return;
    if (sheet.DoModal() == IDOK)
        NUIWndUtils::MessageBoxW(CVWProps::kRestartText, CVWProps::kRestartCaption, kPropsExclamation, AfxGetMainWnd());
    sheet.CloseMachine();
}
