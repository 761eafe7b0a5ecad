// Worklists named by description for automation, against a scripted RIS
// implementation: lists found and appended, names left over, refused and
// failed list queries.
#include "common/services/lvcomutils.h"

#include "comutils_fixture.h"
#include "orderlink/tests/risfixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test starts with one scripted RIS implementation that describes three lists. The tests then
// rewrite its answer in m_key after Init, which works because the answer is looked up when a list
// is queried.
class ComRisLists : public NTest::CRisTest {
protected:
    void SetUp() override {
        NTest::CRisTest::SetUp();
        NComTest::CEnglishLog().SetUp();
        m_key = Scripted(L"Scripted", L"Scripted", {2, 3});
        RG<CString> lists;
        // The leading number decides whether automation finds a list: the tests below find those
        // starting with 1 and 6, while 'Local patients', starting with 0, is reported as not
        // found.
        lists.Add(L"0 1.2.826.0.1.3680043.2.1143.50 Local patients");
        lists.Add(L"1 1.2.826.0.1.3680043.2.1143.51 Local studies");
        lists.Add(L"6 1.2.826.0.1.3680043.2.1143.52 Modality work list");
        m_key.SetTagRGCString(L"MetaLists", lists);
        RG<CString> files;
        files.Add(CString::FromUtf8(m_dir / "none.dcm"));
        m_key.SetTagRGCString(L"ListFiles", files);
        // Default answer for a list query, with which a named list is appended.
        // RefusedAndFailedListQueries overwrites it.
        m_key.SetTagDWORD(L"AnswerQueryList", static_cast<DWORD>(RIS_S_FOUND));
        Assign(L"MetaList", {L"Scripted"});
        Assign(L"List", {L"Scripted"});
        ASSERT_TRUE(Init());
    }
    CGKey m_key;
};

TEST_F(ComRisLists, FoundListsAndTheNamesLeftOver) {
    NComTest::CHandler handler;
    RGR<IRisList> lists;
    EXPECT_TRUE(NLVComUtils::GetRisLists(&lists, L"", &handler));
    // The literal holds two backslashes in a row, and no blank name between them is reported; the
    // next call separates with one. The size of 2 also shows that the call before this one
    // succeeded without adding a list.
    EXPECT_TRUE(NLVComUtils::GetRisLists(&lists, L"Local studies\\\\Modality work list", &handler));
    ASSERT_EQ(lists.GetSize(), 2);
    EXPECT_EQ(lists[0]->GetDescription().ToUtf8(), "Local studies");
    EXPECT_EQ(lists[1]->GetDescription().ToUtf8(), "Modality work list");
    EXPECT_EQ(handler.Last(), "");

    // Only one of two names describes a list automation may query: that
    // list is appended and the other named.
    lists.RemoveAll();
    // False does not mean that nothing was added, so a caller must look at the array as well.
    EXPECT_FALSE(NLVComUtils::GetRisLists(&lists, L"Local studies\\Local patients", &handler));
    ASSERT_EQ(lists.GetSize(), 1);
    EXPECT_EQ(lists[0]->GetDescription().ToUtf8(), "Local studies");
    EXPECT_EQ(handler.Last(), "Could not query for a COM client: Could not find worklist(s): 'Local patients'");
    // Descriptions match exactly.
    EXPECT_FALSE(NLVComUtils::GetRisList(L"local studies", &handler));
    EXPECT_EQ(handler.Last(), "Could not query for a COM client: Could not find worklist(s): 'local studies'");
    EXPECT_TRUE(NLVComUtils::GetRisList(L"Modality work list", &handler));
}

TEST_F(ComRisLists, RefusedAndFailedListQueries) {
    NComTest::CHandler handler;
    RGR<IRisList> lists;
    // A failure code from the query gives false and leaves no text in the handler, whereas
    // RIS_S_OK, a success code other than found, gives false with a text. The silent case runs
    // first because both share one handler.
    m_key.SetTagDWORD(L"AnswerQueryList", static_cast<DWORD>(0x80040017u));
    EXPECT_FALSE(NLVComUtils::GetRisLists(&lists, L"Local studies", &handler));
    EXPECT_EQ(handler.Last(), "");
    m_key.SetTagDWORD(L"AnswerQueryList", static_cast<DWORD>(RIS_S_OK));
    EXPECT_FALSE(NLVComUtils::GetRisLists(&lists, L"Local studies", &handler));
    EXPECT_EQ(handler.Last(), "Could not query for a COM client: Could not connect to worklist Local studies");
    EXPECT_EQ(lists.GetSize(), 0);
}

} // namespace
