// The viewer's module information over a host double: the 19 permission
// bits read from both layers of their keys, their withdrawal and re-reading
// on permission changes, the study-status set-back rule, and the entries of
// the open viewer desktops.
#include "hostdouble.h"
#include "desk_fixture.h"

#include "basecraft/registry.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/permissiondb.h"
#include "viewing/core/autooriginlock.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewedpatients.h"
#include "svcbridge/database/dbevents.h"
#include "viewing/core/viewingdbclient.h"
#include "viewing/core/viewmoduleinfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using EPermission = CViewModuleInfo::EPermission;

class CViewModuleInfoTest : public NTest::CDeskTest {
protected:
    void SetUp() override {
        CDeskTest::SetUp();
        UseScreens({CRect(0, 0, 1280, 1024)});
        // The installation's keys, and the user's own copy of the viewer's key.
        MachineKey(L"Modules\\Viewing");
        MachineKey(L"Modules\\Selector");
        RawKey(HKEY_CURRENT_USER, L"Modules\\Viewing");
    }
    void TearDown() override {
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
        CDeskTest::TearDown();
    }
    CViewModuleInfo* Info() {
        CViewModuleInfo* info = CViewModuleInfo::Instance();
        EXPECT_TRUE(info->Init(0, m_host.Host()));
        return info;
    }
    static CString AppPath(const CString& path) { return CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), path); }
    static void RawKey(HKEY root, const CString& path) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(root, AppPath(path), KEY_ALL_ACCESS, true));
    }
    static void RawNumber(HKEY root, const CString& path, const wchar_t* name, DWORD value) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(root, AppPath(path), KEY_ALL_ACCESS, true));
        ASSERT_TRUE(key.SetValue(name, value));
    }
    static void RawDelete(HKEY root, const CString& path, const wchar_t* name) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(root, AppPath(path), KEY_ALL_ACCESS, false));
        ASSERT_TRUE(key.DeleteValue(name));
    }
    // "1" for a held bit, "0" for a withdrawn one, bit 0 first.
    static std::string Bits(const CViewModuleInfo* info) {
        std::string bits;
        for (int n = 0; n < CViewModuleInfo::PermissionCount; ++n) bits += info->HasPermission(n) ? '1' : '0';
        return bits;
    }
    static std::string AllBut(std::initializer_list<int> withdrawn) {
        std::string bits(CViewModuleInfo::PermissionCount, '1');
        bits[6] = '0';
        for (const int n : withdrawn) bits[static_cast<std::size_t>(n)] = '0';
        return bits;
    }

    NTest::CHostDouble m_host{{L"Viewing"}};
};

using ViewerPermissions = CViewModuleInfoTest;

