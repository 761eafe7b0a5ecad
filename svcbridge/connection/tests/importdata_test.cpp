// The data set of an import request against DCMTK: pydicom's sample files
// in non-Latin character sets go into the request's byte field; the bytes
// cut from the written block must read in dcmdump without a warning and
// show as the source file does, and the server's decoding must give the
// same set back. A set that cannot be encoded is reported, not sent empty.
#include "basecraft/memfile_sharedbuf.h"
#include "fieldkit/littleendian.h"
#include "fieldkit/tests/blocktesting.h"
#include "svcbridge/connection/importdata.h"
#include "svcbridge/database/dcmbytes.h"
#include "svcbridge/generated/cnmessages.h"
#include "svcbridge/tests/dcmdumppeer.h"
#include "svcbridge/tests/messagetesting.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using NTest::Write;

class ImportRequests : public ::testing::TestWithParam<const char*> {
protected:
    NTest::CTempDir m_dir;
};

TEST_P(ImportRequests, DataSetComesOutAsDcmdumpShowsTheFile) {
    const std::string source = NTest::kPydicomData + GetParam();
    NDcm::CSet set;
    ASSERT_TRUE(NTest::ReadPart10(source, &set));
    const std::string theirs = NTest::DataSetLines("dcmdump " + source);
    ASSERT_FALSE(theirs.empty());

    CDMOD_ImportData_01 request;
    request.m_aeTitle = CString(L"LUMIVUE");
    request.m_hostName = CString(L"pacs.example.org");
    request.m_port = 11112u;
    request.m_text = CString(L"import");
    request.m_priority = 1u;
    request.m_uid = CString(L"1.2.3.4.5");
    ASSERT_TRUE(NSvcBridge::FillOBFromDcmSet(&request.m_data, set));
    const std::string block = Write(request);

    // The byte field as the block itself places it.
    const std::uint32_t offset = NFieldKit::GetU32(block.data() + 404);
    const std::uint32_t count = NFieldKit::GetU32(block.data() + 408);
    ASSERT_GT(count, 0u);
    ASSERT_LE(480u + offset + count, block.size());
    const std::string path = m_dir / "identifier.bin";
    NTest::Save(path, block.data() + 480 + offset, count);
    std::string messages;
    EXPECT_EQ(NTest::DataSetLines("dcmdump -f -te " + path, &messages), theirs);
    EXPECT_EQ(messages, "");

    // The server's side: the request read from the block, its set decoded.
    CDMOD_ImportData_01 received;
    unsigned long length = block.size();
    ASSERT_EQ(received.Read(block.data(), &length, nullptr), 1);
    EXPECT_EQ(received.m_hostName.GetText(), L"pacs.example.org");
    EXPECT_EQ(received.m_port.GetValue(), 11112u);
    EXPECT_EQ(received.m_uid.GetText(), L"1.2.3.4.5");
    NDcm::CSet back;
    ASSERT_TRUE(NSvcBridge::ReadDcmSetFromOB(received.m_data, &back));
    std::vector<unsigned char> again;
    ASSERT_TRUE(NSvcBridge::AppendSetBytes(back, &again));
    EXPECT_EQ(std::string(again.begin(), again.end()), block.substr(480 + offset, count));
}

std::string CharsetName(const ::testing::TestParamInfo<const char*>& info) {
    const char* const names[] = {"Japanese", "Cyrillic", "Utf8"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Pydicom, ImportRequests,
                         ::testing::Values("charset_files/chrH31.dcm", "charset_files/chrRuss.dcm",
                                           "charset_files/chrX1.dcm"),
                         CharsetName);

TEST(ImportRequestData, SetThatCannotBeEncodedIsReportedAndNothingIsCarried) {
    NTest::CTempDir dir;
    const NTest::CLogCapture log(dir / "log.txt");
    NDcm::CSet set;
    set.InsertValue(NDcm::CTag(0x00080005), CString(L"ISO_IR 100"));
    set.InsertValue(NDcm::CTag(0x00100010), CString(L"\u5c71\u7530^\u592a\u90ce"));
    CDMOD_ImportData_01 request;
    auto* old = new CSharedBufNew(true, nullptr, 2);
    request.m_data.SetBuf(old);
    EXPECT_FALSE(NSvcBridge::FillOBFromDcmSet(&request.m_data, set));
    EXPECT_EQ(request.m_data.GetBuf(), nullptr);
    ASSERT_EQ(log.Logged(11180).size(), 1u);
    EXPECT_NE(log.Logged(11180)[0].find("FillOBFromDcmSet: Could not write DICOM set to stream"), std::string::npos);

    // An empty set is no failure: it travels as zero bytes and reads back empty.
    EXPECT_TRUE(NSvcBridge::FillOBFromDcmSet(&request.m_data, NDcm::CSet()));
    const std::string block = Write(request);
    EXPECT_EQ(block.size(), 480u);
    EXPECT_EQ(NFieldKit::GetU32(block.data() + 408), 0u);
    CDMOD_ImportData_01 received;
    unsigned long length = block.size();
    ASSERT_EQ(received.Read(block.data(), &length, nullptr), 1);
    NDcm::CSet back;
    EXPECT_TRUE(NSvcBridge::ReadDcmSetFromOB(received.m_data, &back));
    EXPECT_EQ(log.Logged(11180).size(), 1u);
}

TEST(ImportRequestData, BytesThatAreNoDataSetAreRefused) {
    CDMOD_ImportData_01 request;
    auto* buffer = new CSharedBufNew(true, nullptr, 10);
    std::memcpy(buffer->GetWritableData(),
                "\x10\x00\x10\x00PN\xFF\x7F"
                "ab",
                10);
    request.m_data.SetBuf(buffer);
    NDcm::CSet set;
    EXPECT_FALSE(NSvcBridge::ReadDcmSetFromOB(request.m_data, &set));
}

} // namespace
