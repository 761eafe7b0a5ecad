// Common's shared helpers: the label-format tables, the station predicates
// over the configuration store, key-image sets read back by DCMTK's dcmdump,
// and the lock-error text and import registration against a double of the
// local database service over a real pipe.
#include "locktime.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/strutil.h"
#include "basecraft/userinfo.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/commonutils.h"
#include "hostdouble.h"
#include "modelcore/image.h"
#include "paneforge/framework/uitoolbar.h"
#include "paneforge/framework/uiutils.h"
#include "platform/localeids.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/controls.h"
#include "platform/ui/toolbtn.h"
#include "registry_fixture.h"
#include "svcbridge/database/autowritelock.h"
#include "svcbridge/database/tests/localserverdouble.h"
#include "svcbridge/tests/childprocess.h"
#include "svcbridge/tests/dcmdumppeer.h"
#include "svcbridge/tests/sessiontesting.h"
#include "tagstream/sequence.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagwidgets/tests/langbundles.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace NLVCommonUtils;

class CommonUtils : public NTest::CRegistryTest {
protected:
    void SetServicePipe(const wchar_t* pipe) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagCString(L"DatabaseClientInterface", pipe));
    }
};

TEST_F(CommonUtils, LabelChoicesGiveFormatsAndSamples) {
    struct SCase {
        const wchar_t* key;
        const CSF* table;
        const wchar_t* format;
        const wchar_t* sample;
    };
    const SCase cases[] = {
        {L"@0020.0011@ (Series No.)", SERIES_LABEL_FORMATS, L"@00200011@", L"103"},
        {L"<index series> (default)", SERIES_LABEL_FORMATS, L"@SeriesIndex@", L"1"},
        {L"@0020.0013@ (Image No.)", IMAGE_LABEL_FORMATS, L"@00200013@", L"9"},
        {L"<index image> (default)", IMAGE_LABEL_FORMATS, L"@ImageIndex@", L"4"},
        // An image choice is no series choice, and the match heeds case.
        {L"@0020.0013@ (Image No.)", SERIES_LABEL_FORMATS, L"?", L"<invalid>"},
        {L"<INDEX IMAGE> (default)", IMAGE_LABEL_FORMATS, L"?", L"<invalid>"},
        {L"", IMAGE_LABEL_FORMATS, L"?", L"<invalid>"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.key).ToUtf8());
        EXPECT_EQ(GetFormat(c.key, c.table), CString(c.format));
        EXPECT_EQ(GetSampleText(c.key, c.table), CString(c.sample));
    }
    EXPECT_EQ(GetImageLabelSample(L"<index series> (default)", L"/", L"<index image> (default)"), CString(L"1/4"));
    EXPECT_EQ(GetImageLabelSample(L"@0020.0011@ (Series No.)", L"-", L"nothing"), CString(L"103-<invalid>"));
}

// The defaults are the tag-based choices, not the rows named "(default)";
// a stored choice and separator win, and reading stores nothing.
TEST_F(CommonUtils, ImageLabelFormatFollowsTheKey) {
    CGKey key;
    ASSERT_TRUE(key.OpenVestral(L"Viewer\\Labels", true));
    SetImageLabelFormat(key);
    EXPECT_EQ(NLVUilUtils::GetImageLabelFormat(), CString(L"@00200011@/@00200013@"));
    CString stored;
    EXPECT_FALSE(key.GetTagCString(&stored, L"LabelSeparator"));

    ASSERT_TRUE(key.SetTagCString(L"LabelRefSeries", L"<index series> (default)"));
    ASSERT_TRUE(key.SetTagCString(L"LabelSeparator", L" : "));
    ASSERT_TRUE(key.SetTagCString(L"LabelRefImage", L"unknown"));
    SetImageLabelFormat(key);
    EXPECT_EQ(NLVUilUtils::GetImageLabelFormat(), CString(L"@SeriesIndex@ : ?"));
}

