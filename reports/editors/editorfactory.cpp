/*
 * Tests the profile and settings in a fixed order and returns a freshly built editor that the
 * caller alone owns.
 */
#include "reports/editors/editorfactory.h"

#include "reports/editors/browserctrl.h"
#include "reports/editors/doccommander.h"
#include "reports/editors/plaintextctrl.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"

std::unique_ptr<CReportEditor> CreateReportEditor(bool readOnly, CReportSettingProfile* profile) {
    if (!profile) return nullptr;
    // This test comes before the control type, so a profile with the browser remote type gets the
    // browser whatever type it names, unless reporting is set local.
    if (!CSettingMgr::Instance()->GetReportingLocal() && profile->GetRemoteType() == eRemoteBrowser)
        return std::make_unique<CBrowserCtrl>(readOnly, profile, profile->GetBrowserSetReadOnlyScript());
    switch (ReportControlType(profile)) {
    case 0: return std::make_unique<CPlainTextCtrl>(readOnly, profile);
    case 1: return std::make_unique<CBrowserCtrl>(readOnly, profile, profile->GetHtmlSetReadOnlyScript());
    case 2: return std::make_unique<CBrowserCtrl>(readOnly, profile, CString());
    default: return nullptr;
    }
}
