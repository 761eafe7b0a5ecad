// Test support for the DICOMDIR tests: a file-set folder of the test's own
// with the log captured, pydicom's DICOMDIR samples and what pydicom sees
// in them, the record tree as text, and DICOMDIR files laid out record by
// record with whatever links a test wants.
#pragma once

#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "tagstream/dicomdir.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace NTest {

inline const std::string kDicomDirSamples = "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests/";

// Lines of the build-time listing whose first field is kind, without it.
inline std::vector<std::vector<std::string>> PydicomCases(const std::string& kind) {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(LV_DICOMDIR_CASES);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
        if (line.back() == '\t') fields.push_back(std::string());
        if (!fields.empty() && fields[0] == kind) out.emplace_back(fields.begin() + 1, fields.end());
    }
    return out;
}

// What a record is known by: the Patient ID of a patient, else its instance UID.
inline std::string RecordKey(const NDcm::CDicomDir::CNode& node) {
    if (node.GetRecordType().GetType() == L"PATIENT") return node.GetSet().GetString(NDcm::tagPatientID).ToUtf8();
    return node.GetInstanceUID().ToString().ToUtf8();
}

// Every record below the root, depth first: "depth type key fileID".
inline std::vector<std::string> Tree(const NDcm::CDicomDir::CNode& node, int depth = -1) {
    std::vector<std::string> out;
    if (depth >= 0)
        out.push_back(std::to_string(depth) + " " + node.GetRecordType().GetType().ToUtf8() + " " + RecordKey(node) +
                      " " + node.GetSet().GetString(NDcm::CTag(0x0004, 0x1500)).ToUtf8());
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const auto below = Tree(*node.GetChild(i), depth + 1);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// Link values of a laid-out record besides the index of another record.
enum : int { kNone = -1, kNowhere = -2, kOmitted = -3 };

// One record of a DICOMDIR laid out by a test.
struct SRecord {
    std::string type;
    // The instance UID where the type keeps it, the Patient ID of a patient.
    std::string uid;
    int next = kNone;
    int child = kNone;
    int inUse = 0xFFFF; // kOmitted leaves the flag out
    std::string fileId = std::string();
};

// A DICOMDIR file holding the records in the given order, the root
// directory starting with record first.
inline std::string LayOut(const std::vector<SRecord>& records, int first = 0) {
    using namespace NDcm;
    std::vector<ULONGLONG> offsets(records.size(), 0);
    auto offset = [&](int link) -> ULONGLONG {
        if (link >= 0) return offsets.at(static_cast<std::size_t>(link));
        return link == kNowhere ? 0x7FFF0 : 0;
    };
    std::string bytes;
    for (int pass = 0; pass < 2; ++pass) {
        auto file = std::make_shared<CMemFile2>();
        CStrm strm(CStrm::modeWrite, file);
        PART10INFO info;
        info.m_sopClassUID = CGUID(L"1.2.840.10008.1.3.10");
        info.m_sopInstanceUID = CGUID(L"1.2.3.4");
        info.m_transferSyntaxUID = uidTSExplicitLittleEndian;
        strm.WritePart10Header(info, CString());
        CSet head;
        head.InsertValue(CTag(0x0004, 0x1130), CString(L"TEST"));
        head.InsertValue(CTag(0x0004, 0x1200), static_cast<unsigned int>(offset(first)));
        head.InsertValue(CTag(0x0004, 0x1202), 0u);
        head.InsertValue(CTag(0x0004, 0x1212), 0u);
        strm.WriteSetX(head);
        strm.WriteElementHeadX(CTag(0x0004, 0x1220), EVR_SQ, 0xFFFFFFFF);
        for (std::size_t i = 0; i < records.size(); ++i) {
            const SRecord& r = records[i];
            offsets[i] = strm.GetPosition();
            CSet set;
            if (r.next != kOmitted) set.InsertValue(CTag(0x0004, 0x1400), static_cast<unsigned int>(offset(r.next)));
            if (r.inUse != kOmitted) set.InsertValue(CTag(0x0004, 0x1410), static_cast<unsigned int>(r.inUse));
            if (r.child != kOmitted) set.InsertValue(CTag(0x0004, 0x1420), static_cast<unsigned int>(offset(r.child)));
            if (!r.type.empty()) set.InsertValue(CTag(0x0004, 0x1430), CString::FromUtf8(r.type));
            if (!r.fileId.empty()) set.InsertValue(CTag(0x0004, 0x1500), CString::FromUtf8(r.fileId));
            const CString uid = CString::FromUtf8(r.uid);
            if (r.type == "PATIENT") set.InsertValue(tagPatientID, uid);
            if (r.type == "STUDY") set.InsertValue(tagStudyInstanceUID, CGUID(uid));
            if (r.type == "SERIES") set.InsertValue(tagSeriesInstanceUID, CGUID(uid));
            if (r.type == "IMAGE" && !r.uid.empty()) {
                set.InsertValue(CTag(0x0004, 0x1510), CGUID(L"1.2.840.10008.5.1.4.1.1.2"));
                set.InsertValue(CTag(0x0004, 0x1511), CGUID(uid));
            }
            strm.WriteElementHeadX(tagItem, EVR_NONE, 0xFFFFFFFF);
            strm.WriteSetX(set);
            strm.WriteElementHeadX(tagItemDelimitation, EVR_NONE, 0);
        }
        strm.WriteElementHeadX(tagSequenceDelimitation, EVR_NONE, 0);
        bytes.assign(file->GetLength(), '\0');
        file->SeekToBegin();
        file->Read(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    return bytes;
}

// A file-set folder of the test's own, the log captured.
class CDicomDirTest : public ::testing::Test {
protected:
    // Written files get a new media storage SOP instance UID.
    static void SetUpTestSuite() { CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337"); }

    CString Root() const { return CString::FromUtf8(m_dir.Path()); }
    std::string Index() const { return m_dir / "DICOMDIR"; }

    CTempDir m_dir;
    CTempDir m_logDir;
    CLogCapture m_log{m_logDir / "log.txt"};
};

} // namespace NTest