// Common's user key is the host's key of Common's module record.
TEST_F(CommonUtils, CommonKeyIsTheHostsUserKeyOfCommon) {
    NTest::CHostDouble host;
    ASSERT_NE(CCommonModuleInfo::Instance()->Init(0, host.Host()), 0);
    CGKey key;
    ASSERT_TRUE(GetCommonKey(&key));
    EXPECT_EQ(key.GetName(), host.record.GetKeyUser(0).GetName());
    ASSERT_TRUE(host.record.GetKeyModu(0).SetTagCString(L"LabelSeparator", L" | "));
    SetImageLabelFormat(key);
    EXPECT_EQ(NLVUilUtils::GetImageLabelFormat(), CString(L"@00200011@ | @00200013@"));
}

TEST_F(CommonUtils, OnlyAnAvailabilityOtherThanOnlineIsLongTerm) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {nullptr, false}, {L"ONLINE", false}, {L"NEARLINE", true}, {L"OFFLINE", true}, {L"online", true},
    };
    for (const auto& [value, expected] : cases) {
        NDcm::CSet set;
        if (value) set.InsertValue(NDcm::CTag(0x0008, 0x0056), CString(value));
        EXPECT_EQ(IsOnLongTermStorage(set), expected) << (value ? CString(value).ToUtf8() : "absent");
    }
}

// Where the station stands from the service's client pipe. The service's
// computer comes back in capitals: our own host name in any case is still
// this computer.
TEST_F(CommonUtils, StationPredicatesReadTheServicePipe) {
    const CString host = NGUserInfo::GetComputerNameW();
    ASSERT_FALSE(host.IsEmpty());
    CString lower = host, upper = host;
    lower.MakeLower();
    upper.MakeUpper();
    struct SCase {
        CString pipe;
        bool serverClient, localOnServer;
    };
    const SCase cases[] = {
        {L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface", false, true},
        {L"\\\\" + lower + L"\\pipe\\Ostrel2\\Database\\ClientInterface", true, true},
        {L"\\\\" + upper + L"\\pipe\\Ostrel2\\Database\\ClientInterface", true, true},
        {L"\\\\archive-7\\pipe\\Ostrel2\\Database\\ClientInterface", true, false},
        {L"", true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pipe.ToUtf8());
        SetServicePipe(c.pipe.GetString());
        EXPECT_EQ(IsDatabaseServerClient(), c.serverClient);
        EXPECT_EQ(IsLocalClientOnServer() != 0, c.localOnServer);
        EXPECT_EQ(IsRemoteClientFromServer() != 0, !c.localOnServer);
    }
}

TEST_F(CommonUtils, NoServiceKeyMeansAServerClient) { EXPECT_TRUE(IsDatabaseServerClient()); }

// A station without its application key has never been set up for anyone.
TEST_F(CommonUtils, FirstTimeUserFlagIsReadNotReset) {
    EXPECT_TRUE(IsFirstTimeUser());
    CGKey key;
    ASSERT_TRUE(key.OpenApp(L"", true));
    EXPECT_FALSE(IsFirstTimeUser());
    ASSERT_TRUE(key.SetTagBool(L"FirstTimeUser", true));
    EXPECT_TRUE(IsFirstTimeUser());
    EXPECT_TRUE(IsFirstTimeUser());
    ASSERT_TRUE(key.SetTagBool(L"FirstTimeUser", false));
    EXPECT_FALSE(IsFirstTimeUser());
}

std::unique_ptr<CDImage> MakeKeyImage(const wchar_t* classUid, const wchar_t* instanceUid) {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::tagSOPClassUID, CGUID(classUid));
    set->InsertValue(NDcm::CTag(0x0008, 0x0018), CGUID(instanceUid));
    return std::make_unique<CDImage>(std::move(set));
}

TEST_F(CommonUtils, KeyImageSetIsRefusedWithoutStudyOrImages) {
    auto image = MakeKeyImage(L"1.2.840.10008.5.1.4.1.1.2", L"1.2.826.0.1.3680043.2.1");
    RG<CDImage*> one;
    one.Add(image.get());
    RG<CDImage*> withNull = one;
    withNull.Add(nullptr);
    struct SCase {
        CGUID study;
        const RG<CDImage*>* images;
    } const cases[] = {{CGUID(), &one}, {CGUID(L"1.2.3"), nullptr}, {CGUID(L"1.2.3"), &withNull}};
    for (const SCase& c : cases) {
        NDcm::CSet set;
        set.InsertValue(NDcm::tagPatientName, CString(L"Kept^Only"));
        EXPECT_FALSE(CreateKeyImageSet(&set, c.study, c.images ? *c.images : RG<CDImage*>()));
        EXPECT_EQ(set.GetString(NDcm::tagPatientName), CString(L"Kept^Only"));
        EXPECT_EQ(set.GetString(NDcm::tagStudyInstanceUID), CString());
        EXPECT_EQ(set.GetSequence(NDcm::tagReferencedImageSequence), nullptr);
    }
}

