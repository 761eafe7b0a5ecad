// The hanging-protocol manager dialog on a real X display (Xvfb), opened by
// the manager's ShowDialog and driven by xdotool: the preview matches its
// reference picture, a move in the default set survives a visit to the
// automated set, Cancel asks after it, and OK saves the set (seen in the
// registry's SQLite file); OK after a change of options alone saves no set.
#include "xvfbdialog.h"

#include "layoutrules/editor/manager/hpmgrids.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/hpsets.h"
#include "platform/ui/commctrl.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using NLayoutRulesTest::ClickOn;
using NLayoutRulesTest::ScreenRect;

namespace {

const char kPreviewReference[] = LV_LAYOUTRULES_DATA "/hpmgr_preview.png";

class HPMgrOnX : public NLayoutRulesTest::CDialogOnX {
protected:
    void SetUp() override {
        CDialogOnX::SetUp();
        Store(L"Buttons",
              {L"[L LayoutName(\"A\") SplitNone [S No(0) SplitVer 2 [V No(0) V] [V No(1) V] S] L]",
               L"[L LayoutName(\"B\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]"},
              true);
        Store(L"Automated", {L"[L LayoutName(\"X\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]"}, false);
    }
    static void Store(const CString& set, const std::vector<CString>& definitions, bool isDefault) {
        CGKeyEnumParent parent;
        ASSERT_TRUE(parent.SetKey(ConfigKey(), set + NHPSets::ConfigText(CCtlMonitorConfig{1, 2})));
        RGQ<CVHangingProtocol> added, changed, stored;
        RG<CVHangingProtocol*> removed;
        for (const CString& definition : definitions) {
            auto hp = std::make_unique<CVHangingProtocol>(definition, isDefault ? CString() : L"\tx = 1\r\n",
                                                          CCtlMonitorConfig{1, 2}, isDefault, true);
            hp->SetPriority(added.GetSize());
            added.Add(std::move(hp));
        }
        ASSERT_TRUE(NHPSets::SaveHPChanges(added, changed, removed, parent, stored));
    }
    CUIHPMgrInfo Info() const {
        return CUIHPMgrInfo(ConfigKey(), CCtlMonitorConfig{1, 2}, &CCtlMonitorSystem::Instance()->GetMonitorGroup(0),
                            L"Viewing", 0);
    }
    // The user's store as sqlite3 reads it: the protocol keys of both sets and the options.
    std::string Stored() const {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + UserFile() +
                                 "' \"SELECT p.name || '/' || k.name FROM keys k JOIN keys p ON k.parent = p.id "
                                 "WHERE p.folded IN ('buttons 1x2', 'automated 1x2') ORDER BY p.name, k.name; "
                                 "SELECT name || '=' || data FROM vals WHERE name = 'StartWithAutomatedSet'\" 2>&1",
                             &out),
                  0)
            << out;
        return out;
    }
    static std::string Names(const CUIHPMgrInfo& info) {
        CUIHPMgr manager(info);
        RG<CString> names;
        manager.GetDefaultHPNames(&names);
        std::string text;
        for (const CString& name : names) text += (text.empty() ? "" : ",") + name.ToUtf8();
        return text;
    }
    static CWnd* Dialog() {
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w->IsWindowVisible() && w->GetProp(L"ID") == reinterpret_cast<void*>(std::uintptr_t{19472})) return w;
        return nullptr;
    }
    static CWnd* Item(int id) { return Dialog()->GetDlgItem(id); }
    static std::string Rows() {
        auto* list = static_cast<CListCtrl*>(Item(NHPMgrIds::kList));
        std::string rows;
        for (int i = 0; i < list->GetItemCount(); ++i) rows += (i ? "," : "") + list->GetItemText(i, 0).ToUtf8();
        return rows;
    }
    // Buttons at their centre; radio buttons on their mark, which alone (with the text) takes a click.
    static void Click(int id) {
        const CRect r = ScreenRect(Item(id));
        const bool radio = id == NHPMgrIds::kDefaultSet || id == NHPMgrIds::kAutomatedSet;
        ClickOn(radio ? CPoint(r.left + 6, r.CenterPoint().y) : r.CenterPoint());
    }
    // The dialog shows its first set and has been on the screen for half a
    // second: a click into a window the X server has only just mapped can be lost.
    static bool Settled() {
        static int shown = 0;
        if (!Dialog() || Rows() != "A,B") {
            shown = 0;
            return false;
        }
        return ++shown >= 5;
    }
};

TEST_F(HPMgrOnX, AMoveSurvivesSwitchingSetsCancelAsksAndOKSavesTheSet) {
    const CUIHPMgrInfo info = Info();
    const std::string before = Stored();
    std::string question;
    bool saved = false;
    RunModal(
        [&] {
            CUIHPMgr manager(info);
            saved = manager.ShowDialog(nullptr, L"Viewing");
            return INT_PTR{IDOK};
        },
        {
            {Settled,
             [&] {
                 const NLayoutRulesTest::SGrab shot =
                     NLayoutRulesTest::Grab(ScreenRect(Item(NHPMgrIds::kPreview)), "preview");
                 if (std::getenv("LV_UPDATE_REFERENCE")) {
                     NTest::Run("cp '" + shot.png + "' '" + kPreviewReference + "'");
                 } else {
                     EXPECT_TRUE(NTest::ShotWithin(shot.png, kPreviewReference, 99));
                 }
                 Click(NHPMgrIds::kDown);
             }},
            {[] { return Rows() == "B,A"; }, [] { Click(NHPMgrIds::kAutomatedSet); }},
            {[] { return Rows() == "X"; }, [] { Click(NHPMgrIds::kDefaultSet); }},
            {[] { return Rows() == "B,A"; }, [] { Click(IDCANCEL); }},
            {[] { return MessageBox() != nullptr; },
             [&] {
                 CString text;
                 MessageBox()->GetDlgItem(1001)->GetWindowText(text);
                 question = text.ToUtf8();
                 ClickOn(ScreenRect(MessageBox()->GetDlgItem(IDNO)).CenterPoint());
             }},
            {[] { return MessageBox() == nullptr && Dialog(); }, [] { Click(IDOK); }},
        });
    EXPECT_TRUE(saved);
    EXPECT_EQ(question, CUIMsgStr(19702, 0).ToString().ToUtf8());
    EXPECT_NE(Stored(), before) << "the set's keys were written again";
    EXPECT_EQ(Names(info), "B,A");
}

TEST_F(HPMgrOnX, OptionsAloneSaveNoSet) {
    const CUIHPMgrInfo info = Info();
    const std::string before = Stored();
    RunModal(
        [&] {
            CUIHPMgr manager(info);
            EXPECT_TRUE(manager.ShowDialog(nullptr, L"Viewing"));
            return INT_PTR{IDOK};
        },
        {
            {Settled, [] { Click(NHPMgrIds::kAutomatedSet); }},
            {[] { return Rows() == "X"; }, [] { Click(IDOK); }},
        });
    const std::string after = Stored();
    EXPECT_EQ(after.substr(0, after.find("StartWithAutomatedSet")),
              before.substr(0, before.find("StartWithAutomatedSet")));
    EXPECT_NE(after.find("StartWithAutomatedSet=1"), std::string::npos) << after;
    EXPECT_EQ(Names(info), "A,B");
}

} // namespace
