/*
 * Offers two settings kept under one registry sub-key: a check list of study statuses and a yes/no
 * value for setting back. Construct makes sure the sub-key exists and adds one configuration item
 * for each setting. The list box is made in code when the page is initialised, before the base
 * class's own initialisation runs, so the control whose id the status item was given already
 * exists by then.
 */
#include "common/desktop/lvpropstatuspermissions.h"

#include "common/desktop/lvconfigzeroormore2.h"
#include "common/services/commonmoduleinfo.h"
#include "modelcore/studystate.h"
#include "paneforge/framework/configscalar.h"
#include "platform/ui/controls.h"

#include <memory>

namespace {

const wchar_t* const kStatusPermKey = L"StudyStatuses";
const wchar_t* const kStatusPermSetBack = L"AllowSetBack";

} // namespace

CLVPropStatusPermissions::CLVPropStatusPermissions() = default;

CLVPropStatusPermissions::~CLVPropStatusPermissions() {
    // The list goes before the page's items and controls.
    if (m_statuses.m_hWnd) m_statuses.DestroyWindow();
}

// Both conditions must hold, and the user's permission is tested first. A missing key or a missing
// "AllowUserStatusPerm" value counts as a refusal.
BOOL CLVPropStatusPermissions::IsAllowedToShow() {
    if (!CCommonModuleInfo::Instance()->HasPermission(CCommonModuleInfo::ConfigStudyStatus)) return FALSE;
    CGKey layer;
    bool allowed = false;
    if (layer.OpenVestral(kStatusPermKey, false, false) && layer.GetTagBool(&allowed, L"AllowUserStatusPerm"))
        return allowed ? TRUE : FALSE;
    return FALSE;
}

void CLVPropStatusPermissions::Construct(int userLevel, const CGKey& key) {
    CUIPropertyPage::Construct(kTemplateId, userLevel);
    RG<CString> statuses;
    CDStudyStateProvider(-1).GetAllStates(&statuses);

    CGKey permissions;
    // The default is written only when the key or the value is missing, so a stored true survives
    // reopening the page. ExistsTag is asked only after the key was opened.
    if (!permissions.OpenIfExists(key, kStatusPermKey) || !permissions.ExistsTag(kStatusPermSetBack)) {
        permissions.Open(key, kStatusPermKey, true);
        permissions.SetTagBool(kStatusPermSetBack, false);
    }
    const auto any = CUIConfigItem::LEVEL_ANY;
    Add(std::make_unique<CLVConfigStatusPermissions>(this, permissions, L"DICOM", IDC_STATUS_LIST, 0, any, statuses));
    Add(std::make_unique<CUIConfigBOOL>(this, permissions, kStatusPermSetBack, IDC_ALLOW_SET_BACK, 0, any, FALSE));
}

void CLVPropStatusPermissions::OnInitPropertyPage() {
    if (!m_statuses.m_hWnd) {
        CRect place;
        if (CWnd* placeholder = GetDlgItem(static_cast<int>(IDC_LIST_PLACE))) {
            // GetWindowRect answers in screen coordinates, while a child window is placed in its
            // parent's client coordinates.
            placeholder->GetWindowRect(&place);
            ScreenToClient(&place);
            placeholder->ShowWindow(SW_HIDE);
        }
        m_statuses.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, place,
                          this, IDC_STATUS_LIST);
        // In the tab order right after its label.
        if (CWnd* label = GetDlgItem(static_cast<int>(IDC_LIST_LABEL)))
            m_statuses.SetWindowPos(label, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_statuses.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
        // A window made in code does not take the dialog's font by itself.
        m_statuses.SetFont(GetFont(), TRUE);
    }
    CUIPropertyPage::OnInitPropertyPage();
}

BOOL CLVPropStatusPermissions::OnSetActive() {
    SetHelpAdmin(false);
    return CUIPropertyPage::OnSetActive();
}