// Each permission is withdrawn by a value of its name in its own key, in
// the machine layer as in the user's; no other bit moves, and bit 6 (no
// permission) is never held.
TEST_F(ViewerPermissions, AValueInEitherLayerWithdrawsItsBitAlone) {
    struct Bit {
        int bit;
        const wchar_t* name;
        const wchar_t* key;
    };
    const wchar_t* const viewer = L"Modules\\Viewing\\Permissions";
    const wchar_t* const app = L"Permissions";
    const Bit bits[] = {
        {0, L"ViewStudies", viewer},          {1, L"Configure", viewer},
        {2, L"ConfigureFilters", viewer},     {3, L"SaveChanges", app},
        {4, L"ExportToClipboard", app},       {5, L"ExportToJPEG", app},
        {7, L"PrintToPaper", app},            {8, L"StudyInfo", app},
        {9, L"ManageHangingProtocols", viewer}, {10, L"CalibrateMonitors", viewer},
        {11, L"ImageMarking", app},           {12, L"CineOperation", app},
        {13, L"Filtering", viewer},           {14, L"AnnotMeas", app},
        {15, L"ViewSetBackStudyStatus", viewer}, {16, L"ConfigStudyStatus", app},
        {17, L"ImportStudy", L"Modules\\Selector\\Permissions"}, {18, L"ViewWorklistShowAll", viewer},
    };
    // Without any "Permissions" key every permission is held.
    CViewModuleInfo* info = Info();
    EXPECT_EQ(Bits(info), AllBut({}));
    for (const Bit& b : bits)
        for (HKEY layer : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            SCOPED_TRACE(CString(b.name).ToUtf8() + (layer == HKEY_CURRENT_USER ? " (user)" : " (machine)"));
            RawNumber(layer, b.key, b.name, 0);
            info->RefreshPermissions(false);
            EXPECT_EQ(Bits(info), AllBut({b.bit}));
            RawDelete(layer, b.key, b.name);
            info->RefreshPermissions(false);
            EXPECT_EQ(Bits(info), AllBut({}));
        }
    // A name of one key means nothing in another.
    RawNumber(HKEY_CURRENT_USER, app, L"ViewStudies", 0);
    RawNumber(HKEY_CURRENT_USER, viewer, L"SaveChanges", 0);
    info->RefreshPermissions(false);
    EXPECT_EQ(Bits(info), AllBut({}));
    // Without "ViewStudies" the module information does not start.
    RawNumber(HKEY_CURRENT_USER, viewer, L"ViewStudies", 1);
    EXPECT_FALSE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
    for (int outside : {-1, 19, 40}) EXPECT_FALSE(info->HasPermission(outside)) << outside;
}

// Reason 0 of a permission change withdraws everything until the next
// change, which reads the keys again and then withdraws what the
// permission database revoked for the viewer (origin 2) alone.
TEST_F(ViewerPermissions, APermissionChangeWithdrawsAllOrReadsAgainWithoutTheRevokedBits) {
    RawNumber(HKEY_CURRENT_USER, L"Modules\\Viewing\\Permissions", L"Filtering", 0);
    CViewModuleInfo* info = Info();
    CViewCommandHandler::Instance(); // the observer of the changes
    ASSERT_EQ(Bits(info), AllBut({13}));

    (new CMsgPermissionChanged(static_cast<CMsgPermissionChanged::EReason>(0)))->Send();
    EXPECT_EQ(Bits(info), std::string(CViewModuleInfo::PermissionCount, '0'));

    CPermissionDatabase* db = CPermissionDatabase::Instance();
    db->SetRevokedPermission(MODULE_ORIGIN_VIEWER, static_cast<ENormalizedPermission>(12));
    db->SetRevokedPermission(MODULE_ORIGIN_VIEWER, static_cast<ENormalizedPermission>(40)); // no bit of the viewer
    db->SetRevokedPermission(MODULE_ORIGIN_REPORTING, static_cast<ENormalizedPermission>(3));
    (new CMsgPermissionChanged(static_cast<CMsgPermissionChanged::EReason>(4)))->Send();
    EXPECT_EQ(Bits(info), AllBut({12, 13}));
}