// Saved as a Part 10 file, the set reads in DCMTK with the study and one
// item per image, in the order given.
TEST_F(CommonUtils, KeyImageSetReadsInDcmdumpInOrder) {
    const wchar_t* const ct = L"1.2.840.10008.5.1.4.1.1.2";
    const wchar_t* const mr = L"1.2.840.10008.5.1.4.1.1.4";
    std::vector<std::unique_ptr<CDImage>> owned;
    owned.push_back(MakeKeyImage(ct, L"1.2.826.0.1.3680043.2.30"));
    owned.push_back(MakeKeyImage(mr, L"1.2.826.0.1.3680043.2.4"));
    owned.push_back(MakeKeyImage(ct, L"1.2.826.0.1.3680043.2.200"));
    RG<CDImage*> images;
    for (const auto& image : owned) images.Add(image.get());

    NDcm::CSet set;
    ASSERT_TRUE(CreateKeyImageSet(&set, CGUID(L"1.2.826.0.1.3680043.2.9"), images));
    const std::string path = m_dir / "keyimages.dcm";
    {
        NDcm::CStrm strm(NDcm::CStrm::modeWrite);
        NDcm::PART10INFO info;
        info.m_sopClassUID = CGUID(L"1.2.840.10008.5.1.4.1.1.88.59");
        info.m_sopInstanceUID = CGUID(L"1.2.826.0.1.3680043.2.10");
        info.m_transferSyntaxUID = CGUID(L"1.2.840.10008.1.2.1");
        ASSERT_TRUE(strm.Open(CString::FromUtf8(path)) && strm.WritePart10Header(info, CString()) &&
                    strm.WriteSet(set));
    }
    const std::string dump = NTest::DataSetLines("dcmdump -Un " + path);
    ASSERT_FALSE(dump.empty()) << "dcmdump could not read " << path;
    std::vector<std::string> lines;
    const std::regex uid(R"(\((0008,1150|0008,1155|0020,000d)\) UI \[([0-9.]+)\])");
    for (std::sregex_iterator it(dump.begin(), dump.end(), uid), end; it != end; ++it)
        lines.push_back((*it)[1].str() + " " + (*it)[2].str());
    EXPECT_EQ(lines,
              (std::vector<std::string>{"0008,1150 1.2.840.10008.5.1.4.1.1.2", "0008,1155 1.2.826.0.1.3680043.2.30",
                                        "0008,1150 1.2.840.10008.5.1.4.1.1.4", "0008,1155 1.2.826.0.1.3680043.2.4",
                                        "0008,1150 1.2.840.10008.5.1.4.1.1.2", "0008,1155 1.2.826.0.1.3680043.2.200",
                                        "0020,000d 1.2.826.0.1.3680043.2.9"}))
        << dump;
}

using NLocalServerTest::SServerState;

const wchar_t* const kUtilsPipe = L"\\\\.\\pipe\\LvCommonUtilsTest\\Database";

// What the double answers to a lock and what it was told to register.
struct SUtilsServer {
    std::mutex lock;
    CString lockTime;
    unsigned lockError = 3;
    std::vector<std::string> imports;
    // When set, the first session to ask holds a study until the test ends;
    // every other session is refused and told that holder.
    bool sessionLocks = false;
    const void* holderSession = nullptr;
    CString holderUser, holderComputer, heldSince;
};

