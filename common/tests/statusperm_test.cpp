// The study-status permission page over a private registry: the statuses a
// module may set, as the page reads them (tag names play no part), writes
// them after OK (checked with sqlite3 in the user's store), stores a
// status by its name before a backslash, and when the page is offered.
#include "common/desktop/lvconfigzeroormore2.h"
#include "common/desktop/lvpropstatuspermissions.h"
#include "common/services/commonmoduleinfo.h"
#include "monitor_fixture.h"
#include "platform/ui/controls.h"
#include "tagwidgets/tests/langbundles.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The engine's statuses: it puts the empty status first, so the list is
// "", SCHEDULED, ARRIVED, READ, VERIFIED.
void StatusPermDefineStates() {
    CGKey states;
    ASSERT_TRUE(states.OpenVestral(L"StudyStatuses\\DICOM", true));
    // The text holds a single backslash once the C++ escape is resolved. The part before it is the
    // status itself, so the page is expected to list "SCHEDULED" while the three other entries,
    // which have no backslash, are listed whole.
    ASSERT_TRUE(states.SetTagCString(L"1", L"SCHEDULED\\Scheduled for reading"));
    ASSERT_TRUE(states.SetTagCString(L"2", L"ARRIVED"));
    ASSERT_TRUE(states.SetTagCString(L"3", L"READ"));
    ASSERT_TRUE(states.SetTagCString(L"4", L"VERIFIED"));
}

// Shows the sheet without entering a modal loop: Open returns once the window exists, and the test
// then drives the controls itself.
class CStatusPermSheet : public CPropertySheet {
public:
    CStatusPermSheet() : CPropertySheet(L"Preferences") {}
    BOOL Open() { return CreateIndirect(MakeTemplate(), nullptr); }
};

// Holds the module key, the page and the sheet that the tests share. A test prepares registry
// values first, then calls OpenPage, because the page takes its rows and check marks from the
// registry; Check and PressOk follow, and StoredPermissions and SetBack tell what was written.
class StatusPermPage : public NTest::CMonitorTest {
protected:
    void SetUp() override {
        NTest::CMonitorTest::SetUp();
        UseScreens({CRect(0, 0, 1280, 1024)});
        NTagWidgetsTest::AddEnUsBundles(m_bundles);
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
        StatusPermDefineStates();
        MachineKey(L"Modules\\Viewing");
        // The module's user key as the module holds it: with a copy in the user's layer.
        ASSERT_TRUE(m_module.OpenUser(L"Modules\\Viewing"));
        ASSERT_TRUE(m_module.SetTagCString(L"Name", L"Viewing"));
        // Opened again after the write, so that m_module is taken up when the user's layer already
        // holds the key.
        ASSERT_TRUE(m_module.OpenUser(L"Modules\\Viewing"));
    }
    void TearDown() override {
        // The window goes first, then the sheet, then the page: the sheet was given a plain
        // pointer to the page and must not outlive it. A test that opens no page has no sheet, and
        // after OK the window may be gone already, hence both conditions.
        if (m_sheet && m_sheet->GetSafeHwnd()) m_sheet->DestroyWindow();
        m_sheet.reset();
        m_page.reset();
        m_module.Close();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CMonitorTest::TearDown();
    }
    void OpenPage() {
        m_page = std::make_unique<CLVPropStatusPermissions>();
        m_page->Construct(0, m_module);
        m_sheet = std::make_unique<CStatusPermSheet>();
        m_sheet->AddPage(m_page.get());
        ASSERT_TRUE(m_sheet->Open());
        ASSERT_NE(m_page->GetSafeHwnd(), nullptr);
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        CListBox& list = m_page->GetStatusList();
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            lines.push_back(text.ToUtf8());
        }
        return lines;
    }
    // Asks the list control for each row's mark by message, so the result is what the user would
    // see, as 1 or 0 per row, not what the page keeps for itself.
    std::vector<int> Checks() {
        std::vector<int> checks;
        for (int i = 0; i < m_page->GetStatusList().GetCount(); ++i)
            checks.push_back(static_cast<int>(m_page->GetStatusList().SendMessage(
                WM_UI_CHECKLISTBOX, static_cast<WPARAM>(i), CUICheckListBoxEx::kGetCheck)));
        return checks;
    }
    // As the user's click does.
    void Check(int index, bool on) {
        // Sets the given state and does not toggle, so a caller need not know how the row stood
        // before.
        m_page->GetStatusList().SendMessage(WM_UI_CHECKLISTBOX, static_cast<WPARAM>(index),
                                            on ? CUICheckListBoxEx::kCheck : CUICheckListBoxEx::kUncheck);
    }
    // Sent, not posted: the OK handler has finished when this returns, and the store can be read
    // straight away.
    void PressOk() { m_sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
    // "name=value" of the user's store below the module's "StudyStatuses\DICOM", as sqlite3 reads them.
    std::vector<std::string> StoredPermissions() {
        std::string out;
        // The recursive part starts at the keys whose parent is no key of the table and builds
        // each path downwards with slashes. The leading % in the pattern lets the module lie below
        // whatever root the store uses. Sorting by tag name gives the expected lists a fixed
        // order.
        const std::string query =
            "WITH RECURSIVE p(id, path) AS (SELECT id, name FROM keys WHERE parent NOT IN (SELECT id FROM keys)"
            " UNION ALL SELECT k.id, p.path || '/' || k.name FROM keys k JOIN p ON k.parent = p.id)"
            " SELECT v.name || '=' || CAST(v.data AS TEXT) FROM vals v JOIN p ON v.key = p.id"
            " WHERE p.path LIKE '%/Modules/Viewing/StudyStatuses/DICOM' ORDER BY v.name";
        // Error output is merged into the text that is read, so a failing sqlite3 explains itself
        // in the test's message.
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + UserFile() + "' \"" + query + "\" 2>&1", &out), 0)
            << "sqlite3 (Debian package sqlite3) is needed: " << out;
        std::vector<std::string> values;
        // Cuts the output at line ends. "Value000=" and "Value003=READ", each ended by a newline,
        // give two entries and no empty third one, because the loop stops when at reaches the end.
        // A last line without a newline is still taken, and empty output gives an empty list.
        for (std::size_t at = 0; at < out.size();) {
            const std::size_t end = out.find('\n', at);
            values.push_back(out.substr(at, end - at));
            at = end == std::string::npos ? out.size() : end + 1;
        }
        return values;
    }
    // Keeps "no value stored" apart from a stored false; the first test needs that difference to
    // see that opening the page wrote the value.
    std::optional<bool> SetBack() {
        CGKey key;
        bool value = false;
        if (!key.OpenIfExists(m_module, L"StudyStatuses") || !key.GetTagBool(&value, L"AllowSetBack"))
            return std::nullopt;
        return value;
    }

    NTagWidgetsTest::BundleList m_bundles;
    CGKey m_module;
    std::unique_ptr<CLVPropStatusPermissions> m_page;
    std::unique_ptr<CStatusPermSheet> m_sheet;
};

