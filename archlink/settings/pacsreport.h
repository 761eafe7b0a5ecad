// CPacsReport: a study's report as plain text from the PACS web server's
// report export page: the default PACS user looks up the study's exam key,
// the page is asked for the report with the credentials in its form body,
// and the text of its body is the report.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"

#include <memory>

class CPacsReport {
public:
    // Null when the server settings cannot be read.
    static std::unique_ptr<CPacsReport> CreateInstance();
    CPacsReport(const CPacsReport&) = default;
    CPacsReport& operator=(const CPacsReport&) = default;
    virtual ~CPacsReport();

    // The body text of the page; empty (and 31972 logged) unless the
    // server answers 200 with a page that is not its log-in page.
    static CString GetReportFromUrl(const CString& url);
    // The report URL of the study, its exam key filled in; empty when the
    // study has none or no URL is configured.
    CString GetUrlPacsReport(const CGUID& studyUid);
    // Empty (and 31987 logged) when the server has no report.
    CString GetReportContents(const CGUID& studyUid);

private:
    CPacsReport(CString url, CString user, CString password);
    // Log-on and exam-key failures reach the caller as PACS exceptions.
    CString GetExamKeyForUID(const CGUID& studyUid);

    CString m_strURL;
    CString m_strUser;
    CString m_strPassword;
};
