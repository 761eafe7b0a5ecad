// The study's report text in the attributes older readers know, and the
// key-image marks of older images turned into a key-image note.
#include "basecraft/strutil.h"
#include "modelcore/image.h"
#include "modelcore/interpretation.h"
#include "modelcore/keynote.h"
#include "modelcore/modellog.h"
#include "modelcore/results.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "modelcore/treevisitor.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"

namespace {

constexpr NDcm::CTag tagInterpretationText{0x4008, 0x010B};
constexpr NDcm::CTag tagInterpretationDiagnosisDescription{0x4008, 0x0115};
constexpr NDcm::CTag tagFrameNumbersOfInterest{0x0028, 0x6020};
constexpr NDcm::CTag tagFrameOfInterestDescription{0x0028, 0x6022};
constexpr int kShortReportLength = 1024; // ST
constexpr int kLongReportLength = 10240; // LT
constexpr wchar_t kLegacyDescription[] = L"Legacy Key Image/Frame";

// The text with CR LF line ends, cut to the limit behind a header that
// tells readers it was cut.
CString Pack(const CString& text, int limit) {
    CString packed = text;
    NGStrUtil::InsertCRs(&packed);
    if (packed.GetLength() <= limit) return packed;
    CString cut = L"--TRUNCATED REPORT FROM A LATER VERSION. DO NOT EDIT.--\r\n";
    cut += packed.Left(limit - cut.GetLength());
    if (cut.GetLength() == limit && cut[limit - 1] == L'\r') cut = cut.Left(limit - 1);
    return cut;
}

// Later than the other, equal times going to the greater instance UID.
bool IsNewer(const CDStructuredReport& report, const COleDateTime& time, const CDStructuredReport& than,
             const COleDateTime& thanTime) {
    if (time.m_dt != thanTime.m_dt) return time.m_dt > thanTime.m_dt;
    return than.GetInstanceUID() < report.GetInstanceUID();
}

COleDateTime StudyTimeOrNow(const CDStudy& study) {
    COleDateTime time;
    if (study.GetDateTime(&time)) return time;
    SYSTEMTIME now;
    NPlat::GetLocalTime(&now);
    return COleDateTime(now);
}

// Adds the key-image marks of each image to the note.
class CCollectKeyImages : public CDTreeVisitor {
public:
    explicit CCollectKeyImages(CDKeyNote* note) : m_note(note) {}

private:
    bool OnImage(CDImage* image) override {
        RG<CString> types;
        image->GetImageType(&types);
        bool key = false;
        for (const CString& type : types) key = key || type == L"KEY_IMAGE";
        if (!key) return true;
        const int frames = image->GetFrameCount();
        if (frames <= 1) {
            m_note->InsertImageRef(image);
            return true;
        }
        RG<unsigned int> numbers;
        RG<CString> descriptions;
        image->GetValue(tagFrameNumbersOfInterest, &numbers);
        image->GetValue(tagFrameOfInterestDescription, &descriptions);
        descriptions.SetSize(numbers.GetSize());
        bool keyFrames = false;
        for (const CString& description : descriptions) keyFrames = keyFrames || description == L"KEY_FRAME";
        if (!keyFrames) {
            m_note->InsertImageRef(image);
            return true;
        }
        for (int i = 0; i < numbers.GetSize(); ++i) {
            // A number outside the image's frames marks nothing.
            if (descriptions[i] == L"KEY_FRAME" && numbers[i] >= 1 && numbers[i] <= static_cast<unsigned int>(frames))
                m_note->InsertFrameRef(image, static_cast<int>(numbers[i]) - 1);
        }
        return true;
    }

    CDKeyNote* m_note;
};

} // namespace

CString CDStudy::GetLocalReport() const {
    if (GetResultsCount() == 0) return CString();
    const CDResults* results = GetResults(0);
    if (results->GetInterpretationCount() == 0) return CString();
    const CDInterpretation* interpretation = results->GetInterpretation(0);
    return interpretation->GetTypeID() == L"LOCAL" ? interpretation->GetApprovedDiagnosis() : CString();
}

void CDStudy::PackReportText() {
    if (GetStructuredReportCount() == 0) return;
    CDStructuredReport* newest = GetStructuredReport(0);
    COleDateTime newestTime;
    bool newestDated = newest->GetDateTime(&newestTime);
    for (int i = 1; i < GetStructuredReportCount() && newestDated; ++i) {
        CDStructuredReport* report = GetStructuredReport(i);
        COleDateTime time;
        if (report->GetDateTime(&time) && IsNewer(*report, time, *newest, newestTime)) {
            newest = report;
            newestTime = time;
        }
    }
    CString text;
    if (!newest->GetSimpleReport(&text) || text.IsEmpty()) {
        NModelLog::Log(NGEventLog::Information, 10238, [] {
            return NGEventLog::CMessage(L"Empty or invalid Structured Report will not be downgraded");
        });
        return;
    }
    if (GetString(tagInterpretationDiagnosisDescription) == text) return;
    InsertValue(tagInterpretationDiagnosisDescription, Pack(text, kLongReportLength));
    InsertValue(tagInterpretationText, Pack(text, kShortReportLength));
}

void CDStudy::RestoreReportText() {
    CString text = GetString(tagInterpretationDiagnosisDescription);
    if (text.GetLength() <= kShortReportLength) text = GetString(tagInterpretationText);
    if (text.IsEmpty()) return;
    std::unique_ptr<CDStructuredReport> report = CDStructuredReport::CreateInstance(GetNewSeriesNumber(), 0);
    if (!report || !report->SetSimpleReport(text)) return;
    report->SetDateTime(StudyTimeOrNow(*this));
    CDStructuredReport* added = report.get();
    AddStructuredReport(std::move(report));
    added->UpdateImageReferences();
    // It stands for text the study has stored already.
    added->MarkChanged(false);
}

void CDStudy::InstantiateLegacyKeyNotes() {
    for (int i = 0; i < GetKeyNoteCount(); ++i)
        if (GetKeyNote(i)->GetDescription() == kLegacyDescription) return;
    std::unique_ptr<CDKeyNote> note = CDKeyNote::CreateInstance(GetNewSeriesNumber(), 0);
    // Linked, not listed, until it proves to hold a reference: a note that
    // never was in the study leaves no removed item behind.
    note->SetStudy(this);
    CCollectKeyImages collect(note.get());
    collect.VisitStudy(this);
    if (note->IsEmpty()) return;
    note->SetDateTime(StudyTimeOrNow(*this));
    CDCodedItem title;
    title.m_codeValue = L"113000";
    title.m_codingSchemeDesignator = L"DCM";
    title.m_codeMeaning = L"Of Interest";
    note->SetLabel(title);
    note->SetDescription(kLegacyDescription);
    note->MarkChanged(false);
    AddKeyNote(std::move(note));
}
