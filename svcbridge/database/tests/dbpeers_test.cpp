// Data sets through the database service's carriers, against DCMTK: a
// query set (pydicom's Japanese character-set example) and a study (its CT
// image) go into the blob of a data-set query and into a change block,
// come out of the blocks that the readers accept, and must show in
// dcmdump as the source files do.
#include "basecraft/memfile_sharedbuf.h"
#include "svcbridge/database/dbevents.h"
#include "svcbridge/database/dcmbytes.h"
#include "svcbridge/generated/dbmessages.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kPydicom = "/usr/lib/python3/dist-packages/pydicom/data/";

bool ReadPart10(const std::string& path, NDcm::CSet* set) {
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    NDcm::PART10INFO info;
    return strm.Open(CString::FromUtf8(path)) && strm.ReadPart10Header(&info, nullptr) && strm.ReadSet(set, 0xFFFFFFFF);
}

// The data set's lines of a dcmdump listing.
std::string DataSetLines(const std::string& command) {
    std::string out;
    if (NTest::Run(command + " 2>/dev/null", &out) != 0) return std::string();
    std::istringstream lines(out);
    std::string line, kept;
    bool inDataSet = false;
    while (std::getline(lines, line)) {
        if (line.rfind("# Dicom-Data-Set", 0) == 0) {
            inDataSet = true;
            std::getline(lines, line);
            continue;
        }
        if (inDataSet) kept += line + "\n";
    }
    return kept;
}

void Save(const std::string& path, const unsigned char* data, std::size_t size) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

class Carriers : public ::testing::TestWithParam<const char*> {
protected:
    NTest::CTempDir m_dir;
};

TEST_P(Carriers, DataSetsComeOutAsTheyWentIn) {
    const std::string source = kPydicom + GetParam();
    NDcm::CSet set;
    ASSERT_TRUE(ReadPart10(source, &set));
    const std::string theirs = DataSetLines("dcmdump " + source);
    ASSERT_FALSE(theirs.empty());

    // The data-set query: the blob through a written and a read block.
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(NSvcBridge::AppendSetBytes(set, &bytes));
    auto* buffer = new CSharedBufNew(true, nullptr, static_cast<unsigned int>(bytes.size()));
    std::memcpy(buffer->GetWritableData(), bytes.data(), bytes.size());
    CDMOD_Query_03 query;
    query.m_keys.SetBuf(buffer);
    OSTREL_ID* raw = nullptr;
    ASSERT_EQ(query.Write(&raw), 1);
    const COstrelBlock block(raw);
    CDMOD_Query_03 received;
    unsigned long length = block->GetLength();
    ASSERT_EQ(received.Read(block.get(), &length, nullptr), 1);
    const CSharedBuf* keys = received.m_keys.GetBuf();
    ASSERT_NE(keys, nullptr);
    const std::string blob = m_dir / "blob.bin";
    Save(blob, static_cast<const unsigned char*>(keys->GetData()), keys->GetLength());
    EXPECT_EQ(DataSetLines("dcmdump -f -te " + blob), theirs);

    // The change block, and the data set read back out of it.
    CSDB_EventChange event(L"LOCAL", CSDB_EventData::actionAdd, set.GetUID(NDcm::CTag(0x0020000D)));
    ASSERT_TRUE(event.SetStudy(set));
    const std::string change = m_dir / "change.bin";
    Save(change, event.GetDataStudy() + CSDB_EventData::kHeadSize,
         event.GetDataStudySize() - CSDB_EventData::kHeadSize);
    EXPECT_EQ(DataSetLines("dcmdump -f -te " + change), theirs);
    NDcm::CSet back;
    ASSERT_TRUE(CSDB_EventChange::GetDcmSet(event.GetDataStudy(), event.GetDataStudySize(), &back));
    std::vector<unsigned char> again;
    ASSERT_TRUE(NSvcBridge::AppendSetBytes(back, &again));
    EXPECT_EQ(again, bytes);
}

INSTANTIATE_TEST_SUITE_P(Pydicom, Carriers, ::testing::Values("charset_files/chrH31.dcm", "test_files/CT_small.dcm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "JapaneseQuery" : "CtStudy");
                         });

} // namespace