// Whether the viewer may set a study status back: a held
// "ViewSetBackStudyStatus" forbids it (the inverted bit) unless
// "ConfigStudyStatus" is held, when the user's "StudyStatuses" decide.
TEST_F(ViewerPermissions, SettingAStudyStatusBackFollowsItsTable) {
    struct Case {
        const char* name;
        bool configStudyStatus; // held
        bool viewSetBack; // held
        int allowSetBack; // -2: no "StudyStatuses" key, -1: the key without the value, 2: a text
        bool expected;
    };
    const Case cases[] = {
        {"config withdrawn, set-back held", false, true, 1, false},
        {"config withdrawn, set-back withdrawn", false, false, -2, true},
        {"config held, no key", true, true, -2, false},
        {"config held, key without value", true, false, -1, false},
        {"config held, allowed", true, true, 1, true},
        {"config held, set-back withdrawn, allowed", true, false, 1, true},
        {"config held, not allowed", true, false, 0, false},
        {"config held, a text", true, true, 2, false},
    };
    CViewModuleInfo* info = Info();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGRegKey user;
        ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, AppPath(CString()), KEY_ALL_ACCESS, true));
        user.DeleteKey(L"Permissions", true);
        CGRegKey viewer;
        ASSERT_TRUE(viewer.Open(HKEY_CURRENT_USER, AppPath(L"Modules\\Viewing"), KEY_ALL_ACCESS, true));
        viewer.DeleteKey(L"Permissions", true);
        viewer.DeleteKey(L"StudyStatuses", true);
        if (!c.configStudyStatus) RawNumber(HKEY_CURRENT_USER, L"Permissions", L"ConfigStudyStatus", 0);
        if (!c.viewSetBack) RawNumber(HKEY_CURRENT_USER, L"Modules\\Viewing\\Permissions", L"ViewSetBackStudyStatus", 0);
        if (c.allowSetBack == -1) RawKey(HKEY_CURRENT_USER, L"Modules\\Viewing\\StudyStatuses");
        if (c.allowSetBack == 0 || c.allowSetBack == 1)
            RawNumber(HKEY_CURRENT_USER, L"Modules\\Viewing\\StudyStatuses", L"AllowSetBack",
                      static_cast<DWORD>(c.allowSetBack));
        if (c.allowSetBack == 2) {
            CGRegKey statuses;
            ASSERT_TRUE(statuses.Open(HKEY_CURRENT_USER, AppPath(L"Modules\\Viewing\\StudyStatuses"), KEY_ALL_ACCESS,
                                      true));
            ASSERT_TRUE(statuses.SetValue(L"AllowSetBack", CString(L"yes")));
        }
        info->RefreshPermissions(false);
        EXPECT_EQ(info->HasPermission(CViewModuleInfo::ConfigStudyStatus), c.configStudyStatus);
        EXPECT_EQ(info->CanSetBackStudyStatus(), c.expected);
    }
}

using ViewerDeskTops = CViewModuleInfoTest;

// Direct View is what the keys say at each start: a start without its key
// has it off and no retrieve AE title, whatever an earlier one read.
TEST_F(ViewerDeskTops, DirectViewIsReadAnewAtEachStart) {
    RawNumber(HKEY_CURRENT_USER, L"Modules\\Viewing\\DirectView", L"Enabled", 1);
    {
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, AppPath(L"Modules\\Viewing\\DirectView"), KEY_ALL_ACCESS, false));
        ASSERT_TRUE(key.SetValue(L"RetrieveAETitle", CString(L"VIEWER")));
    }
    CViewModuleInfo* info = Info();
    EXPECT_TRUE(info->IsDirectViewEnabled());
    EXPECT_EQ(info->GetRetrieveAETitle(), L"VIEWER");
    {
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, AppPath(L"Modules\\Viewing"), KEY_ALL_ACCESS, false));
        ASSERT_TRUE(key.DeleteKey(L"DirectView", true));
    }
    info = Info();
    EXPECT_FALSE(info->IsDirectViewEnabled());
    EXPECT_EQ(info->GetRetrieveAETitle(), L"");
}

