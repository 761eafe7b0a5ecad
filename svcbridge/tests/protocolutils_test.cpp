// The service layer's settings: the icon size, the own AE title and the
// query-reply limit as stored and as cached for the process (each case in
// a process of its own), the installed patches and the start of the
// availability monitoring.
#include "basecraft/gkey.h"
#include "basecraft/mdlogger.h"
#include "basecraft/registry.h"
#include "platform/registry.h"
#include "registryroot.h"
#include "svcbridge/protocolutils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The settings are read once per process: each check runs in a process of
// its own that does all the test did before it.
#define LV_IN_OWN_PROCESS(...)                                                                                         \
    EXPECT_EXIT(                                                                                                       \
        {                                                                                                              \
            __VA_ARGS__;                                                                                               \
            if (::testing::Test::HasFailure()) {                                                                       \
                std::fprintf(stderr, "failed in its own process\n");                                                   \
                std::exit(1);                                                                                          \
            }                                                                                                          \
            std::exit(0);                                                                                              \
        },                                                                                                             \
        ::testing::ExitedWithCode(0), "")

// Settings cases start from the empty store that the base fixture makes, so a key or value exists
// only if the case wrote it. m_log collects what the calls log, and the cases count its entries to
// tell a fresh read from a cached answer.
class Settings : public CServiceRegistryTest {
protected:
    // The threadsafe style starts the test program anew for each child and replays the test up to
    // the checked statement. The child thus has empty caches but the same settings; a plain fork
    // would inherit whatever this process had already read.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        CServiceRegistryTest::SetUp();
    }
    // Opens the key and creates it if it is missing, so a bare call is enough to make the key
    // exist without values. It uses EXPECT because the fatal assertions need a function returning
    // void.
    static CGKey Dicom() {
        CGKey key;
        EXPECT_TRUE(key.OpenVestral(L"DICOM", true));
        return key;
    }
};

TEST_F(Settings, IconImageSize) {
    struct SCase {
        const wchar_t* stored; // null: no value
        // Both parentheses and both numbers are needed: "(64,96)" gives 64 by 96, while "64,96"
        // and "(64)" give 0 by 0. A missing value is a different case and gives the default of 128
        // by 128.
        CSize size;
    } cases[] = {
        {L"(64,96)", CSize(64, 96)}, {L"64,96", CSize(0, 0)}, {L"(64)", CSize(0, 0)}, {nullptr, CSize(128, 128)}};
    for (const SCase& c : cases) {
        CGKey key = Dicom();
        if (c.stored) {
            ASSERT_TRUE(key.SetTagCString(L"IconImages", c.stored));
        } else {
            // The cases share one key, so the "(64)" of the case before must go; if it stayed,
            // this case would read it and get 0 by 0 instead of the default.
            key.DeleteTag(L"IconImages");
        }
        // The child of a later case replays the writes of the earlier ones but skips their checked
        // bodies, so its first call is the first read in that process.
        LV_IN_OWN_PROCESS({
            const CSize size = NSProtocolUtils::GetIconImageSize();
            EXPECT_EQ(size, c.size);
            if (!c.stored) {
                // The empty fallback shows that the default was written back to the store: had it
                // only been returned, this read would give an empty text.
                EXPECT_EQ(Dicom().GetTagCString(L"IconImages", CString()), CString(L"(128,128)"));
            }
            // Corrected later: the first answer holds for the process.
            Dicom().SetTagCString(L"IconImages", L"(32,32)");
            EXPECT_EQ(NSProtocolUtils::GetIconImageSize(), c.size);
        });
    }
}

// Dicom() is not called here, so the key itself is missing. That gives 0 by 0 and one log entry,
// not the default that a missing value gets in an existing key.
TEST_F(Settings, IconImageSizeWithoutTheKey) {
    LV_IN_OWN_PROCESS({
        EXPECT_EQ(NSProtocolUtils::GetIconImageSize(), CSize(0, 0));
        EXPECT_EQ(m_log.Logged(12921), std::vector<std::string>{"Could not read icon image sequence"});
    });
}

