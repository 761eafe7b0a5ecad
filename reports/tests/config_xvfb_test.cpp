// The reporting configuration on a real X display (Xvfb), driven by
// xdotool while it runs modally, over a private registry read back with
// sqlite3: New, Copy and Delete on the profile list followed by Cancel
// leave the stored configuration as it was, OK stores it with no key
// of a deleted profile; the name page refuses a copy's name, a duplicate
// in other case with blanks, and a 17th character; a renamed profile
// renames exactly its statuses; the wizard's Back from the browser page
// returns to the remote page; the pages look as their committed grabs.
#include "reports/config/pagegeneral.h"
#include "reports/config/pageprofilename.h"
#include "reports/config/pageprofiles.h"
#include "reports/config/pageremote.h"
#include "reports/config/pagestatuses.h"
#include "reports/config/reportscfgsheet.h"
#include "reports/reportsres.h"
#include "reports/settings/settingmgr.h"

#include "qt_dialog_fixture.h"
#include "reports_bundle.h"

#include "basecraft/gkey.h"
#include "modelcore/studystateengine.h"
#include "platform/ui/commctrl.h"
#include "testsupport/shotcompare.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string OutDir() {
    const char* out = std::getenv("LV_XVFB_OUT");
    return out ? out : ".";
}

std::string Text(CWnd* wnd) {
    CString text;
    if (wnd) wnd->GetWindowText(text);
    return text.ToUtf8();
}

// A click in the window's middle, or dx from its left edge (a check box
// takes clicks on its box and label only).
void ClickOn(CWnd* wnd, int dx = -1) {
    CRect r;
    wnd->GetWindowRect(&r);
    CPoint c = r.CenterPoint();
    if (dx >= 0) c.x = r.left + dx;
    NTest::Run("xdotool mousemove --sync " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
}

// The visible top-level window of that caption.
CWnd* TopWindow(const std::string& caption) {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && Text(w) == caption) return w;
    return nullptr;
}

constexpr UINT kMessageBox = 19001;
constexpr int kMessageBoxText = 1001;
constexpr const char* kLocalWizard = "Reporting Local Storage Profile";
constexpr const char* kRemoteWizard = "Reporting HIS/RIS Interface Profile";

