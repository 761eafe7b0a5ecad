// CReportsCfgPropSheetProfile: the wizard that edits one report setting
// profile, for reports kept remotely (HIS/RIS interface or browser) or in
// the local database. It writes only into the profile it is given, and only
// through ApplySettings after Finish.
#pragma once

#include "widgetry/propsheetex.h"

#include <memory>

class CListBox;
class CReportSettingProfile;
class CReportsCfgPropPageProfileName;
class CReportsCfgPropPageRemote;
class CReportsCfgPropPageDetached;
class CReportsCfgPropPageStructured;
class CReportsCfgPropPageBrowser;
class CReportsCfgPropPageHtml;
class CReportsCfgPropPageXml;
class CReportsCfgPropPageWord;

class CReportsCfgPropSheetProfile : public CUIPropertySheetEx {
public:
    // index: the profile's place in the list (-1 for a new profile or a
    // copy, 0 the default profile, which keeps its name); profileList: the
    // names the name page checks against. Neither is owned.
    CReportsCfgPropSheetProfile(CWnd* parent, CReportSettingProfile* profile, CListBox* profileList, int index,
                                bool local);
    ~CReportsCfgPropSheetProfile() override;

    // Every page's values into the profile; true.
    bool ApplySettings();

    CReportSettingProfile* GetProfile() const { return m_profile; }

private:
    CReportSettingProfile* m_profile;
    std::unique_ptr<CReportsCfgPropPageProfileName> m_name;
    std::unique_ptr<CReportsCfgPropPageRemote> m_remote;
    std::unique_ptr<CReportsCfgPropPageDetached> m_detached;
    std::unique_ptr<CReportsCfgPropPageStructured> m_structured;
    std::unique_ptr<CReportsCfgPropPageBrowser> m_browser;
    std::unique_ptr<CReportsCfgPropPageHtml> m_html;
    std::unique_ptr<CReportsCfgPropPageXml> m_xml;
    std::unique_ptr<CReportsCfgPropPageWord> m_word;

    DECLARE_MESSAGE_MAP()
};