// Refuses every lock, naming a user of another workstation as its holder,
// and records the import command of each study-properties request.
class CUtilsServerDouble : public NLocalServerTest::CRecordingServer {
public:
    CUtilsServerDouble(std::shared_ptr<SServerState> state, std::shared_ptr<SUtilsServer> utils)
        : CRecordingServer(std::move(state)), m_utils(std::move(utils)) {}

protected:
    bool GetWriteLock(CGUID s, CString req, CString user, CString computer, EDB_LockType type, EDB_LockResult* result,
                      bool* granted, EDBError* error, CString* hu, CString* hc, CString* time,
                      CString* message) override {
        CRecordingServer::GetWriteLock(s, req, user, computer, type, result, granted, error, hu, hc, time, message);
        std::lock_guard guard(m_utils->lock);
        if (m_utils->sessionLocks) {
            if (!m_utils->holderSession) {
                m_utils->holderSession = this;
                m_utils->holderUser = user;
                m_utils->holderComputer = computer;
                m_utils->heldSince = NCommonTest::LockTimeNow();
            }
            *granted = m_utils->holderSession == this;
            *result = *granted ? static_cast<EDB_LockResult>(type) : EDB_LockResult{0};
            *error = *granted ? kDBErrorNone : EDBError{3};
            *hu = m_utils->holderUser;
            *hc = m_utils->holderComputer;
            *time = m_utils->heldSince;
            return true;
        }
        *error = static_cast<EDBError>(m_utils->lockError);
        *hu = L"dr.weiss";
        *hc = L"READING-3";
        *time = m_utils->lockTime;
        return true;
    }
    bool SetStudyProperties(CGUID s, const NDcm::CSet& set) override {
        std::lock_guard guard(m_utils->lock);
        m_utils->imports.push_back(s.ToString().ToUtf8() + " " + set.GetString(NDcm::CTag(0x3109, 0x1230)).ToUtf8());
        return true;
    }

private:
    std::shared_ptr<SUtilsServer> m_utils;
};

class CommonUtilsService : public CommonUtils {
protected:
    void SetUp() override {
        CommonUtils::SetUp();
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
        auto state = std::make_shared<SServerState>();
        m_listener = new NLocalServerTest::CListener(
            kUtilsPipe, [state, utils = m_utils] { return new CUtilsServerDouble(state, utils); });
        ASSERT_TRUE(NSessionTest::StartListening(m_listener.get(), kUtilsPipe));
        m_client = new CSDB_Local_Client(L"work");
        ASSERT_EQ(m_client->Open(CSProtocol::typeNamedPipe, kUtilsPipe, 10000), 1);
    }
    void TearDown() override {
        m_client = ref_ptr<CSDB_Local_Client>();
        if (m_listener) m_listener->TerminateThread(COstrelTick(0));
        m_listener = ref_ptr<NLocalServerTest::CListener>();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        CommonUtils::TearDown();
    }
    // Replies come before the client returns, so what the double recorded is complete.
    std::vector<std::string> TakeImports() {
        std::lock_guard guard(m_utils->lock);
        return std::exchange(m_utils->imports, {});
    }
    CString RefusedLockText(const CString& lockTime, unsigned error) {
        {
            std::lock_guard guard(m_utils->lock);
            m_utils->lockTime = lockTime;
            m_utils->lockError = error;
        }
        CAutoWriteLock lock(ref_ptr<CSDB_QR_Client>(m_client.get()), CGUID(L"1.2.826.0.1.3680043.2.77"),
                            EDB_LockType{2});
        EXPECT_FALSE(lock.GetWriteLock(nullptr));
        return FormatError(&lock);
    }

    std::shared_ptr<SUtilsServer> m_utils = std::make_shared<SUtilsServer>();
    NTagWidgetsTest::BundleList m_bundles;
    ref_ptr<NLocalServerTest::CListener> m_listener;
    ref_ptr<CSDB_Local_Client> m_client;
};

