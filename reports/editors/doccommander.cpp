/*
 * Picks the commander and the tag script that fit a report profile. Both choices go through
 * ReportControlType, which asks the settings on each call whether reporting is local, so an answer
 * holds only until that setting changes.
 */
#include "reports/editors/doccommander.h"

#include "reports/editors/htmlcommander.h"
#include "reports/editors/wordcommander.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"

CDocCommander::~CDocCommander() = default;

bool CDocCommander::RunSaveScript(CDStudy*) { return false; }

int ReportControlType(const CReportSettingProfile* profile) {
    if (!profile) return -1;
    return CSettingMgr::Instance()->GetReportingLocal() ? profile->GetControlTypeStructured()
                                                        : profile->GetControlTypeDetached();
}

std::unique_ptr<CDocCommander> CreateDocCommander(const CReportSettingProfile* profile) {
    if (!profile) return nullptr;
    const bool local = CSettingMgr::Instance()->GetReportingLocal();
    // Tested before the control type: a detached profile set to the remote browser gets the HTML
    // commander even if its detached type is 2.
    if (!local && profile->GetRemoteType() == eRemoteBrowser) return std::make_unique<CHTMLCommander>(profile);
    const int type = ReportControlType(profile);
    // Type 3 counts only while reporting is local; a detached type 3 falls through to null.
    if (type == 1 || (local && type == 3)) return std::make_unique<CHTMLCommander>(profile);
    if (type == 2) return std::make_unique<CWordCommander>(profile);
    return nullptr;
}

std::unique_ptr<CDocCommander> AttachDocCommander(const CReportSettingProfile* profile, CWnd* browser) {
    std::unique_ptr<CDocCommander> commander = CreateDocCommander(profile);
    // A failed attach destroys the commander, so callers have a single null to test.
    if (commander && !commander->Attach(browser)) commander.reset();
    return commander;
}

const RG<CString>* GetSetTagsScript(const CReportSettingProfile* profile) {
    switch (ReportControlType(profile)) {
    case 1: return &profile->GetHtmlSetTagsScript();
    case 2: return &profile->GetWordReadOnlyFields();
    default: return nullptr;
    }
}