// A failed read is not cached: both early calls return an empty title and each logs 11144. Once
// "LV_%SITE%" is stored, the third call expands it to "LV_WS7" and that answer stays, so the later
// "OTHER" is not seen and the log count remains 2.
TEST_F(Settings, OwnAETitleIsTriedUntilFound) {
    Dicom();
    // The macro lives in the process, not in the store. It is registered before the checked block,
    // so the child registers it too when it replays the test.
    CGKey::AddExpand(L"SITE", L"WS7");
    LV_IN_OWN_PROCESS({
        EXPECT_EQ(NSProtocolUtils::GetOwnAETitle(), CString());
        EXPECT_EQ(NSProtocolUtils::GetOwnAETitle(), CString());
        EXPECT_EQ(m_log.Logged(11144).size(), 2u);
        Dicom().SetTagCString(L"AETitle", L"LV_%SITE%");
        EXPECT_EQ(NSProtocolUtils::GetOwnAETitle(), CString(L"LV_WS7"));
        Dicom().SetTagCString(L"AETitle", L"OTHER");
        EXPECT_EQ(NSProtocolUtils::GetOwnAETitle(), CString(L"LV_WS7"));
        EXPECT_EQ(m_log.Logged(11144).size(), 2u);
    });
}

// Unlike the AE title, a failed read counts as the answer here: the first call gives 0 and logs
// once, and the 50 stored afterwards changes neither the result nor the log.
TEST_F(Settings, MaxQueryRepliesAreReadOnce) {
    Dicom();
    LV_IN_OWN_PROCESS({
        EXPECT_EQ(NSProtocolUtils::GetMaxQueryReplies(), 0u);
        Dicom().SetTagDWORD(L"MaxQueryReplies", 50);
        EXPECT_EQ(NSProtocolUtils::GetMaxQueryReplies(), 0u);
        EXPECT_EQ(m_log.Logged(11145).size(), 1u);
    });
    // The second child skips the first block and so has nothing cached; it finds the 50 at its
    // first call.
    Dicom().SetTagDWORD(L"MaxQueryReplies", 50);
    LV_IN_OWN_PROCESS(EXPECT_EQ(NSProtocolUtils::GetMaxQueryReplies(), 50u));
}

// This case needs no process of its own, because the patches are read again at each call: the
// three calls see no key, then a key without values, then three values.
TEST_F(Settings, InstalledPatchesInDescendingOrder) {
    EXPECT_EQ(NSProtocolUtils::GetInstalledPatches(), CString());
    CGRegKey patches;
    ASSERT_TRUE(patches.Open(HKEY_LOCAL_MACHINE, L"Software\\Ostrel\\Lumivue\\8.0\\Patches", KEY_ALL_ACCESS, true));
    EXPECT_EQ(NSProtocolUtils::GetInstalledPatches(), CString());
    // The order is that of texts, not of numbers: descending, "P2" comes before "P10" since '2' is
    // above '1', and "P10" before its own prefix "P1". By number P10 would lead.
    for (const wchar_t* name : {L"P2", L"P10", L"P1"}) ASSERT_TRUE(patches.SetValue(name, L"installed"));
    EXPECT_EQ(NSProtocolUtils::GetInstalledPatches(), CString(L"P2, P10, P1"));
}

// The data folder's macro is the process's for good: the test has a process of its own.
TEST_F(Settings, AvailabilityMonitoringNeedsTheDataFolder) {
    // The first call has neither the library key nor DATADIR and logs one failure. The second has
    // both, so the count must still be 1, and the name passed in ends up in the file name:
    // "Viewer" gives "amdViewer.xml".
    LV_IN_OWN_PROCESS({
        NSProtocolUtils::InitMdLogger(L"Viewer");
        EXPECT_EQ(m_log.Logged(12922).size(), 1u);
        if (!m_log.Logged(12922).empty()) {
            // Finding the text at position 0 with the search limited to 0 is a test for a prefix;
            // the rest of the message is left open.
            EXPECT_EQ(m_log.Logged(12922).front().rfind("Failed to enable availability monitoring", 0), 0u);
        }
        CGKey library;
        EXPECT_TRUE(library.OpenVestral(CString(), true));
        CGKey::AddExpand(L"DATADIR", CString::FromUtf8(m_dir / "data"));
        NSProtocolUtils::InitMdLogger(L"Viewer");
        EXPECT_EQ(m_log.Logged(12922).size(), 1u);
        EXPECT_EQ(CGMDLogger::Instance()->GetFileBaseName(), CString(L"amdViewer.xml"));
        EXPECT_NE(CGMDLogger::Instance()->GetFolder().Find(CString::FromUtf8(m_dir / "data")), -1);
        EXPECT_NE(CGMDLogger::Instance()->GetFolder().Find(L"Solvane Velquor"), -1);
    });
}

} // namespace
