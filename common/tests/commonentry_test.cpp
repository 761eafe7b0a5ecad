// Common's start against the host double: where each missing service or
// failing shared service stops it, that a start without a result flag
// leaves the stores untouched, the permissions a "Permissions" value
// denies, and the person-name groups the library layer prefers.
#include "common/services/commonentry.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/systeminfo.h"

#include "entry_fixture.h"
#include "hostdouble.h"
#include "queuegrid/control/wlfacade.h"
#include "tagwidgets/translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The person-name group chosen for a name with all three groups.
std::string CeShownGroup() {
    // Each group of the name has its own word, so the result tells which one was taken: "Alpha",
    // "Ideo" or "Phon". The choice depends on the preference set in the process at the time of the
    // call.
    return CTranslator::Instance()->SelectPNRepresentation(L"Alpha=Ideo=Phon").ToUtf8();
}

// Starts Common against a host double and finds out how far the start came. The start leaves its
// marks in process-wide state and in the stores, so SetUp and TearDown reset the former around
// each test. Services wraps two of the process's services so that they note their calls and can be
// made to fail; Reached joins those notes with what it finds in the process and the stores. A test
// that starts several times has to do the same resets itself between its rounds.
class CommonEntry : public NTest::CCommonEntryTest {
protected:
    void SetUp() override {
        CCommonEntryTest::SetUp();
        // The preference is kept by the process. If an earlier test left the phonetic group
        // chosen, Reached would report "names" for a start that never got there.
        NVevavAzo::SetPNTranslation(NVevavAzo::pnAlphabetic, NVevavAzo::pnAlphabetic);
        CSystemInfo::Init(nullptr);
        g_pEventDispatcher = nullptr;
    }
    // The host doubles of the tests are gone after them.
    void TearDown() override {
        // A test's host is a local of its body and is destroyed before TearDown runs. The start
        // stored addresses inside it, so they are cleared here without being used.
        CSystemInfo::Init(nullptr);
        g_pEventDispatcher = nullptr;
        CCommonEntryTest::TearDown();
    }

    // The shared services of the process, with a record of their calls.
    NLVCommonEntry::SStartServices Services(bool filters = true, int zoom = 1) {
        // Begins with the real services and replaces two of them, so the others work as in the
        // program.
        NLVCommonEntry::SStartServices services = NLVCommonEntry::ProcessServices();
        // real is initialised with the service as it was before the assignment. Calling
        // services.initFilters inside the lambda instead would not reach the original. The lambda
        // also holds this, so the fixture has to outlive the returned services.
        services.initFilters = [this, filters, real = services.initFilters] {
            calls.push_back("filters");
            // real() stands first so that the true work is done even when the test wants a
            // failure; with the operands swapped, filters == false would skip it.
            return real() && filters;
        };
        services.loadZoomPresets = [this, zoom, real = services.loadZoomPresets](const CGKey& key) {
            calls.push_back("zoom");
            // A non-zero result of the real loader is replaced by zoom, so zoom = 0 plays a failed
            // load. A real failure stays 0 whatever the test asked for.
            return real(key) ? zoom : 0;
        };
        return services;
    }

    // The steps a start got through, as the process and the store show them.
    std::vector<std::string> Reached() const {
        // The list is put together in the expected order of the steps, not in the order they
        // happened. Only "filters" and "zoom" come from calls noted as they were made, so only
        // their order is really observed.
        std::vector<std::string> reached;
        CGKey ris;
        // The key is opened without being created, so that looking for the step does not itself
        // leave its mark.
        if (ris.OpenVestral(L"HIS_RIS", false, false)) reached.push_back("ris");
        const CString views = CUIWLFacade::ViewMgr()->GetKey().GetKey().GetName();
        // Six characters are the backslash and "Views". The backslash makes sure that the whole
        // last part of the name is compared.
        if (views.Right(6) == L"\\Views") reached.push_back("views");
        if (g_pEventDispatcher) reached.push_back("dispatcher");
        // Both interfaces must be there. A host that lacks either one stops the start before this
        // step counts as reached.
        if (CSystemInfo::Instance() && CSystemInfo::InstanceSet()) reached.push_back("sysinfo");
        reached.insert(reached.end(), calls.begin(), calls.end());
        // "Phon" appears only if the start read the preferred group from the store, since the
        // fixture begins with the alphabetic one. The test has to store L"Phonetic" first for this
        // step to be seen.
        if (CeShownGroup() == "Phon") reached.push_back("names");
        CGKey modalities;
        if (modalities.OpenUser(L"Modules\\Common\\Modalities", false)) reached.push_back("display");
        return reached;
    }