class ConfigOnX : public NTest::CQtDialogTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool import compare sqlite3 >/dev/null"), 0)
            << "xdotool, ImageMagick and sqlite3 are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        if (HasFatalFailure()) return;
        NTest::AddReportsBundle(&m_bundle);
        if (HasFatalFailure()) return;
        CGKey states;
        ASSERT_TRUE(states.OpenVestral(L"StudyStatuses\\DICOM", true));
        ASSERT_TRUE(states.SetTagCString(L"1", L"NEW") && states.SetTagCString(L"2", L"READ") &&
                    states.SetTagCString(L"3", L"FINAL"));
        CDStudyStateEngine::Instance().Load();
        CGKey module = MachineKey(L"Modules\\Reports");
        for (const wchar_t* name : {L"Day", L"Night", L"Late"}) {
            CGKey key;
            ASSERT_TRUE(key.Open(module, CString(L"Profiles\\") + name, true));
            ASSERT_TRUE(key.SetTagCString(L"ProfileName", name));
        }
        // FINAL twice: the first entry counts; GONE is no state any more.
        ASSERT_TRUE(module.SetTagRGCString(L"StatusMapping",
                                           {L"NEW Day", L"READ Night", L"FINAL Late", L"FINAL Day", L"GONE Night"}));
        CSettingMgr::Instance()->Terminate();
        ASSERT_TRUE(CSettingMgr::Instance()->Initialize(module));
    }
    void TearDown() override {
        m_watch.stop();
        CSettingMgr::Instance()->Terminate();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        NTest::CQtDialogTest::TearDown();
    }

    std::string Dump() {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' .dump", &out), 0);
        return out;
    }
    // The names of the keys below "Profiles", in order.
    std::string ProfileKeys() {
        return Sql("SELECT group_concat(k.name, ',') FROM (SELECT k.name FROM keys k JOIN keys p ON k.parent = p.id "
                   "WHERE p.folded = 'profiles' ORDER BY k.folded) k");
    }

    // Runs the sheet modally while the steps run; a run that stalls is
    // cancelled after a generous time. Its result.
    INT_PTR Run(CReportsCfgPropSheet& sheet, std::vector<std::function<bool()>> steps) {
        Steps(std::move(steps));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        QObject::disconnect(&m_watch, nullptr, nullptr, nullptr);
        QObject::connect(&m_watch, &QTimer::timeout, [this, deadline, &sheet] {
            if (std::chrono::steady_clock::now() < deadline) return;
            ADD_FAILURE() << "the sheet stalled at step " << m_step << " of " << m_steps.size();
            NTest::Run("import -window root '" + OutDir() + "/stalled.png'");
            m_watch.stop();
            for (CWnd* w : NUi::GetTopLevelWindows())
                if (w->IsWindowVisible() && w != &sheet) w->PostMessage(WM_CLOSE);
            if (sheet.GetSafeHwnd()) sheet.EndDialog(IDCANCEL);
        });
        m_watch.start(200);
        const INT_PTR result = sheet.DoModal();
        m_watch.stop();
        m_timer.stop();
        EXPECT_EQ(m_step, m_steps.size()) << "the sheet closed before its steps";
        return result;
    }

    // Steps that wait for the window of the caption and keep it in *out.
    static std::function<bool()> Await(const std::string& caption, CWnd** out) {
        return [caption, out] { return (*out = TopWindow(caption)) != nullptr; };
    }
    static std::function<bool()> Click(std::function<CWnd*()> target, int dx = -1) {
        return [target, dx] {
            CWnd* wnd = target();
            if (!wnd || !wnd->IsWindowVisible() || !wnd->IsWindowEnabled()) return false;
            // A window whose modal child has just closed takes clicks again only once enabled.
            for (CWnd* up = wnd; (up->GetStyle() & WS_CHILD) && (up = up->GetParent());)
                if (!up->IsWindowEnabled()) return false;
            ClickOn(wnd, dx);
            return true;
        };
    }
    // Selects the profile list's entry of the name as a click would.
    static std::function<bool()> SelectProfile(CWnd** sheet, const std::string& name) {
        return [sheet, name] {
            CWnd* active = static_cast<CPropertySheet*>(*sheet)->GetActivePage();
            auto* list = static_cast<CListBox*>(active->GetDlgItem(CReportsCfgPropPageProfiles::kList));
            int index = -1;
            for (int i = 0; i < list->GetCount(); ++i) {
                CString entry;
                list->GetText(i, entry);
                if (entry.ToUtf8() == name) index = i;
            }
            EXPECT_GE(index, 0) << name;
            // Done once it held for a tick: a wizard that just closed may still select its own entry.
            if (list->GetCurSel() == index) return true;
            list->SetCurSel(index);
            active->SendMessage(WM_COMMAND, MAKEWPARAM(CReportsCfgPropPageProfiles::kList, LBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(list->m_hWnd));
            return false;
        };
    }
    // Waits until the list's selected entry has the name (the wizard's caller has gone on).
    static std::function<bool()> Selected(CWnd** sheet, const std::string& name) {
        return [sheet, name] {
            CWnd* active = static_cast<CPropertySheet*>(*sheet)->GetActivePage();
            auto* list = static_cast<CListBox*>(active->GetDlgItem(CReportsCfgPropPageProfiles::kList));
            CString entry;
            if (list->GetCurSel() < 0) return false;
            list->GetText(list->GetCurSel(), entry);
            return entry.ToUtf8() == name;
        };
    }
    static CWnd* NameEdit(CWnd* wizard) {
        CWnd* page = static_cast<CPropertySheet*>(wizard)->GetActivePage();
        CWnd* edit = page && page->m_hWnd ? page->GetDlgItem(CReportsCfgPropPageProfileName::kName) : nullptr;
        return edit && edit->IsWindowVisible() ? edit : nullptr;
    }
    // Empties the wizard's name edit and clicks into it.
    static std::function<bool()> TypeName(CWnd** wizard, const std::string&) {
        return [wizard] {
            CWnd* edit = NameEdit(*wizard);
            if (!edit) return false;
            edit->SetWindowText(L"");
            ClickOn(edit);
            return true;
        };
    }
    // Types the text once the name edit has the focus.
    static std::function<bool()> Typed(CWnd** wizard, const std::string& text) {
        return [wizard, text] {
            CWnd* edit = NameEdit(*wizard);
            if (!edit || CWnd::GetFocus() != edit) return false;
            return NTest::Run("xdotool type --delay 20 '" + text + "'") == 0;
        };
    }
    // Waits until the name edit shows the text.
    static std::function<bool()> NameShows(CWnd** wizard, const std::string& text) {
        return [wizard, text] {
            CWnd* page = static_cast<CPropertySheet*>(*wizard)->GetActivePage();
            CWnd* edit = page ? page->GetDlgItem(CReportsCfgPropPageProfileName::kName) : nullptr;
            return edit && Text(edit) == text;
        };
    }
    // Waits for a message box, keeps its text and answers it with the button.
    std::function<bool()> Answer(std::string* text, int button) {
        return [text, button] {
            CDialog* box = NTest::ShownDialog(kMessageBox);
            if (!box) return false;
            *text = Text(box->GetDlgItem(kMessageBoxText));
            box->PostMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            return true;
        };
    }
    // Grabs the window until two grabs in a row agree.
    static std::function<bool()> Grab(CWnd** wnd, const std::string& file) {
        std::remove(file.c_str());
        return [wnd, file] {
            CRect r;
            (*wnd)->GetWindowRect(&r);
            return NTest::GrabAgain(r, file);
        };
    }
    static std::function<bool()> Gone(const std::string& caption) {
        return [caption] { return TopWindow(caption) == nullptr; };
    }

    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    QTimer m_watch;
};

