// Test support for the study store: file sets written by our toolkit's
// DICOMDIR writer, record by record, with small Part 10 files behind the
// object records, and the text of a loaded tree.
#pragma once

#include "modelcore/tests/modeltest.h"

#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "tagstream/dicomdir.h"
#include "tagstream/dicomdirrecordtype.h"
#include "testsupport/tempdir.h"

#include <filesystem>
#include <string>

namespace NTest {

inline constexpr const wchar_t* kMR = L"1.2.840.10008.5.1.4.1.1.4";
inline constexpr const wchar_t* kGSPS = L"1.2.840.10008.5.1.4.1.1.11.1";

class CFileSet {
public:
    using CNode = NDcm::CDicomDir::CNode;

    explicit CFileSet(const wchar_t* fileSetId) : m_dir(CString::FromUtf8(m_temp.Path())) {
        m_dir.SetFileSetID(fileSetId);
        // The writer names the DICOMDIR with a new UID.
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"41");
    }

    std::string Path() const { return m_temp.Path(); }
    NDcm::CDicomDir& Dir() { return m_dir; }

    CNode* Patient(const wchar_t* id) {
        return m_dir.AddNodeWithSet(NDcm::CDicomDirRecordType::GetInstancePatient(), m_dir.GetRootNode(),
                                    MakeSet({{NDcm::tagPatientID, id}, {NDcm::tagPatientName, L"Store^Test"}}));
    }
    CNode* Study(CNode* patient, const wchar_t* uid) {
        m_study = uid;
        return m_dir.AddNodeWithSet(NDcm::CDicomDirRecordType::GetInstanceStudy(), patient,
                                    MakeSet({{NDcm::tagStudyInstanceUID, uid}, {NDcm::tagStudyDate, L"20240105"}}));
    }
    // number null: the record has no Series Number.
    CNode* Series(CNode* study, const wchar_t* uid, const wchar_t* number, const wchar_t* modality = L"MR") {
        return m_dir.AddNodeWithSet(
            NDcm::CDicomDirRecordType::GetInstanceSeries(), study,
            MakeSet(
                {{NDcm::tagSeriesInstanceUID, uid}, {NDcm::tagSeriesNumber, number}, {NDcm::tagModality, modality}}));
    }
    // An object record and, unless file is false, its file at the File ID
    // (whose case the record keeps as given).
    CNode* Object(CNode* series, const wchar_t* sop, const wchar_t* cls, const std::string& fileId, bool file = true) {
        const CString seriesUid = series->GetSet().GetString(NDcm::tagSeriesInstanceUID);
        if (file && !fileId.empty()) {
            std::string path = Path() + "/" + fileId;
            for (char& c : path)
                if (c == '\\') c = '/';
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            WritePart10(*MakeSet({{NDcm::tagSOPClassUID, cls},
                                  {NDcm::tagSOPInstanceUID, sop},
                                  {NDcm::tagStudyInstanceUID, m_study.GetString()},
                                  {NDcm::tagSeriesInstanceUID, seriesUid.GetString()},
                                  {NDcm::tagPatientName, L"Store^Test"},
                                  {NDcm::tagInstanceNumber, L"1"}}),
                        path);
        }
        const NDcm::CDicomDirRecordType* type = NDcm::CDicomDirRecordType::FindInstanceFromUID(CGUID(cls));
        CNode* node = m_dir.AddNodeWithSet(*type, series, MakeSet({{NDcm::tagInstanceNumber, L"1"}}));
        NDcm::PART10INFO info;
        info.m_sopClassUID = CGUID(cls);
        info.m_sopInstanceUID = CGUID(sop);
        info.m_transferSyntaxUID = NDcm::uidTSExplicitLittleEndian;
        node->SetPart10Info(CString(), info);
        // The ID as given, lower case and ".." included.
        node->GetSet().InsertValue(NDcm::CTag(0x0004, 0x1500), CString::FromUtf8(fileId));
        return node;
    }
    bool Write() { return m_dir.Write(true); }

private:
    CTempDir m_temp;
    NDcm::CDicomDir m_dir;
    CString m_study;
};

// "[series: images] PR: ... SR: ..." of every study of the patient; "null" for none.
inline std::string Describe(const CDPatient* patient) {
    if (!patient) return "null";
    std::string out;
    for (int s = 0; s < patient->GetStudyCount(); ++s) {
        const CDStudy* study = patient->GetStudy(s);
        for (int i = 0; i < study->GetSeriesCount(); ++i) {
            const CDSeries* series = study->GetSeries(i);
            out += "[" + series->GetInstanceUID().ToString().ToUtf8() + ":";
            for (int j = 0; j < series->GetImageCount(); ++j)
                out += " " + series->GetImage(j)->GetInstanceUID().ToString().ToUtf8();
            out += "]";
        }
        for (int i = 0; i < study->GetPresentationStateCount(); ++i)
            out += " PR " + study->GetPresentationState(i)->GetInstanceUID().ToString().ToUtf8();
    }
    return out.empty() ? "empty" : out;
}

} // namespace NTest
