// CDocCommander: drives one report document shown in a report page's
// browser (an HTML page) or in the word processor beside it,
// for the editors and dialogs that do not know its kind. A commander lives
// for one task: made, attached to the page shown, asked once or twice,
// destroyed. No operation throws; failures are logged and answered false.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <memory>

class CDDicomIOD;
class CDStudy;
class CReportSettingProfile;
class CWnd;
namespace NDcm {
class CSet;
}

class CDocCommander {
public:
    // The profile (not owned) names the scripts and is read at each call.
    explicit CDocCommander(const CReportSettingProfile* profile) : m_profile(profile) {}
    virtual ~CDocCommander();
    CDocCommander(const CDocCommander&) = delete;
    CDocCommander& operator=(const CDocCommander&) = delete;

    // Binds the commander to the document the browser shows; false for no
    // browser or a document of another kind.
    virtual bool Attach(CWnd* browser) = 0;
    // Runs the profile's save script with the study's values; false unless
    // the commander's kind has one.
    virtual bool RunSaveScript(CDStudy* study);
    // Puts the report text in; baseline gets the text as the document will
    // report it back.
    virtual bool SetText(CString text, CString* baseline) = 0;
    // The report text, lines ending in single line feeds.
    virtual bool GetText(CString* text) = 0;
    // Fills in DICOM values from the object and the data set (either may be
    // null) by the script that GetSetTagsScript gives for the profile.
    virtual bool SetTags(const CDDicomIOD* iod, const NDcm::CSet* tagSet, const RG<CString>* script) = 0;
    virtual bool SetReadOnly(bool readOnly, CString script) = 0;
    // True when the user may leave the document now, also when the document cannot tell.
    virtual bool GetIsReadyToLeave(CString script) = 0;
    virtual bool HasTextChanged(CString baseline) = 0;
    virtual bool Print(CString printerName) = 0;

protected:
    const CReportSettingProfile* m_profile;
};

// The control type that decides the editor and commander: the profile's
// structured type while reports are kept locally, else its detached type
// (0 plain text, 1 HTML page, 2 word-processor document, 3 XML page).
int ReportControlType(const CReportSettingProfile* profile);

// The commander for the profile's documents, not attached; none where the
// profile's documents have no commander.
std::unique_ptr<CDocCommander> CreateDocCommander(const CReportSettingProfile* profile);
// The commander attached to the browser's document; none when there is no
// commander or the document is not of its kind.
std::unique_ptr<CDocCommander> AttachDocCommander(const CReportSettingProfile* profile, CWnd* browser);
// The tag script of the profile's control type (points into the profile):
// the HTML tag lines for type 1, the word-processor read-only fields for
// type 2, none otherwise.
const RG<CString>* GetSetTagsScript(const CReportSettingProfile* profile);