CWnd* Item(CWnd* const* wnd, int id) { return *wnd ? (*wnd)->GetDlgItem(id) : nullptr; }
CWnd* PageItem(CWnd* const* sheet, int id) {
    if (!*sheet) return nullptr;
    CPropertyPage* page = static_cast<CPropertySheet*>(*sheet)->GetActivePage();
    return page && page->m_hWnd ? page->GetDlgItem(id) : nullptr;
}

TEST_F(ConfigOnX, ProfileChangesCancelledLeaveTheStoreAndOKStoresThemWithoutTheDeletedProfile) {
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        const std::string before = Dump();
        CReportsCfgPropSheet sheet(nullptr, CSettingMgr::Instance());
        CWnd* shown = &sheet;
        CWnd* wizard = nullptr;
        std::string copyRefused, duplicateRefused, deleteAsked, typed;
        const INT_PTR result = Run(
            sheet,
            {[&] { return sheet.GetSafeHwnd() && sheet.IsWindowVisible(); },
             [&] { return sheet.SetActivePage(1) != FALSE; },
             // New: a local wizard named Evening.
             Click([&] { return PageItem(&shown, CReportsCfgPropPageProfiles::kNew); }),
             Await(kLocalWizard, &wizard), TypeName(&wizard, ""), Typed(&wizard, "Evening"), NameShows(&wizard, "Evening"),
             Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
             Click([&] { return Item(&wizard, static_cast<int>(ID_WIZFINISH)); }), Gone(kLocalWizard), Selected(&shown, "Evening"),
             // Copy of Night: its name refused, then "  default " as a duplicate, then 17 characters.
             SelectProfile(&shown, "Night"), Click([&] { return PageItem(&shown, CReportsCfgPropPageProfiles::kCopy); }),
             Await(kLocalWizard, &wizard), Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
             Answer(&copyRefused, IDOK), TypeName(&wizard, ""), Typed(&wizard, "  default "), NameShows(&wizard, "  default "),
             Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }), Answer(&duplicateRefused, IDOK),
             TypeName(&wizard, ""), Typed(&wizard, "ABCDEFGHIJKLMNOPQ"), NameShows(&wizard, "ABCDEFGHIJKLMNOP"),
             [&] {
                 typed = Text(PageItem(&wizard, CReportsCfgPropPageProfileName::kName));
                 return !typed.empty();
             },
             Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
             Click([&] { return Item(&wizard, static_cast<int>(ID_WIZFINISH)); }), Gone(kLocalWizard), Selected(&shown, "ABCDEFGHIJKLMNOP"),
             // Delete Day.
             SelectProfile(&shown, "Day"), [&] {
                 // Pressed as its button tells the page.
                 CWnd* button = PageItem(&shown, CReportsCfgPropPageProfiles::kDelete);
                 if (!button || !button->IsWindowEnabled()) return false;
                 button->GetParent()->PostMessage(WM_COMMAND,
                                                  MAKEWPARAM(CReportsCfgPropPageProfiles::kDelete, BN_CLICKED),
                                                  reinterpret_cast<LPARAM>(button->m_hWnd));
                 return true;
             },
             Answer(&deleteAsked, IDYES),
             [&] {
                 // Closed as its button tells the sheet.
                 sheet.PostMessage(WM_COMMAND, MAKEWPARAM(confirm ? IDOK : IDCANCEL, BN_CLICKED), 0);
                 return true;
             }});
        EXPECT_NE(copyRefused.find("Night"), std::string::npos) << copyRefused;
        EXPECT_NE(duplicateRefused.find("default"), std::string::npos) << duplicateRefused;
        EXPECT_NE(deleteAsked.find("Day"), std::string::npos) << deleteAsked;
        EXPECT_EQ(typed, "ABCDEFGHIJKLMNOP");
        ASSERT_EQ(result, confirm ? IDOK : IDCANCEL);
        if (!confirm) {
            EXPECT_EQ(Dump(), before) << "a cancelled configuration changed the store";
            continue;
        }
        ASSERT_TRUE(sheet.ApplySettings());
        EXPECT_EQ(ProfileKeys(), "ABCDEFGHIJKLMNOP,Default,Evening,Late,Night");
        // NEW was on Day, which went: the default profile, which the mapping does not name.
        RG<CString> mapping;
        ASSERT_TRUE(MachineKey(L"Modules\\Reports").GetTagRGCString(&mapping, L"StatusMapping"));
        std::string joined;
        for (const CString& line : mapping) joined += line.ToUtf8() + "|";
        EXPECT_EQ(joined, "READ Night|FINAL Late|");
    }
}

