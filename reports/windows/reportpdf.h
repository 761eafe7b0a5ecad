// The PDF reports that study media written by other systems carry beside
// the DICOM data: an EXAMDATA folder beside DICOMDAT holds, per study
// folder, an index.xml that names each report's file and description.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

class CDStudy;

class CReportPDF : public CRefObject {
public:
    CReportPDF(CString description, CString fileName)
        : _strDescription(std::move(description)), _strFileName(std::move(fileName)) {}

    const CString& GetDescription() const { return _strDescription; }
    // The full path of the PDF file (it need not exist).
    const CString& GetFileName() const { return _strFileName; }

private:
    CString _strDescription;
    CString _strFileName;
};

// Appends the study's PDF reports in index order. Nothing without an image
// path holding a study folder ("SDY"), or without an index. The index is
// read without DTDs or external entities; a document that cannot be read
// ends the walk with 32630. A file name that is absolute, climbs out ("..")
// or carries a drive or a scheme is skipped with 32631: every listed file
// lies in the study's EXAMDATA folder.
void ReadPdfReports(const CDStudy* study, RG<ref_ptr<CReportPDF>>* reports);

// The folder of the index for an image at imagePath: beside DICOMDAT when
// the path has one; empty without a study folder in the path.
CString PdfReportFolder(const CString& imagePath);

// Whether the browser shows PDF files itself. Report pages keep WebEngine's
// plug-ins, and with them its PDF viewer, off.
bool IsPdfReaderInstalled();
