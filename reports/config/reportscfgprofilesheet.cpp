/*
 * Builds the wizard for one profile and collects its pages' values at the end. The pages are made
 * first and then added according to the storage kind; they name each other by template id when
 * moving back and forth, so a page can be a target only if it was added. ApplySettings finally
 * lets the pages write into the profile.
 */
#include "reports/config/reportscfgprofilesheet.h"

#include "reports/config/pagebrowser.h"
#include "reports/config/pagedetached.h"
#include "reports/config/pagehtml.h"
#include "reports/config/pageprofilename.h"
#include "reports/config/pageremote.h"
#include "reports/config/pagestructured.h"
#include "reports/config/pageword.h"
#include "reports/config/pagexml.h"

CReportsCfgPropSheetProfile::CReportsCfgPropSheetProfile(CWnd* parent, CReportSettingProfile* profile,
                                                         CListBox* profileList, int index, bool local)
    : CUIPropertySheetEx(local ? L"Reporting Local Storage Profile" : L"Reporting HIS/RIS Interface Profile", parent,
                         0),
      m_profile(profile) {
    const bool isDefault = index == 0;
    // The pages read the profile through GetProfile in their constructors, so m_profile has to be
    // set before any of them is made.
    m_name = std::make_unique<CReportsCfgPropPageProfileName>(this, profileList, index, local);
    // Made for local storage too, though added for remote storage alone; ApplySettings still calls
    // it.
    m_remote = std::make_unique<CReportsCfgPropPageRemote>(this, isDefault);
    if (local)
        m_structured = std::make_unique<CReportsCfgPropPageStructured>(this, isDefault);
    else
        m_detached = std::make_unique<CReportsCfgPropPageDetached>(this);
    m_browser = std::make_unique<CReportsCfgPropPageBrowser>(this);
    m_html = std::make_unique<CReportsCfgPropPageHtml>(this, local);
    m_xml = std::make_unique<CReportsCfgPropPageXml>(this);
    m_word = std::make_unique<CReportsCfgPropPageWord>(this, local);
    // The default profile keeps its name: no name page.
    if (!isDefault) AddPage(m_name.get());
    if (local) {
        AddPage(m_structured.get());
        AddPage(m_xml.get());
    } else {
        AddPage(m_remote.get());
        AddPage(m_detached.get());
        AddPage(m_browser.get());
    }
    AddPage(m_html.get());
    AddPage(m_word.get());
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    SetWizardMode();
}

CReportsCfgPropSheetProfile::~CReportsCfgPropSheetProfile() {
    // The window goes while the page objects still exist; the unique_ptr members are released
    // after this body.
    if (m_hWnd) DestroyWindow();
}

bool CReportsCfgPropSheetProfile::ApplySettings() {
    CReportsCfgPage* pages[] = {m_name.get(), m_remote.get(), m_detached.get(), m_structured.get(),
                                m_browser.get(), m_html.get(),   m_xml.get(),      m_word.get()};
    // Exactly one of m_detached and m_structured is null, depending on the storage kind, hence the
    // check. The first page that refuses ends the loop, and pages before it have already written.
    for (CReportsCfgPage* page : pages)
        if (page && !page->ApplySettings()) return false;
    return true;
}

BEGIN_MESSAGE_MAP(CReportsCfgPropSheetProfile, CUIPropertySheetEx)
END_MESSAGE_MAP()
