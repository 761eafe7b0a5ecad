// The database events: the change block and its data set, the level copies
// of a change event, the folder block and the new-image blocks, with the
// edge cases of each as one table.
#include "fieldkit/littleendian.h"
#include "svcbridge/database/dbevents.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A null pointer gives an empty string, so a block that does not exist can be compared like one
// that does. The size is passed on explicitly, which keeps zero bytes inside the block in the
// comparison.
std::string Bytes(const unsigned char* data, unsigned long size) {
    return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

std::string Bytes(const RG<unsigned char>& block) { return Bytes(block.GetData(), block.GetSize()); }

// One set serves both tests of database events. It is filled on the first call; the lookup of the
// patient name keeps later calls from inserting the two values again.
const NDcm::CSet& Study() {
    static NDcm::CSet set;
    if (!set.FindValue(NDcm::tagPatientName)) {
        set.InsertValue(NDcm::tagPatientName, CString(L"Doe^Jane"));
        set.InsertValue(NDcm::tagStudyInstanceUID, CGUID(L"1.2.3.4"));
    }
    return set;
}

// The name goes into the failure trace, and check runs the case; its assertions report straight to
// the running test.
struct SEdge {
    const char* name;
    std::function<void()> check;
};

// The cases share one log capture, and the counts they expect for id 11187 add up from case to
// case. Their order therefore matters: a new case that logs under this id changes the numbers in
// those after it.
TEST(DatabaseEvents, EdgeCases) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const SEdge cases[] = {
        {"a change without a data set: 400 bytes, nothing to read",
         [] {
             // The 400 bytes are the id (256), the action (4 at 256), the study UID (68 at 260),
             // the replaced UID (68 at 328) and the block's size (4 at 396).
             const CSDB_EventChange event(L"LOCAL", CSDB_EventData::actionChange, CGUID(L"1.2"));
             ASSERT_EQ(event.GetDataSize(), 400u);
             EXPECT_TRUE(CSDB_EventData::IsValidData(event.GetData(), 400));
             // The constructor was given one UID, and it stands in the replaced field as well.
             EXPECT_EQ(CSDB_EventData::GetStudyUIDReplaced(event.GetData()).ToString(), L"1.2");
             NDcm::CSet set;
             set.InsertValue(NDcm::tagPatientName, CString(L"Doe^Jane"));
             // No data set counts as success, and the caller's set keeps what it held before.
             EXPECT_TRUE(CSDB_EventChange::GetDcmSet(event.GetData(), 400, &set));
             EXPECT_EQ(set.GetString(NDcm::tagPatientName), L"Doe^Jane");
         }},
        {"399 bytes and a wrong size field are not whole blocks",
         [&log] {
             const CSDB_EventChange event(L"LOCAL", CSDB_EventData::actionAdd, CGUID(L"1.2"));
             // A copy, because the event hands out its block for reading and the size field is
             // about to be overwritten.
             std::string block = Bytes(event.GetData(), 400);
             EXPECT_FALSE(CSDB_EventData::IsValidData(block.data(), 399));
             // The field at 396 has to equal the length passed in. Here it claims 401 for 400
             // bytes; the check above had it at 400 for 399.
             NFieldKit::PutU32(block.data() + 396, 401);
             EXPECT_FALSE(CSDB_EventData::IsValidData(block.data(), 400));
             NDcm::CSet set;
             EXPECT_FALSE(CSDB_EventChange::GetDcmSet(block.data(), 400, &set));
             // Three refusals have happened by now, but there is one line: the plain check is
             // silent and the reading of the data set logs.
             EXPECT_EQ(log.Logged(11187).size(), 1u);
             EXPECT_FALSE(CSDB_EventData::IsValidData(nullptr, 400));
         }},
        {"a data set that stops short of its size is not read",
         [&log] {
             CSDB_EventChange event(L"LOCAL", CSDB_EventData::actionAdd, CGUID(L"1.2"));
             ASSERT_TRUE(event.SetStudy(Study()));
             std::string block = Bytes(event.GetDataStudy(), event.GetDataStudySize());
             block.resize(block.size() - 3);
             // The size field is brought in line with the shortened block. Otherwise the size
             // mismatch of the case above would refuse it, and the cut data set would never be the
             // reason.
             NFieldKit::PutU32(block.data() + 396, static_cast<std::uint32_t>(block.size()));
             NDcm::CSet set;
             EXPECT_FALSE(CSDB_EventChange::GetDcmSet(block.data(), static_cast<unsigned long>(block.size()), &set));
             // One line from the case before and one from this read.
             EXPECT_EQ(log.Logged(11187).size(), 2u);
         }},
        {"an id of 256 characters fills the head without a terminator; 300 are cut",
         [] {
             // 256 characters fit exactly; of 300, the last 44 are lost.
             for (const int length : {256, 300}) {
                 const CSDB_EventChange event(CString(L'd', length), CSDB_EventData::actionAdd, CGUID(L"1"));
                 EXPECT_EQ(Bytes(event.GetData(), 256), std::string(256, 'd'));
                 // The action follows the id directly at 256, so a right action shows that a long
                 // id did not run over it. Reading the id back must stop at 256 bytes, as there is
                 // no zero to stop at.
                 EXPECT_EQ(CSDB_EventData::GetAction(event.GetData()), CSDB_EventData::actionAdd);
                 EXPECT_EQ(CSDB_EventData::GetID(event.GetData()), CString(L'd', 256));
             }
             const CSDB_Event head(L"short");
             // Five characters and 251 zeros: the rest of a short id is cleared.
             EXPECT_EQ(Bytes(head.GetBytes(), 256), "short" + std::string(251, '\0'));
         }},
        {"a UID of 65 characters is cut to 64 and terminated",
         [] {
             // Two characters and 63 digits make 65, one more than the field takes.
             const CString uid = L"1." + CString(L'5', 63);
             const CSDB_EventChange event(L"LOCAL", CSDB_EventData::actionRemove, CGUID(uid), CGUID(L"9.9"));
             // 2 + 62 characters are kept and 4 zeros follow, which fills the 68 bytes. The second
             // UID starts right behind, at 328.
             EXPECT_EQ(Bytes(event.GetData() + 260, 68),
                       std::string("1.") + std::string(62, '5') + std::string(4, '\0'));
             EXPECT_EQ(CSDB_EventData::GetStudyUID(event.GetData()).ToString(), uid.Left(64));
             EXPECT_EQ(CSDB_EventData::GetStudyUIDReplaced(event.GetData()).ToString(), L"9.9");
         }},
        {"a folder block is 204 bytes; 203 are refused",
         [] {
             // Three texts of 68 bytes each make the 204. The third one needs 80 bytes for its 40
             // characters and has to be cut between characters, not inside one.
             const CSDB_EventFolder folder(L"first", L"CT r\u00e4ume", CString(L'\u00e9', 40));
             EXPECT_TRUE(CSDB_EventFolder::IsValid(folder.GetBytes(), 204));
             EXPECT_FALSE(CSDB_EventFolder::IsValid(folder.GetBytes(), 203));
             EXPECT_FALSE(CSDB_EventFolder::IsValid(nullptr, 204));
             const CSDB_EventFolder read(folder.GetBytes());
             EXPECT_EQ(read.GetFirst(), L"first");
             EXPECT_EQ(read.GetAdded(), L"CT r\u00e4ume");
             // 40 two-byte characters: the 34 whole ones that fit in 68 bytes.
             EXPECT_EQ(read.GetRemoved(), CString(L'\u00e9', 34));
             // The first text keeps 64 of its 80 characters and ends in four zeros, while the
             // third text above could use all 68 bytes.
             const CSDB_EventFolder full(CString(L'f', 80), L"", L"");
             EXPECT_EQ(Bytes(full.GetBytes(), 68), std::string(64, 'f') + std::string(4, '\0'));
         }},
        {"new images with neither UIDs nor file names: two empty last parts",
         [] {
             const CSDB_EventNewImageLockedStudy2 event(L"AE", L"host", CGUID(L"1.2"), CGUID(L"1.2.3"), {}, {});
             RG<unsigned char> block;
             event.GetData(&block);
             // Six parts are joined by five carriage returns, so the two empty lists still leave
             // their separators. The closing zero belongs to the block and is appended by hand,
             // since a string made from a literal leaves it out.
             EXPECT_EQ(Bytes(block), std::string("AE\rhost\r1.2\r1.2.3\r\r") + '\0');
             const CSDB_EventNewImageLockedStudy2 read(block.GetData(), block.GetSize());
             EXPECT_EQ(read.GetSeriesUID().ToString(), L"1.2.3");
             // An empty part reads as a list of no elements, not as one empty UID.
             EXPECT_EQ(read.GetSopUids().GetSize(), 0);
             EXPECT_EQ(read.GetFilenames().GetSize(), 0);
         }},
        {"file names travel beside their UIDs",
         [] {
             // The two lists are parallel: the name at an index belongs to the UID at the same
             // index.
             RG<CGUID> uids;
             uids.Add(CGUID(L"1.1"));
             uids.Add(CGUID(L"1.2"));
             RG<CString> files;
             files.Add(L"/data/a b.dcm");
             files.Add(L"/data/\u00e4.dcm");
             const CSDB_EventNewImageLockedStudy2 event(L"AE", L"host", CGUID(L"1"), CGUID(L"2"), uids, files);
             RG<unsigned char> block;
             event.GetData(&block);
             const CSDB_EventNewImageLockedStudy2 read(block.GetData(), block.GetSize());
             ASSERT_EQ(read.GetFilenames().GetSize(), 2);
             EXPECT_EQ(read.GetFilenames()[1], L"/data/\u00e4.dcm");
             EXPECT_EQ(read.GetSopUids()[1].ToString(), L"1.2");
         }},
        {"a file name with a comma, a carriage return or a character the code page lacks: no names",
         [] {
             RG<CGUID> uids;
             uids.Add(CGUID(L"1.1"));
             // The comma separates list elements and the carriage return separates parts, so
             // either one inside a name would shift what follows. The third name cannot be
             // expressed in the code page.
             for (const wchar_t* name : {L"/data/a,b.dcm", L"/data/a\rb.dcm", L"/data/\u4e2d.dcm"}) {
                 RG<CString> files;
                 files.Add(name);
                 const CSDB_EventNewImageLockedStudy2 event(L"AE", L"host", CGUID(L"1"), CGUID(L"2"), uids, files);
                 RG<unsigned char> block;
                 event.GetData(&block);
                 // The UID is still sent; just the last part is empty.
                 EXPECT_EQ(Bytes(block), std::string("AE\rhost\r1\r2\r1.1\r") + '\0');
             }
         }},
        {"a received name list that no longer pairs with the UIDs is dropped",
         [] {
             // Split at the commas, the last part gives three names for two UIDs. Nothing tells
             // which name belongs where, so the names go and the UIDs stay.
             const std::string block = std::string("AE\rhost\r1\r2\r1.1,1.2\r/a,b,/c") + '\0';
             const CSDB_EventNewImageLockedStudy2 read(block.data(), static_cast<unsigned long>(block.size()));
             EXPECT_EQ(read.GetSopUids().GetSize(), 2);
             EXPECT_EQ(read.GetFilenames().GetSize(), 0);
             // No terminator: the text ends with the block; missing parts are empty.
             const std::string cut = "AE\rho";
             const CSDB_EventNewImageLockedStudy2 partial(cut.data(), static_cast<unsigned long>(cut.size()));
             EXPECT_EQ(partial.GetHostName(), L"ho");
             // The text ended in the second part, and a study UID that was not received reads as
             // invalid.
             EXPECT_FALSE(partial.GetStudyUID().IsValid());
         }},
        {"the first new-image form",
         [] {
             RG<CGUID> uids;
             uids.Add(CGUID(L"1.1"));
             uids.Add(CGUID(L"1.2"));
             for (const bool withUids : {true, false}) {
                 const CSDB_EventNewImageLockedStudy event(L"AE", L"host", CGUID(L"1"), withUids ? uids : RG<CGUID>());
                 RG<unsigned char> block;
                 event.GetData(&block);
                 // This form separates with backslashes and gives each UID a part of its own.
                 // Without UIDs the separator after the study UID remains, and reading must not
                 // take the empty rest for a UID.
                 EXPECT_EQ(Bytes(block), std::string(withUids ? "AE\\host\\1\\1.1\\1.2" : "AE\\host\\1\\") + '\0');
                 const CSDB_EventNewImageLockedStudy read(block.GetData(), block.GetSize());
                 EXPECT_EQ(read.GetUIDs().GetSize(), withUids ? 2 : 0);
                 EXPECT_EQ(read.GetStudyUID().ToString(), L"1");
             }
         }},
    };
    for (const SEdge& c : cases) {
        SCOPED_TRACE(c.name);
        // A fatal assertion leaves just the lambda it stands in, so the remaining cases still run.
        c.check();
    }
}