TEST_F(ConfigOnX, TheStatusPageRenamesExactlyTheRenamedProfilesRowsAndLooksAsItsGrab) {
    CReportsCfgPropSheet sheet(nullptr, CSettingMgr::Instance());
    CWnd* shown = &sheet;
    CWnd* wizard = nullptr;
    std::vector<std::string> rows;
    const std::string grabStatuses = OutDir() + "/config_statuses.png";
    const INT_PTR result = Run(
        sheet, {[&] { return sheet.GetSafeHwnd() && sheet.IsWindowVisible(); },
                [&] { return sheet.SetActivePage(2) != FALSE; },
                Grab(&shown, grabStatuses),
                [&] { return sheet.SetActivePage(1) != FALSE; }, SelectProfile(&shown, "Night"),
                Click([&] { return PageItem(&shown, CReportsCfgPropPageProfiles::kModify); }),
                Await(kLocalWizard, &wizard), TypeName(&wizard, ""), Typed(&wizard, "Evening"), NameShows(&wizard, "Evening"),
                Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
                Click([&] { return Item(&wizard, static_cast<int>(ID_WIZFINISH)); }), Gone(kLocalWizard), Selected(&shown, "Evening"),
                [&] { return sheet.SetActivePage(2) != FALSE; },
                [&] {
                    auto* list = static_cast<CListCtrl*>(PageItem(&shown, CReportsCfgPropPageStatuses::kList));
                    for (int i = 0; i < list->GetItemCount(); ++i)
                        rows.push_back(list->GetItemText(i, 0).ToUtf8() + "=" + list->GetItemText(i, 1).ToUtf8());
                    return true;
                },
                Click([&] { return Item(&shown, IDCANCEL); })});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(rows, (std::vector<std::string>{"=Default", "NEW=Day", "READ=Evening", "FINAL=Late"}));
    EXPECT_TRUE(NTest::ShotWithin(grabStatuses, std::string(LV_REPORTS_SHOTS) + "/config_statuses.png", 40));
}

