/*
 * Turns the path of a study's first image into the path of an XML index and appends one CReportPDF
 * for each entry in it. PdfReportFolder works on the path text alone; ReadPdfReports then needs
 * the index to exist before it creates the parser. Names from the index are untrusted text, so
 * IsContainedName has to accept one before it is joined to the folder. Failures are logged and not
 * reported to the caller, who sees just a list with fewer or no additions.
 */
#include "reports/windows/reportpdf.h"

#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/strutil.h"
#include "basecraft/xmlutil.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"

namespace {

// Replace makes a single pass, so it is repeated until it finds nothing: "a////b" becomes "a//b",
// then "a/b".
void CollapseSeparators(CString* path) {
    path->Replace(L'\\', L'/');
    while (path->Replace(L"//", L"/") > 0) {
    }
}

// A name relative to the study's folder that stays inside it: no absolute
// path, no drive or scheme (no colon at all), no ".." step.
bool IsContainedName(CString name) {
    CollapseSeparators(&name);
    if (name.IsEmpty() || name[0] == L'/' || name.Find(L':') >= 0) return false;
    RG<CString> steps;
    // Whole steps are compared, so "a/../b.pdf" is refused while "a..b.pdf" passes.
    NGStrUtil::Split(&steps, name, L"/");
    for (const CString& step : steps)
        if (step == L"..") return false;
    return true;
}

} // namespace

CString PdfReportFolder(const CString& imagePath) {
    CString path = imagePath;
    path.Replace(L'\\', L'/');
    const int sdy = path.Find(L"SDY");
    if (sdy < 0) return CString();
    // Eight characters are taken: "D:/DICOMDAT/SDY00001/IMG1" gives "SDY00001" and the base
    // "D:/DICOMDAT". The joined "D:/DICOMDAT/EXAMDATA/SDY00001" then loses its DICOMDAT step and
    // becomes "D:/EXAMDATA/SDY00001".
    const CString studyFolder = path.Mid(sdy, 8);
    const CString base = sdy > 0 ? path.Left(sdy - 1) : CString();
    CString folder = base + L"/EXAMDATA/" + studyFolder;
    folder.Replace(L"DICOMDAT/EXAMDATA/", L"EXAMDATA/");
    return folder;
}

void ReadPdfReports(const CDStudy* study, RG<ref_ptr<CReportPDF>>* reports) {
    if (!study || study->GetSeriesCount() == 0) return;
    const CDSeries* series = study->GetSeries(0);
    if (!series || series->GetImageCount() == 0) return;
    const CString folder = PdfReportFolder(series->GetImage(0)->GetURL());
    if (folder.IsEmpty()) return;
    const CString index = folder + L"/index.xml";
    if (!NGFileUtils::IsFile(index)) return;
    try {
        // Loaded here rather than by CreateDocumentX so that the log names the parser's reason.
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, true, true);
        if (!document->load(index)) {
            CString reason = NGXml::FormatParseError(document->get_parseError());
            reason.Replace(L'\n', L' ');
            NGEventLog::Log(NGEventLog::Error, 32630,
                            NGEventLog::CMessage(L"COM error occurred while reading pdf reports: %1") << reason);
            return;
        }
        IXMLDOMNodeListPtr nodes = document->selectNodes(L"reports/report");
        const long count = nodes->get_length();
        for (long i = 0; i < count; ++i) {
            IXMLDOMNodePtr node = nodes->get_item(i);
            const CString name = NGXml::GetAttribute(node, L"filename");
            const CString description = NGXml::GetAttribute(node, L"description");
            if (!IsContainedName(name)) {
                NGEventLog::Log(NGEventLog::Error, 32631,
                                NGEventLog::CMessage(L"%1: the pdf report %2 lies outside the study's folder, skipped")
                                    << index << name);
                // One refused name does not end the walk; the entries after it are still read.
                continue;
            }
            CString path = folder + L"/" + name;
            CollapseSeparators(&path);
            reports->Add(ref_ptr<CReportPDF>(new CReportPDF(description, path)));
        }
    } catch (const _com_error& e) {
        // Reports appended before the exception stay in the caller's list.
        NGEventLog::Log(NGEventLog::Error, 32630,
                        NGEventLog::CMessage(L"COM error occurred while reading pdf reports: %1") << e);
    }
}

bool IsPdfReaderInstalled() { return false; }
