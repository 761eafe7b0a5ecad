// Test support of the reporting configuration on a real X display (Xvfb):
// a private registry with three states and three profiles mapped to them
// (one status twice, one unknown status), the sheet run modally while
// steps run on a timer and drive it with xdotool, and the steps that wait
// for windows, click, type, answer message boxes and grab.
#pragma once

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

namespace NConfigOnX {

inline std::string OutDir() {
    const char* out = std::getenv("LV_XVFB_OUT");
    return out ? out : ".";
}

inline std::string Text(CWnd* wnd) {
    CString text;
    if (wnd) wnd->GetWindowText(text);
    return text.ToUtf8();
}

// A click in the window's middle, or dx from its left edge (a check box
// takes clicks on its box and label only). Without --sync: the server takes
// the move before the click anyway, and xdotool's --sync waits (for half a
// minute and more) on a move to where the pointer already is, as it is for
// the wizard's Finish, which takes the place of the Next just clicked.
inline void ClickOn(CWnd* wnd, int dx = -1) {
    CRect r;
    wnd->GetWindowRect(&r);
    CPoint c = r.CenterPoint();
    if (dx >= 0) c.x = r.left + dx;
    NTest::Run("xdotool mousemove " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
}

// The visible top-level window of that caption.
inline CWnd* TopWindow(const std::string& caption) {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && Text(w) == caption) return w;
    return nullptr;
}

inline constexpr UINT kMessageBox = 19001;
inline constexpr int kMessageBoxText = 1001;
inline constexpr const char* kLocalWizard = "Reporting Local Storage Profile";
inline constexpr const char* kRemoteWizard = "Reporting HIS/RIS Interface Profile";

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

inline CWnd* Item(CWnd* const* wnd, int id) { return *wnd ? (*wnd)->GetDlgItem(id) : nullptr; }
inline CWnd* PageItem(CWnd* const* sheet, int id) {
    if (!*sheet) return nullptr;
    CPropertyPage* page = static_cast<CPropertySheet*>(*sheet)->GetActivePage();
    return page && page->m_hWnd ? page->GetDlgItem(id) : nullptr;
}

} // namespace NConfigOnX
