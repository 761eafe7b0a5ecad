// Test support for key-image notes and reports: a study of in-memory images
// (one of five frames, one of one, one of two, and one in a second series)
// with the patient and study attributes that peers' validators ask for, and
// an object of the study written with what the study gives it.
#pragma once

#include "modeltest.h"
#include "testsupport/dciodvfy.h"

#include <string>

namespace NTest {

constexpr NDcm::CTag tagNumberOfFramesForTest{0x0028, 0x0008};

// The patient and study attributes every image of the study carries.
inline const std::initializer_list<CTagText>& PatientAndStudy() {
    static const std::initializer_list<CTagText> values = {{NDcm::tagPatientName, L"Test^Patient"},
                                                           {NDcm::tagPatientID, L"PID1"},
                                                           {{0x0010, 0x0030}, L"19700101"},
                                                           {{0x0010, 0x0040}, L"O"},
                                                           {NDcm::tagStudyDate, L"20240105"},
                                                           {NDcm::tagStudyTime, L"101500"},
                                                           {{0x0008, 0x0050}, L"ACC1"},
                                                           {{0x0008, 0x0090}, L"Referring^Doc"},
                                                           {NDcm::tagStudyID, L"S1"}};
    return values;
}

// An image of the key study; frames null for a single-frame image.
inline std::unique_ptr<CDImage> KeyImage(const wchar_t* sop, const wchar_t* series, const wchar_t* number,
                                         const wchar_t* frames, const wchar_t* type = L"ORIGINAL\\PRIMARY") {
    const wchar_t* sopClass = frames ? L"1.2.840.10008.5.1.4.1.1.7.2" : L"1.2.840.10008.5.1.4.1.1.7";
    std::unique_ptr<NDcm::CSet> set = MakeSet({{NDcm::tagSOPClassUID, sopClass},
                                               {NDcm::tagSOPInstanceUID, sop},
                                               {NDcm::tagStudyInstanceUID, L"2.25.100"},
                                               {NDcm::tagSeriesInstanceUID, series},
                                               {NDcm::tagInstanceNumber, number},
                                               {NDcm::tagModality, L"OT"},
                                               {NDcm::tagImageType, type},
                                               {tagNumberOfFramesForTest, frames}});
    for (const auto& [tag, text] : PatientAndStudy()) set->InsertValue(tag, CString(text));
    return std::make_unique<CDImage>(std::move(set));
}

// Images 2.25.1001 (5 frames), 2.25.1002 (1 frame), 2.25.1003 (2 frames) in
// series 2.25.110 and 2.25.1021 in series 2.25.120 of study 2.25.100.
inline std::unique_ptr<CDStudy> KeyStudy() {
    auto study = std::make_unique<CDStudy>();
    study->AddIOD(KeyImage(L"2.25.1001", L"2.25.110", L"1", L"5"));
    study->AddIOD(KeyImage(L"2.25.1002", L"2.25.110", L"2", nullptr));
    study->AddIOD(KeyImage(L"2.25.1003", L"2.25.110", L"3", L"2"));
    study->AddIOD(KeyImage(L"2.25.1021", L"2.25.120", L"1", nullptr));
    return study;
}

inline const CDImage* Image(const CDStudy& study, const wchar_t* sop) { return study.FindImage(CGUID(sop), false); }

// The object's data with what its study gives it (the patient and study
// attributes among them), written as a Part 10 file; false for an object
// outside a study.
inline bool WriteWithStudy(const CDDicomIOD& object, const std::string& path) {
    if (!object.GetStudy()) return false;
    NDcm::CSet set;
    object.CopyValuesTo(&set);
    return WritePart10(set, path);
}

// dciodvfy's errors of a file, one per line; empty when it finds none.
inline std::string IodErrors(const std::string& path) { return Dciodvfy(path, "-new").ErrorText(); }

} // namespace NTest