TEST_F(StatusPermPage, AFreshModuleKeyGetsTheTwoCheckedStatusesAsItsOnlyTags) {
    ASSERT_FALSE(SetBack().has_value());
    OpenPage();
    EXPECT_EQ(SetBack(), std::optional<bool>(false)) << "Construct writes AllowSetBack = false";
    EXPECT_EQ(Lines(), (std::vector<std::string>{"", "SCHEDULED", "ARRIVED", "READ", "VERIFIED"}));
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0, 0, 0}));
    ASSERT_EQ(m_page->GetDlgItem(static_cast<int>(CLVPropStatusPermissions::IDC_LIST_PLACE))->IsWindowVisible(), FALSE);

    // Row 0 is the empty status and row 3 is READ. The tag name carries the row number in three
    // digits, so the empty status is stored as Value000 with an empty text, which differs from
    // storing nothing.
    Check(0, true);
    Check(3, true);
    PressOk();
    // The module had no "DICOM" key yet: the choice must not be lost for that.
    EXPECT_EQ(StoredPermissions(), (std::vector<std::string>{"Value000=", "Value003=READ"}));
    EXPECT_EQ(SetBack(), std::optional<bool>(false));
}

TEST_F(StatusPermPage, StoredTexts_NotTagNames_CheckStatusesAndSavingReplacesEveryTag) {
    // Capturing starts before the page opens, since the message about the unknown status is logged
    // while the stored texts are read.
    NTest::CLogCapture log(m_dir / "log.txt");
    CGKey stored;
    ASSERT_TRUE(stored.Open(m_module, L"StudyStatuses\\DICOM", true));
    // By its tag name this would be row 0, by its text it is row 3. Together with ARRIVED in row 2
    // the expected marks are 0, 0, 1, 1, 0, so the text decides.
    ASSERT_TRUE(stored.SetTagCString(L"Value000", L"READ"));
    ASSERT_TRUE(stored.SetTagCString(L"Whatever", L"ARRIVED"));
    ASSERT_TRUE(stored.SetTagCString(L"Value002", L"read")); // case matters: no status
    stored.Close();
    CGKey statuses;
    ASSERT_TRUE(statuses.Open(m_module, L"StudyStatuses", true));
    ASSERT_TRUE(statuses.SetTagBool(L"AllowSetBack", true));
    statuses.Close();

    OpenPage();
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1, 1, 0}));
    const auto unknown = log.Logged(31341);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_NE(unknown[0].find("read was not a valid internal status"), std::string::npos) << unknown[0];
    EXPECT_EQ(static_cast<CButton*>(m_page->GetDlgItem(static_cast<int>(CLVPropStatusPermissions::IDC_ALLOW_SET_BACK)))
                  ->GetCheck(),
              BST_CHECKED);

    Check(2, false);
    Check(4, true);
    PressOk();
    // Value000, Whatever and Value002 are gone, and READ has moved to the tag of its own row.
    // Leaving an old tag behind would bring ARRIVED back at the next opening.
    EXPECT_EQ(StoredPermissions(), (std::vector<std::string>{"Value003=READ", "Value004=VERIFIED"}));
    // A stored true survives both opening and OK; the default false is written only where there
    // was no value.
    EXPECT_EQ(SetBack(), std::optional<bool>(true));
}