// An event holds separate blocks for the change itself, the study and the patient. The test
// follows them from absent, through SetStudy and the level copies, to a data set put into the
// change block.
TEST(DatabaseEvents, BlocksOfAChangeAndTheirLevelCopies) {
    CSDB_EventChange event(L"LOCAL", CSDB_EventData::actionChange, CGUID(L"1.2.3.4"));
    EXPECT_EQ(event.GetDataStudy(), nullptr);
    EXPECT_EQ(event.GetDataStudySize(), 0u);
    EXPECT_EQ(event.GetDataPatient(), nullptr);

    // The level copy of a study level without a study block has none.
    const CSDB_EventChange empty(event, CSDB_EventData::actionAdd, L"STUDY");
    EXPECT_EQ(empty.GetDataStudy(), nullptr);
    // A STUDY copy does not fall back to the change block, although the source event has one.
    EXPECT_EQ(empty.GetData(), nullptr);

    ASSERT_TRUE(event.SetStudy(Study()));
    ASSERT_GT(event.GetDataStudySize(), 400u);
    // The size at 396 covers the whole block, the 400 bytes of the head and the data set behind
    // them.
    EXPECT_EQ(NFieldKit::GetU32(event.GetDataStudy() + 396), event.GetDataStudySize());
    NDcm::CSet read;
    ASSERT_TRUE(CSDB_EventChange::GetDcmSet(event.GetDataStudy(), event.GetDataStudySize(), &read));
    EXPECT_EQ(read.GetString(NDcm::tagPatientName), L"Doe^Jane");

    const CSDB_EventChange study(event, CSDB_EventData::actionAdd, L"STUDY");
    ASSERT_EQ(study.GetDataStudySize(), event.GetDataStudySize());
    EXPECT_EQ(study.GetData(), nullptr);
    EXPECT_EQ(CSDB_EventData::GetAction(study.GetDataStudy()), CSDB_EventData::actionAdd);
    // The new action is written into the copy's block; the source event keeps its own.
    EXPECT_EQ(CSDB_EventData::GetAction(event.GetDataStudy()), CSDB_EventData::actionChange);
    // The other way round from STUDY: the change block is carried over and the study block is left
    // behind.
    const CSDB_EventChange series(event, CSDB_EventData::actionRemove, L"SERIES");
    EXPECT_EQ(series.GetDataSize(), 400u);
    EXPECT_EQ(series.GetDataStudy(), nullptr);
    EXPECT_EQ(CSDB_EventData::GetAction(series.GetData()), CSDB_EventData::actionRemove);

    // SetDcmSet changes the block it is pointed at, and nothing for a foreign pointer.
    const std::string before = Bytes(event.GetData(), event.GetDataSize());
    // As long as a block without a data set, so just the address can tell that it is not the
    // event's.
    const unsigned char foreign[400] = {};
    EXPECT_TRUE(event.SetDcmSet(foreign, Study()));
    // A pointer into the block is foreign too; the start address has to match. Not finding a block
    // still returns true, so the result does not tell whether anything changed.
    EXPECT_TRUE(event.SetDcmSet(event.GetData() + 1, Study()));
    EXPECT_EQ(Bytes(event.GetData(), event.GetDataSize()), before);
    EXPECT_TRUE(event.SetDcmSet(event.GetData(), Study()));
    // Both blocks now carry the same data set behind a 400-byte head. The change block has grown,
    // so its pointer and size are asked for anew.
    EXPECT_EQ(event.GetDataSize(), event.GetDataStudySize());

    const CSDB_EventChange copy(event);
    EXPECT_EQ(Bytes(copy.GetDataStudy(), copy.GetDataStudySize()),
              Bytes(event.GetDataStudy(), event.GetDataStudySize()));
    // This check is about the size of the event object, unlike IsValidData, which takes the bytes
    // of a block.
    EXPECT_TRUE(CSDB_EventChange::IsValid(&copy, sizeof copy));
    EXPECT_FALSE(CSDB_EventChange::IsValid(&copy, sizeof copy - 1));
}

} // namespace
