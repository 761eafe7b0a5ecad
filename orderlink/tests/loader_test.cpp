// The loader of RIS implementation plug-ins: which file it loads, and how
// each way a plug-in can fail is told in the log.
#include "risfixture.h"

#include "orderlink/risaccess.h"
#include "platform/folders.h"

#include <gtest/gtest.h>

namespace {

using NTest::CRisTest;

class RisDll : public CRisTest {};

TEST_F(RisDll, BareNameLoadsFromTheProgramFolderAndTheKeyPathReachesTheFactory) {
    CGKey key = Implementation(L"Bare", CString::FromUtf8(ORDERLINK_TEST_PLUGIN_NAME));
    CRRisDll dll;
    ASSERT_TRUE(dll.Init(key, nullptr));
    ASSERT_TRUE(dll.Open()) << m_log->Text();
    EXPECT_EQ(dll.GetFileName(), NPlat::ProgramDir() + L"/" + CString::FromUtf8(ORDERLINK_TEST_PLUGIN_NAME));
    EXPECT_EQ(dll.GetShortName(), L"Test");
    EXPECT_EQ(dll.GetDescription(), key.GetName(false));
    EXPECT_TRUE(dll.Close());
    EXPECT_TRUE(dll.Close());
    EXPECT_EQ(dll.GetShortName(), L"");
}

TEST_F(RisDll, APerUserFileNameIsIgnored) {
    Implementation(L"Layered", L"/nonexistent/machine.so");
    // The user's copy of the same key names a loadable plug-in.
    CGKey user;
    ASSERT_TRUE(user.OpenUser(m_base, L"Implementation\\Layered"));
    ASSERT_TRUE(user.SetTagCString(L"FileName", CString::FromUtf8(ORDERLINK_TEST_PLUGIN)));
    CString seen;
    ASSERT_TRUE(user.GetTagCString(&seen, L"FileName"));
    ASSERT_EQ(seen, CString::FromUtf8(ORDERLINK_TEST_PLUGIN));

    CRRisDll dll;
    ASSERT_TRUE(dll.Init(user, nullptr));
    EXPECT_FALSE(dll.Open());
    EXPECT_EQ(dll.GetFileName(), L"/nonexistent/machine.so");
    EXPECT_EQ(dll.Implementation(), nullptr);
}

TEST_F(RisDll, EachFailureIsLoggedWithItsIdAndOpenReturnsFalse) {
    const struct {
        const char* name;
        CString file;
        const wchar_t* factory;
        int id;
        std::string text;
    } cases[] = {
        {"missing file", L"/nonexistent/librisnone.so", nullptr, 10783,
         "\tCould not open module /nonexistent/librisnone.so; last error 2"},
        {"no factory", CString::FromUtf8(ORDERLINK_NOENTRY), nullptr, 10785, "\tCould not get address of function"},
        {"factory returns null", CString::FromUtf8(ORDERLINK_SCRIPTED), L"null", 10786,
         "\tCould not create Module Implementation"},
        {"factory throws a text", CString::FromUtf8(ORDERLINK_SCRIPTED), L"throw", 10788,
         "\tException while creating module Implementation: factory refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGKey key = Implementation(CString::FromUtf8(c.name), c.file);
        if (c.factory) key.SetTagCString(L"Factory", c.factory);
        CRRisDll dll;
        ASSERT_TRUE(dll.Init(key, nullptr));
        EXPECT_FALSE(dll.Open());
        EXPECT_EQ(dll.Implementation(), nullptr);
        const auto lines = m_log->Logged(c.id);
        ASSERT_FALSE(lines.empty()) << m_log->Text();
        EXPECT_EQ(lines.back(), c.text);
    }
    // Any other exception is dumped, and Open still answers false.
    CGKey other = Implementation(L"other", CString::FromUtf8(ORDERLINK_SCRIPTED));
    other.SetTagCString(L"Factory", L"other");
    CRRisDll dll;
    ASSERT_TRUE(dll.Init(other, nullptr));
    EXPECT_FALSE(dll.Open());
    EXPECT_EQ(m_log->Count({"creating module Implementation: ", ORDERLINK_SCRIPTED}), 1) << m_log->Text();

    // No "FileName" at all.
    CGKey bare = Implementation(L"nofile", CString());
    CRRisDll none;
    ASSERT_TRUE(none.Init(bare, nullptr));
    EXPECT_FALSE(none.Open());
    ASSERT_EQ(m_log->Logged(10781).size(), 1u);
    EXPECT_EQ(m_log->Logged(10781)[0], "Could not read registry key : FileName");
}

TEST_F(RisDll, ProbeAndRemove) {
    CString description, shortName;
    EXPECT_TRUE(CRRisDll::GetDescriptionEx(CString::FromUtf8(ORDERLINK_TEST_PLUGIN), &description, &shortName));
    EXPECT_EQ(shortName, L"Test");
    EXPECT_EQ(description, L"");
    EXPECT_TRUE(CRRisDll::GetDescriptionEx(CString::FromUtf8(ORDERLINK_TEST_PLUGIN), nullptr, nullptr));
    EXPECT_FALSE(CRRisDll::GetDescriptionEx(L"/nonexistent/x.so", nullptr, nullptr));
    EXPECT_EQ(m_log->Logged(10775).size(), 1u);

    CGKey parent;
    ASSERT_TRUE(parent.Open(m_base, L"Implementation", true));
    CGKey key = Implementation(L"Gone", CString::FromUtf8(ORDERLINK_TEST_PLUGIN));
    Implementation(L"Stays", CString::FromUtf8(ORDERLINK_TEST_PLUGIN));
    CRRisDll dll;
    ASSERT_TRUE(dll.Init(key, nullptr));
    ASSERT_TRUE(dll.Open());
    key.Close();
    EXPECT_TRUE(dll.Remove(parent));
    EXPECT_EQ(dll.Implementation(), nullptr);
    RG<CString> names;
    parent.EnumSubKeys(&names);
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names[0], L"Stays");
}

} // namespace