// The entries of the open viewer desktops: the last one is the active
// desktop, the first the main one; only the first desktop opened while
// Direct View is on gets a database event client, which ends with its entry.
TEST_F(ViewerDeskTops, TheLastDesktopIsActiveTheFirstIsMainAndOnlyItServesDirectView) {
    RawNumber(HKEY_CURRENT_USER, L"Modules\\Viewing\\DirectView", L"Enabled", 1);
    CViewModuleInfo* info = Info();
    ASSERT_TRUE(info->IsDirectViewEnabled());
    NTest::CTestDeskTop first, second, unknown;
    auto firstRecord = std::make_unique<CViewedPatients>();
    CViewedPatients* firstViewed = firstRecord.get();
    info->AddDeskTop(&first, std::move(firstRecord));
    EXPECT_TRUE(info->IsMainDeskTop(nullptr)) << "exactly one desktop";
    const ref_ptr<CViewing_DB_Client> client = info->GetDBClient();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->GetDeskTop(), &first);

    auto secondRecord = std::make_unique<CViewedPatients>();
    CViewedPatients* secondViewed = secondRecord.get();
    info->AddDeskTop(&second, std::move(secondRecord));
    EXPECT_EQ(info->GetActiveDeskTop(), &second);
    EXPECT_FALSE(info->IsMainDeskTop(nullptr));
    EXPECT_TRUE(info->IsMainDeskTop(&first));
    EXPECT_FALSE(info->IsMainDeskTop(&second));
    EXPECT_FALSE(info->GetDBClient()) << "the second desktop has no client";
    EXPECT_EQ(info->GetViewedPatients(), secondViewed);
    EXPECT_EQ(info->GetViewedPatients(&first), firstViewed);
    EXPECT_EQ(info->GetViewedPatients(&unknown), nullptr);
    EXPECT_FALSE(info->IsDeskTopBusy(&unknown));

    info->SetDeskTopBusy(&first, true);
    EXPECT_TRUE(client->IsDeskTopReady());
    EXPECT_FALSE(info->IsDeskTopBusy(&first));
    firstViewed->SetOriginLock(std::make_unique<CAutoOriginLock>(L"ORIGIN", L"host"));
    EXPECT_TRUE(info->IsDeskTopBusy(&first));
    EXPECT_TRUE(firstViewed->IsOriginLocked(L"origin", L"other"));
    EXPECT_FALSE(firstViewed->IsOriginLocked(L"OTHER", L"host")) << "the AE title decides when there is one";

    info->RemoveDeskTop(&second);
    EXPECT_EQ(info->GetActiveDeskTop(), &first);
    EXPECT_EQ(info->GetDBClient(), client);
    info->RemoveDeskTop(&unknown);
    EXPECT_EQ(info->GetDeskTopCount(), 1);
    info->RemoveDeskTop(&first);
    EXPECT_TRUE(client->IsTerminated());
    EXPECT_EQ(info->GetActiveDeskTop(), nullptr);
    EXPECT_FALSE(info->IsMainDeskTop(nullptr));
    EXPECT_FALSE(info->IsMainDeskTop(&first));
    EXPECT_EQ(info->GetActiveItems().GetSize(), 0);
}

// The database event client's pipe from "DatabaseClientInterface": a host
// after two backslashes is kept, anything else is a path on this computer;
// before it knows a desktop, an event queues nothing.
TEST_F(ViewerDeskTops, TheEventClientsPipeKeepsAGivenHostAndNothingQueuesBeforeItIsConnected) {
    const struct {
        const wchar_t* value;
        const wchar_t* pipe;
    } cases[] = {
        {CViewing_DB_Client::kDefaultPipe, CViewing_DB_Client::kDefaultPipe},
        {L"\\\\pacs-db\\pipe\\Ostrel2\\Database\\ClientInterface", L"\\\\pacs-db\\pipe\\Ostrel2\\Database\\ClientInterface"},
        {L"\\pipe\\Local\\Database", L"\\\\.\\pipe\\Local\\Database"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CViewing_DB_Client::MakePipeName(c.value), CString(c.pipe)) << CString(c.value).ToUtf8();

    const ref_ptr<CViewing_DB_Client> client(new CViewing_DB_Client);
    const CSDB_EventNewImageLockedStudy2 event(L"AE", L"host", CGUID(L"1.2.3"), CGUID(L"1.2.3.1"),
                                               RG<CGUID>{CGUID(L"1.2.3.1.1")}, RG<CString>{L"/store/1"});
    EXPECT_FALSE(client->QueueNewImages(event));
    EXPECT_FALSE(client->IsProcessing());
    client->Terminate();
}

} // namespace