TEST_F(StatusPermPage, AStatusIsStoredByItsNameBeforeTheBackslash) {
    RG<CString> values;
    values.Add(L"PRELIM\\Preliminary report");
    values.Add(L"FINAL");
    CGKey statuses;
    ASSERT_TRUE(statuses.Open(m_module, L"StudyStatuses", true));
    CGKey stored;
    ASSERT_TRUE(stored.Open(statuses, L"DICOM", true));
    ASSERT_TRUE(stored.SetTagCString(L"x", L"PRELIM"));
    stored.Close();

    CLVConfigStatusPermissions item(nullptr, statuses, L"DICOM", 100, 0, CUIConfigItem::LEVEL_ANY, values);
    // "PRELIM" is compared with the part before the backslash, so the first flag is set and FINAL
    // stays clear. Writing back replaces the tag "x" by Value000, again with the short name only.
    item.BasicFromRegistry();
    EXPECT_EQ(std::vector<int>(item.GetFlags().begin(), item.GetFlags().end()), (std::vector<int>{1, 0}));
    item.BasicToRegistry();
    EXPECT_EQ(StoredPermissions(), (std::vector<std::string>{"Value000=PRELIM"}));

    // The general item stores a value whole.
    CLVConfigZeroOrMore2 whole(nullptr, statuses, L"DICOM", 100, 0, CUIConfigItem::LEVEL_ANY, values);
    EXPECT_EQ(whole.GetStoredValue(values[0]).ToUtf8(), "PRELIM\\Preliminary report");
}

TEST_F(StatusPermPage, IsOfferedOnlyWithThePermissionAndTheInstallationsConsent) {
    struct {
        bool denied;
        const char* allowUserStatusPerm; // null: no value
        BOOL offered;
    } const cases[] = {
        {false, nullptr, FALSE}, {false, "false", FALSE}, {false, "true", TRUE},
        {true, "true", FALSE},   {true, nullptr, FALSE},
    };
    // The cases share one registry, so each round sets or deletes both values; otherwise one left
    // by the round before would decide this one. A missing ConfigStudyStatus counts as permitted,
    // a missing AllowUserStatusPerm as no consent.
    for (const auto& c : cases) {
        CGKey app;
        ASSERT_TRUE(app.OpenApp(CString(), true));
        CGKey permissions;
        ASSERT_TRUE(permissions.Open(app, L"Permissions", true));
        if (c.denied)
            permissions.SetTagBool(L"ConfigStudyStatus", false);
        else
            permissions.DeleteTag(L"ConfigStudyStatus");
        CGKey layer;
        ASSERT_TRUE(layer.OpenVestral(L"StudyStatuses", true));
        if (c.allowUserStatusPerm)
            layer.SetTagBool(L"AllowUserStatusPerm", std::string(c.allowUserStatusPerm) == "true");
        else
            layer.DeleteTag(L"AllowUserStatusPerm");
        // Runs after the values are in place, so that the answer belongs to this case and not to
        // the previous one.
        CCommonModuleInfo::Instance()->Init(0, nullptr);
        EXPECT_EQ(CLVPropStatusPermissions::IsAllowedToShow(), c.offered)
            << "denied " << c.denied << ", AllowUserStatusPerm "
            << (c.allowUserStatusPerm ? c.allowUserStatusPerm : "-");
    }
    // The last case leaves the permission denied, and the module info is one instance for the
    // whole process. Deleting the tag and initialising again keeps the denial from reaching later
    // tests.
    CGKey app;
    ASSERT_TRUE(app.OpenApp(L"Permissions", true));
    app.DeleteTag(L"ConfigStudyStatus");
    CCommonModuleInfo::Instance()->Init(0, nullptr);
}

} // namespace