// A refused lock names the holder's user and computer; today's lock shows
// the time of day alone, an older one its date as well.
TEST_F(CommonUtilsService, RefusedLockTextNamesItsHolder) {
    // The day on which the lock was asked for: asked again when midnight
    // passed meanwhile, which cannot happen twice in a row.
    std::tm local{};
    CString fresh;
    for (int tries = 0; tries < 2; ++tries) {
        const std::time_t now = std::time(nullptr);
        ASSERT_NE(::localtime_r(&now, &local), nullptr);
        char today[32];
        std::snprintf(today, sizeof today, "%04d%02d%02d070809", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday);
        fresh = RefusedLockText(CString::FromUtf8(today), 3);
        const std::time_t after = std::time(nullptr);
        std::tm afterLocal{};
        ASSERT_NE(::localtime_r(&after, &afterLocal), nullptr);
        if (afterLocal.tm_mday == local.tm_mday) break;
    }
    const COleDateTime todayTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 7, 8, 9);
    const COleDateTime olderTime(2024, 1, 2, 3, 4, 5);
    const CString todayClock = NGStrUtil::GetFormattedTime(todayTime, LOCALE_USER_DEFAULT, 0);
    const CString olderDate = NGStrUtil::GetFormattedDate(olderTime, LOCALE_USER_DEFAULT, 0);
    const CString olderClock = NGStrUtil::GetFormattedTime(olderTime, LOCALE_USER_DEFAULT, 0);

    EXPECT_EQ(fresh, L"The study cannot be changed now: dr.weiss on computer READING-3 has held it since " +
                         todayClock + L". (Lumivue, lock error 3)");
    EXPECT_EQ(fresh.Find(NGStrUtil::GetFormattedDate(todayTime, LOCALE_USER_DEFAULT, 0)), -1);

    const CString older = RefusedLockText(L"20240102030405", 0);
    EXPECT_EQ(older, L"The study cannot be changed now: dr.weiss on computer READING-3 has held it since " + olderDate +
                         L" " + olderClock + L". (Lumivue, lock error 0)");

    EXPECT_NE(RefusedLockText(L"20240231000000", 1).Find(L"since Invalid DateTime."), -1);
    EXPECT_EQ(RefusedLockText(L"20240102030405", 12), CString(L"ERROR: Unknown database error code 12"));
}

// A client in a second process takes the study first; our refused lock
// names that process's account and computer and when it took the study.
TEST_F(CommonUtilsService, ALockHeldByAnotherClientProcessNamesItsHolder) {
#ifndef LV_LOCAL_PEER
    GTEST_SKIP() << "the local database client program is not built";
#else
    {
        std::lock_guard guard(m_utils->lock);
        m_utils->sessionLocks = true;
    }
    const std::string study = "1.2.826.0.1.3680043.2.88";
    std::string output;
    ASSERT_EQ(NTest::Run("'" LV_LOCAL_PEER "' '" + CString(kUtilsPipe).ToUtf8() + "' " + study + " someone", &output),
              0)
        << output;
    const CString me = NGUserInfo::GetUserNameW(), host = NGUserInfo::GetComputerNameW();
    EXPECT_EQ(output, "granted 1\nuser " + me.ToUtf8() + "\ncomputer " + host.ToUtf8() + "\n");

    CAutoWriteLock lock(ref_ptr<CSDB_QR_Client>(m_client.get()), CGUID(CString::FromUtf8(study)), EDB_LockType{2});
    ASSERT_FALSE(lock.GetWriteLock(nullptr));
    CString heldSince;
    {
        std::lock_guard guard(m_utils->lock);
        heldSince = m_utils->heldSince;
    }
    const CString text = FormatError(&lock);
    const CString clock =
        NGStrUtil::GetFormattedTime(CSDB_Local_Client::ParseLockTime(heldSince), LOCALE_USER_DEFAULT, 0);
    const CString start = L"The study cannot be changed now: " + me + L" on computer " + host + L" has held it since ";
    EXPECT_EQ(text.Left(start.GetLength()), start) << text.ToUtf8();
    EXPECT_NE(text.Find(clock + L". (Lumivue, lock error 3)"), -1) << text.ToUtf8();
#endif
}