TEST_F(ConfigOnX, UncheckedLocalStorageMakesNewARemoteWizardWhoseBrowserPageGoesBackToTheRemotePage) {
    CReportsCfgPropSheet sheet(nullptr, CSettingMgr::Instance());
    CWnd* shown = &sheet;
    CWnd* wizard = nullptr;
    std::string backFromBrowser;
    bool nameHadBack = true;
    const std::string grabGeneral = OutDir() + "/config_general.png";
    const std::string grabRemote = OutDir() + "/config_remote.png";
    const INT_PTR result = Run(
        sheet,
        {[&] { return sheet.GetSafeHwnd() && sheet.IsWindowVisible(); },
         Grab(&shown, grabGeneral),
         Click([&] { return PageItem(&shown, CReportsCfgPropPageGeneral::kLocal); }, 6),
         [&] { return !sheet.IsLocalStorage(); }, [&] { return sheet.SetActivePage(1) != FALSE; },
         Click([&] { return PageItem(&shown, CReportsCfgPropPageProfiles::kNew); }), Await(kRemoteWizard, &wizard),
         [&] {
             CWnd* back = Item(&wizard, static_cast<int>(ID_WIZBACK));
             nameHadBack = back && back->IsWindowEnabled();
             return true;
         },
         TypeName(&wizard, ""), Typed(&wizard, "Remote"), NameShows(&wizard, "Remote"), Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
         [&] { return PageItem(&wizard, CReportsCfgPropPageRemote::kType) != nullptr; },
         Grab(&wizard, grabRemote),
         [&] {
             // Browser, as a choice in the list would.
             CWnd* type = PageItem(&wizard, CReportsCfgPropPageRemote::kType);
             static_cast<CComboBox*>(type)->SetCurSel(1);
             return true;
         },
         Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
         [&] { return PageItem(&wizard, 1046) != nullptr; },
         Click([&] { return Item(&wizard, static_cast<int>(ID_WIZBACK)); }),
         [&] {
             if (!PageItem(&wizard, CReportsCfgPropPageRemote::kType)) return false;
             backFromBrowser = Text(static_cast<CPropertySheet*>(wizard)->GetActivePage());
             return true;
         },
         Click([&] { return Item(&wizard, IDCANCEL); }), Gone(kRemoteWizard),
         Click([&] { return Item(&shown, IDCANCEL); })});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(nameHadBack);
    EXPECT_EQ(backFromBrowser, "Reporting Remote Storage Properties");
    EXPECT_TRUE(NTest::ShotWithin(grabGeneral, std::string(LV_REPORTS_SHOTS) + "/config_general.png", 40));
    EXPECT_TRUE(NTest::ShotWithin(grabRemote, std::string(LV_REPORTS_SHOTS) + "/config_remote.png", 40));
}

} // namespace
