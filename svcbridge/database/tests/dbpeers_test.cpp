// Data sets through the database service's carriers, against DCMTK: a
// query set (pydicom's Japanese character-set example) and a study (its CT
// image) go into the blob of a data-set query and into a change block,
// come out of the blocks that the readers accept, and must show in
// dcmdump as the source files do. The rows of the store's index, whose texts
// come without the Specific Character Set of their files, travel in change
// blocks declaring the sets their names need, which dcmdump decodes.
#include "basecraft/memfile_sharedbuf.h"
#include "svcbridge/database/dbevents.h"
#include "svcbridge/database/dcmbytes.h"
#include "svcbridge/generated/dbmessages.h"
#include "svcbridge/tests/dcmdumppeer.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using NTest::DataSetLines;

const std::string kPydicom = NTest::kPydicomData;

void Save(const std::string& path, const unsigned char* data, std::size_t size) { NTest::Save(path, data, size); }

class Carriers : public ::testing::TestWithParam<const char*> {
protected:
    NTest::CTempDir m_dir;
};

TEST_P(Carriers, DataSetsComeOutAsTheyWentIn) {
    const std::string source = kPydicom + GetParam();
    NDcm::CSet set;
    ASSERT_TRUE(NTest::ReadPart10(source, &set));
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

// A study's row as an index answers it: its texts, and the character set
// its data set declares (none for the store's own index).
struct SRow {
    const char* name;
    const wchar_t* declared;
    const wchar_t* patient;
    const wchar_t* description;
    // What the block declares: the declared set where it holds the texts,
    // else the sets they need.
    const char* travels;
};

const SRow kRows[] = {
    {"Latin1", L"", L"M\u00fcller^J\u00fcrgen", L"Sch\u00e4del nativ", "ISO_IR 100"},
    {"Latin1Declared", L"ISO_IR 100", L"M\u00fcller^J\u00fcrgen", L"Sch\u00e4del nativ", "ISO_IR 100"},
    // Kanji and hiragana: the first double-byte repertoire that holds them.
    {"Japanese", L"", L"Yamada^Tarou=\u5c71\u7530^\u592a\u90ce=\u3084\u307e\u3060^\u305f\u308d\u3046",
     L"\u80f8\u90e8", "\\ISO 2022 IR "},
    {"Gb18030Declared", L"GB18030", L"Wang^XiaoDong=\u738b^\u5c0f\u4e1c=", L"\u80f8\u90e8 \u4dae", "GB18030"},
    // U+4DAE lies in GB18030 alone: no ISO 2022 repertoire holds it.
    {"BeyondIso2022", L"", L"Wang^XiaoDong=\u738b^\u5c0f\u4e1c=", L"\u80f8\u90e8 \u4dae", "ISO_IR 192"},
};

void PrintTo(const SRow& row, std::ostream* out) { *out << row.name; }

class IndexRows : public ::testing::TestWithParam<SRow> {
protected:
    NTest::CTempDir m_dir;

    // The data set's lines as dcmdump lists them with the options.
    std::string Dumped(const std::vector<unsigned char>& bytes, const std::string& options) {
        const std::string file = m_dir / "set.bin";
        Save(file, bytes.data(), bytes.size());
        return DataSetLines("dcmdump -f -te " + options + " " + file);
    }
};

TEST_P(IndexRows, TravelInTheCharacterSetsTheyNeed) {
    const SRow& row = GetParam();
    NTest::CLogCapture log(m_dir / "log.txt");
    NDcm::CSet set;
    if (*row.declared) set.InsertValue(NDcm::tagSpecificCharacterSet, CString(row.declared));
    set.InsertValue(NDcm::tagStudyInstanceUID, CGUID(L"2.25.500"));
    set.InsertValue(NDcm::tagPatientName, CString(row.patient));
    set.InsertValue(NDcm::tagStudyDescription, CString(row.description));

    // The change block, as the service tells of an added study.
    CSDB_EventChange event(L"LOCAL", CSDB_EventData::actionAdd, CGUID(L"2.25.500"));
    ASSERT_TRUE(event.SetStudy(set)) << log.Text();
    const std::vector<unsigned char> bytes(event.GetDataStudy() + CSDB_EventData::kHeadSize,
                                           event.GetDataStudy() + event.GetDataStudySize());
    EXPECT_NE(Dumped(bytes, "").find(std::string("(0008,0005) CS [") + row.travels), std::string::npos)
        << Dumped(bytes, "");
    const std::string decoded = Dumped(bytes, "+U8");
    EXPECT_NE(decoded.find("[" + CString(row.patient).ToUtf8() + "]"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("[" + CString(row.description).ToUtf8() + "]"), std::string::npos) << decoded;
    NDcm::CSet back;
    ASSERT_TRUE(CSDB_EventChange::GetDcmSet(event.GetDataStudy(), event.GetDataStudySize(), &back));
    EXPECT_EQ(back.GetString(NDcm::tagPatientName), CString(row.patient));
    EXPECT_EQ(back.GetString(NDcm::tagStudyDescription), CString(row.description));
    EXPECT_EQ(log.Logged(10364), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Charsets, IndexRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<SRow>& info) { return std::string(info.param.name); });

} // namespace