TEST_F(CommonUtilsService, LockWithoutServiceAndNoErrorTexts) {
    CAutoWriteLock lock(ref_ptr<CSDB_QR_Client>(), CGUID(L"1.2.3"), EDB_LockType{2});
    EXPECT_FALSE(lock.GetWriteLock(nullptr));
    EXPECT_EQ(FormatError(&lock),
              CString(L"The study cannot be locked: the database service of Lumivue is not running."));
    CAutoWriteLock unused(ref_ptr<CSDB_QR_Client>(), CGUID(L"1.2.3"), EDB_LockType{2});
    EXPECT_EQ(FormatError(&unused), CString());
    // Without the language bundle the code still tells what went wrong.
    NTagWidgetsTest::RemoveBundles(m_bundles);
    EXPECT_EQ(FormatError(&lock), CString(L"ERROR: Could not find error string for code 8"));
}

// One registration reaches the service once and is withdrawn once, however
// often the scope is handed on.
TEST_F(CommonUtilsService, ImportIsRegisteredAndUnregisteredOnce) {
    const std::string a = "1.2.826.0.1.3680043.2.501", b = "1.2.826.0.1.3680043.2.502";
    {
        CRegisterImport import(CGUID(CString::FromUtf8(a)), m_client);
        EXPECT_EQ(TakeImports(), std::vector<std::string>{a + " REGISTER"});
        CRegisterImport moved(std::move(import));
        std::vector<CRegisterImport> kept;
        kept.push_back(std::move(moved));
        EXPECT_EQ(TakeImports(), std::vector<std::string>{});
    }
    EXPECT_EQ(TakeImports(), std::vector<std::string>{a + " UNREGISTER"});

    {
        CRegisterImport first(CGUID(CString::FromUtf8(a)), m_client);
        CRegisterImport second(CGUID(CString::FromUtf8(b)), m_client);
        EXPECT_EQ(TakeImports(), (std::vector<std::string>{a + " REGISTER", b + " REGISTER"}));
        // Taking over another registration withdraws the one held before.
        second = std::move(first);
        EXPECT_EQ(TakeImports(), std::vector<std::string>{b + " UNREGISTER"});
    }
    EXPECT_EQ(TakeImports(), std::vector<std::string>{a + " UNREGISTER"});

    { CRegisterImport none(CGUID(CString::FromUtf8(a)), ref_ptr<CSDB_Local_Client>()); }
    EXPECT_EQ(TakeImports(), std::vector<std::string>{});
}

} // namespace

namespace {

// The command's own combo box, or the toolbar's combo buttons of its id and
// no other button.
TEST(CommonComboButtons, TheCommandsCombosAreFound) {
    constexpr UINT kZoomCombo = 0x8101, kOtherCombo = 0x8102, kPlain = 0x8103;
    const SECBtnMapEntry map[] = {
        {&SECComboBtn::classSECComboBtn, kZoomCombo, 0, {kZoomCombo, CBS_DROPDOWNLIST, MAKELONG(150, 200), 0}},
        {&SECComboBtn::classSECComboBtn, kOtherCombo, 0, {kOtherCombo, CBS_DROPDOWNLIST, MAKELONG(150, 200), 0}},
        {},
    };
    CUIToolBar toolbar;
    toolbar.SetButtonMap(map);
    for (const UINT id : {kPlain, kZoomCombo, kOtherCombo, kZoomCombo}) toolbar.AddButton(-1, id, TRUE);
    RG<CComboBox*> combos;
    combos.Add(nullptr);
    CCmdUI cmdUI;
    cmdUI.m_nID = kZoomCombo;
    EXPECT_EQ(NLVCommonUtils::GetComboBtns(&cmdUI, &combos), 0);
    EXPECT_EQ(combos.GetSize(), 0);

    cmdUI.m_pOther = &toolbar;
    ASSERT_EQ(NLVCommonUtils::GetComboBtns(&cmdUI, &combos), 2);
    EXPECT_EQ(combos[0], dynamic_cast<CComboBox*>(toolbar.GetBtn(1)));
    EXPECT_EQ(combos[1], dynamic_cast<CComboBox*>(toolbar.GetBtn(3)));
    cmdUI.m_nID = kPlain;
    EXPECT_EQ(NLVCommonUtils::GetComboBtns(&cmdUI, &combos), 0);

    CComboBox own;
    cmdUI.m_pOther = &own;
    ASSERT_EQ(NLVCommonUtils::GetComboBtns(&cmdUI, &combos), 1);
    EXPECT_EQ(combos[0], &own);
}

} // namespace