    // Filled by the lambdas from Services and read by Reached. A test that starts more than once
    // clears it between starts.
    std::vector<std::string> calls;
};

TEST_F(CommonEntry, EachRequiredServiceStopsTheStartAtItsStep) {
    // One start: the interface the host lacks, with QI_NONE for none, the outcome of the two
    // wrapped services, and the result and steps expected of it.
    struct Case {
        const char* what;
        EQueryInterface missing;
        bool filters;
        int zoom;
        int result;
        std::vector<std::string> reached;
    };
    // The steps in order. The list of each failing case is a beginning of this one, which shows
    // that nothing after the failure was run.
    const std::vector<std::string> all = {"ris", "views", "dispatcher", "sysinfo", "filters", "zoom", "names", "display"};
    // A wrapped service notes its call before its result is known, so "filters" and "zoom" appear
    // even in the cases where they fail. A missing host interface, by contrast, leaves no mark of
    // its own step.
    const Case cases[] = {
        {"everything there", QI_NONE, true, 1, 1, all},
        {"no module record", QI_MODULE_INFO, true, 1, 0, {}},
        {"no event dispatcher", QI_EVENT_DISPATCHER, true, 1, 0, {"ris", "views"}},
        {"no system information", QI_SYSTEM_INFO, true, 1, 0, {"ris", "views", "dispatcher"}},
        {"no system information setter", QI_SET_SYSTEM_INFO, true, 1, 0, {"ris", "views", "dispatcher"}},
        {"filter sets fail", QI_NONE, false, 1, 0, {"ris", "views", "dispatcher", "sysinfo", "filters"}},
        {"zoom presets fail", QI_NONE, true, 0, 0, {"ris", "views", "dispatcher", "sysinfo", "filters", "zoom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each case needs its own empty store. Keys made by
        // the previous start would otherwise count as reached.
        FreshStore();
        NVevavAzo::SetPNTranslation(NVevavAzo::pnAlphabetic, NVevavAzo::pnAlphabetic);
        // The previous case's host was destroyed at the end of its loop pass, so these pointers
        // are cleared before anything can follow them.
        CSystemInfo::Init(nullptr);
        g_pEventDispatcher = nullptr;
        CGKey library;
        ASSERT_TRUE(library.OpenVestral(CString(), true));
        // Makes the person-name step visible: "Phon" is shown only after the start has read this
        // value.
        ASSERT_TRUE(library.SetTagCString(L"PnRepPreferred", L"Phonetic"));
        library.Close();
        calls.clear();

        NTest::CHostDouble host;
        if (c.missing != QI_NONE) host.Drop(c.missing);
        // The null third argument is the result flag of the upgrade, so these starts leave old
        // settings alone.
        EXPECT_EQ(NLVCommonEntry::Start(0, host.Host(), nullptr, Services(c.filters, c.zoom)), c.result);
        EXPECT_EQ(Reached(), c.reached);
    }
}

TEST_F(CommonEntry, TheProcessEntryStartsWithTheProcessServicesAndKeepsTheHostServices) {
    NTest::CHostDouble host;
    ASSERT_EQ(InitCommon(0, host.Host(), nullptr), 1);
    EXPECT_EQ(g_pEventDispatcher, &host.dispatcher);
    // The host double implements several interfaces. The casts pick the base whose address the
    // start should have kept.
    EXPECT_EQ(CSystemInfo::Instance(), static_cast<ILVSystemInfo_01*>(&host));
    EXPECT_EQ(CSystemInfo::InstanceSet(), static_cast<ILVSetSystemInfo_01*>(&host));
    EXPECT_EQ(CCommonModuleInfo::Instance()->GetDirWork(), CString(L"/work/Common"));
    // A start without a host is refused with 0 rather than run in part.
    EXPECT_EQ(InitCommon(0, nullptr, nullptr), 0);
}

TEST_F(CommonEntry, WithoutAResultFlagTheOldSettingsStayWhereTheyAre) {
    // Settings of an older version, as the upgrade would move them.
    RawStrings(HKEY_CURRENT_USER, L"Modules\\Common\\Window Levels\\Lung", L"Values", {L"-600", L"1500"});
    RawStrings(HKEY_LOCAL_MACHINE, L"Modules\\Common\\Filters\\CT", L"Filter1", {L"x"});
    RawStrings(HKEY_LOCAL_MACHINE, L"Modules\\Common\\SpecialCommands", L"Command", {L"y"});
    RawStrings(HKEY_CURRENT_USER, L"Modules\\Common", L"ZoomPresets", {L"2.0", L"4.0"});
    // 30505 is an old command id that the upgrade turns into 30417, so the stored text alone tells
    // whether the conversion ran.
    RawStrings(HKEY_CURRENT_USER, CString(), L"AcceleratorKeys", {L"8,65,30505,Zoom In"});
    // The two descriptions differ only in case, which is enough for the upgrade to put the user
    // view in place of the standard one. Without a flag both have to survive.
    RawText(HKEY_CURRENT_USER, L"Views\\enum_0x10000001_user_1", L"Description", L"My List");
    RawText(HKEY_CURRENT_USER, L"Views\\enum_0x00000001_Std", L"Description", L"MY LIST");
    // Names as StoredValues gives them: "U:" or "M:" for the user's or the machine's hive, the key
    // path with slashes, then "|" and the value name. "U:|AcceleratorKeys" has an empty path, as
    // the value lies in the application key itself. The entries of a list are joined by "|".
    const std::pair<const char*, const char*> old[] = {
        {"U:Modules/Common/Window Levels/Lung|Values", "-600|1500"},
        {"M:Modules/Common/Filters/CT|Filter1", "x"},
        {"M:Modules/Common/SpecialCommands|Command", "y"},
        {"U:Modules/Common|ZoomPresets", "2.0|4.0"},
        {"U:|AcceleratorKeys", "8,65,30505,Zoom In"},
        {"U:Views/enum_0x10000001_user_1|Description", "My List"},
        {"U:Views/enum_0x00000001_Std|Description", "MY LIST"},
    };
    // Reads the stores afresh on each call and checks both sides: the old places still hold their
    // data, and the places the upgrade would move it to do not exist.
    const auto expectOld = [&] {
        const auto stored = StoredValues();
        for (const auto& [name, data] : old) {
            const auto at = stored.find(name);
            EXPECT_TRUE(at != stored.end() && at->second == data) << name;
        }
        for (const char* moved : {"U:Window Levels", "M:Filters", "M:SpecialCommands", "U:|ZoomPresets"})
            EXPECT_EQ(stored.count(moved), 0u) << moved;
    };

    NTest::CHostDouble host;
    // The first start makes the keys every start opens and writes the
    // views out whole; the old settings stay.
    ASSERT_EQ(InitCommon(0, host.Host(), nullptr), 1);
    expectOld();
    // The dump is taken after the first start, which may still create keys. The second start has
    // to leave the stores exactly as they were.
    const std::string before = DumpStores();
    ASSERT_EQ(InitCommon(0, host.Host(), nullptr), 1);
    EXPECT_EQ(DumpStores(), before);

    // With a flag the same start moves them; the program starts anew.
    CUIWLViewMgr::Instance()->Terminate();
    // Starts as false, so that the check below proves the start itself set it.
    bool upgraded = false;
    ASSERT_EQ(InitCommon(0, host.Host(), &upgraded), 1);
    EXPECT_TRUE(upgraded);
    const auto stored = StoredValues();
    EXPECT_EQ(stored.count("U:Window Levels/Lung|Values"), 1u);
    EXPECT_EQ(stored.count("U:Modules/Common/Window Levels/Lung|Values"), 0u);
    // Converted in place: 30505 became 30417, while the modifier, key and name stayed as they
    // were.
    EXPECT_EQ(stored.at("U:|AcceleratorKeys"), "8,65,30417,Zoom In");
    // The user view is gone under its own name, and its description now stands under the standard
    // view's name in the user's hive.
    EXPECT_EQ(stored.count("U:Views/enum_0x10000001_user_1"), 0u);
    EXPECT_EQ(stored.at("U:Views/enum_0x00000001_Std|Description"), "My List");
}

TEST_F(CommonEntry, APermissionsValueOfAnyTypeDenies) {
    struct Case {
        const char* what;
        HKEY hive;
        DWORD type;
        RG<BYTE> data;
    };
    // Type, content and hive differ from case to case. What the cases share is that the value
    // exists, and that alone denies: number 0 denies as well as number 1, and so does a value
    // without data.
    const Case cases[] = {
        {"text", HKEY_CURRENT_USER, REG_SZ, RG<BYTE>{'0', 0, 0, 0}},
        {"empty text", HKEY_CURRENT_USER, REG_SZ, RG<BYTE>{0, 0}},
        {"number 0", HKEY_CURRENT_USER, REG_DWORD, RG<BYTE>{0, 0, 0, 0}},
        {"number 1", HKEY_LOCAL_MACHINE, REG_DWORD, RG<BYTE>{1, 0, 0, 0}},
        {"bytes", HKEY_CURRENT_USER, REG_BINARY, RG<BYTE>{0xFF, 0x01}},
        {"no bytes", HKEY_LOCAL_MACHINE, REG_BINARY, RG<BYTE>()},
        {"list", HKEY_CURRENT_USER, REG_MULTI_SZ, RG<BYTE>{'a', 0, 0, 0, 0, 0}},
    };
    struct Permission {
        const wchar_t* value;
        CCommonModuleInfo::EPermission permission;
    };
    // Pairs the name of each stored value with the permission it denies. The table serves twice:
    // to choose the value to write and to check all four answers afterwards.
    const Permission permissions[] = {{L"CustomizeUI", CCommonModuleInfo::CustomizeUI},
                                      {L"AnnotMeas", CCommonModuleInfo::AnnotMeas},
                                      {L"ConfigStudyStatus", CCommonModuleInfo::ConfigStudyStatus},
                                      {L"AddModifyWindowLevel", CCommonModuleInfo::AddModifyWindowLevel}};
    CCommonModuleInfo* info = CCommonModuleInfo::Instance();
    for (const Case& c : cases) {
        for (const Permission& p : permissions) {
            SCOPED_TRACE(std::string(c.what) + " " + CString(p.value).ToUtf8());
            // Each of the 7 * 4 = 28 rounds has its own store, so exactly one denial is present at
            // a time.
            FreshStore();
            RawValue(c.hive, L"Permissions", p.value, c.data, c.type);
            NTest::CHostDouble host;
            ASSERT_NE(info->Init(0, host.Host()), 0);
            // All four are asked, so a value that denied more than its own permission would be
            // noticed.
            for (const Permission& q : permissions)
                EXPECT_EQ(info->HasPermission(q.permission), q.permission == p.permission ? 0 : 1)
                    << CString(q.value).ToUtf8();
            // These two permissions are also handed on to static state of other classes. That
            // state outlives a round, so the start has to set it back to true as well as to false:
            // CustomizeUI, denied in one round, must be granted in the next.
            EXPECT_EQ(CVAnnot::GetPermissionEditText(), p.permission != CCommonModuleInfo::AnnotMeas);
            EXPECT_EQ(CUIWinApp::HasPermissionCustomizeUI(), p.permission != CCommonModuleInfo::CustomizeUI);
        }
    }
}

TEST_F(CommonEntry, WithoutPermissionValuesAllAreGrantedAndLoggedInOrder) {
    CCommonModuleInfo* info = CCommonModuleInfo::Instance();
    // An empty Permissions key must act like no key at all, since a denial comes from a value in
    // it.
    for (const bool withKey : {false, true}) {
        SCOPED_TRACE(withKey ? "empty Permissions key" : "no Permissions key");
        FreshStore();
        if (withKey) RawKey(HKEY_CURRENT_USER, L"Permissions");
        // A denial left from before does not outlive a new start.
        RawValue(HKEY_CURRENT_USER, L"Other\\Permissions", L"AnnotMeas", RG<BYTE>{0, 0}, REG_SZ);
        // Each round writes a log file of its own, so the second does not find the lines of the
        // first.
        NTest::CLogCapture log(m_dir / (withKey ? "permissions1.log" : "permissions0.log"));
        NTest::CHostDouble host;
        ASSERT_NE(info->Init(0, host.Host()), 0);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(info->HasPermission(static_cast<CCommonModuleInfo::EPermission>(p)), 1);
        // The vectors are compared element by element, so the order of the messages is checked
        // along with their text.
        EXPECT_EQ(log.Logged(10561),
                  (std::vector<std::string>{"Permission enabled: CustomizeUI", "Permission enabled: ConfigStudyStatus",
                                            "Permission enabled: AnnotMeas",
                                            "Permission enabled: AddModifyWindowLevel"}));
        EXPECT_TRUE(CVAnnot::GetPermissionEditText());
        EXPECT_TRUE(CUIWinApp::HasPermissionCustomizeUI());
    }
}

TEST_F(CommonEntry, PersonNamesShowTheGroupTheLibraryLayerNamesExactly) {
    struct Case {
        const wchar_t* text;
        int index;
    };
    // The match is exact: other case or a trailing blank is enough to fall back to 0, the
    // single-byte group. L"2" gives 0 too, so the text is not read as an index.
    const Case cases[] = {{L"Single-byte", 0}, {L"Ideographic", 1}, {L"Phonetic", 2}, {L"phonetic", 0},
                          {L"PHONETIC", 0},    {L"Phonetic ", 0},   {L"", 0},         {L"2", 0}};
    for (const Case& c : cases) EXPECT_EQ(NLVCommonEntry::PersonNameRepIndex(c.text), c.index) << CString(c.text).ToUtf8();

    // A null text means that the value is not written at all, which differs from writing an empty
    // one.
    struct Stored {
        const wchar_t* preferred;
        const wchar_t* alternative;
        const char* shown;
        // Of a name without the ideographic group.
        const char* shownWithoutIdeographic;
    };
    // In the third row the full name shows "Ideo", while "Alpha==Phon" has an empty middle group
    // and falls back to the alternative, "Phon". In the fourth row an alternative alone changes
    // nothing, as the alphabetic group remains preferred and is there.
    const Stored stored[] = {
        {L"Phonetic", nullptr, "Phon", "Phon"},
        {L"phonetic", nullptr, "Alpha", "Alpha"},
        {L"Ideographic", L"Phonetic", "Ideo", "Phon"},
        {nullptr, L"Phonetic", "Alpha", "Alpha"},
        {nullptr, nullptr, "Alpha", "Alpha"},
    };
    for (const Stored& s : stored) {
        FreshStore();
        CGKey library;
        // The key is created here and stays open across the call, so the check at the end of the
        // loop reads the same key.
        ASSERT_TRUE(library.OpenVestral(CString(), true));
        if (s.preferred) {
            ASSERT_TRUE(library.SetTagCString(L"PnRepPreferred", s.preferred));
        }
        if (s.alternative) {
            ASSERT_TRUE(library.SetTagCString(L"PnRepAlternative", s.alternative));
        }
        NLVCommonEntry::InitPersonNameRepresentation();
        EXPECT_EQ(CeShownGroup(), s.shown);
        EXPECT_EQ(CTranslator::Instance()->SelectPNRepresentation(L"Alpha==Phon").ToUtf8(), s.shownWithoutIdeographic);
        // The defaults are not written back.
        CString text;
        // The getter's result tells whether the value exists. In the rows without a preferred text
        // it has to be missing still after the call.
        EXPECT_EQ(library.GetTagCString(&text, L"PnRepPreferred"), s.preferred != nullptr);
    }
}

} // namespace

namespace {

TEST_F(CommonEntry, OldAnnotationSettingsComeBelowCommonsKeyOnce) {
    CGKey library;
    // Seeds the two old places of annotation settings, which are treated differently: this one is
    // moved, the one below Modules\Viewing is copied.
    ASSERT_TRUE(library.OpenVestral(L"Annotations\\Corner", true));
    ASSERT_TRUE(library.SetTagCString(L"Line1", L"viewport"));
    library.Close();
    RawText(HKEY_LOCAL_MACHINE, L"Modules\\Viewing\\ImageAnnotations\\CT", L"Line1", L"image");

    CCommonModuleInfo* info = CCommonModuleInfo::Instance();
    NTest::CHostDouble host;
    ASSERT_NE(info->Init(0, host.Host()), 0);
    // Not const, because operator[] is used below. It gives an empty text for a missing name, so a
    // value that did not arrive shows up as a mismatch.
    auto stored = StoredValues();
    // The viewport settings move into the machine's key, the image settings are copied into the user's.
    EXPECT_EQ(stored["M:Modules/Common/ViewportAnnotations/Corner|Line1"], "viewport");
    // The old key itself has to be gone, not just emptied, which tells a move from a copy.
    EXPECT_FALSE(library.OpenVestral(L"Annotations", false, false));
    EXPECT_EQ(stored["U:Modules/Common/ImageAnnotations/CT|Line1"], "image");
    // The source of the copy stays in the machine's hive beside the new user value.
    EXPECT_EQ(stored["M:Modules/Viewing/ImageAnnotations/CT|Line1"], "image");

    // Once the new keys exist, older settings found later stay where they are.
    ASSERT_TRUE(library.OpenVestral(L"Annotations\\Corner", true));
    ASSERT_TRUE(library.SetTagCString(L"Line1", L"later"));
    library.Close();
    RawText(HKEY_LOCAL_MACHINE, L"Modules\\Viewing\\ImageAnnotations\\CT", L"Line1", L"later");
    // The second run finds the new keys there and has to keep both "viewport" and "image",
    // although the old places now say "later".
    ASSERT_NE(info->Init(0, host.Host()), 0);
    stored = StoredValues();
    EXPECT_EQ(stored["M:Modules/Common/ViewportAnnotations/Corner|Line1"], "viewport");
    EXPECT_EQ(stored["U:Modules/Common/ImageAnnotations/CT|Line1"], "image");
    // The old key made again after the first run is still there, so it was neither moved nor
    // removed.
    EXPECT_TRUE(library.OpenVestral(L"Annotations", false, false));
}

} // namespace
