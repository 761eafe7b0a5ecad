// Test support for the hanging-protocol editor over Qt's offscreen
// platform: the English texts of TagWidgets and LayoutRules, a module's
// protocol configuration in a private registry, and the editor opened
// modeless on a protocol for one row of two monitors, with clicks into
// the areas of its miniature.
#pragma once

#include "qt_dialog_fixture.h"

#include "../../tagwidgets/tests/langbundles.h"
#include "basecraft/gkey.h"
#include "layoutrules/dicominfo.h"
#include "layoutrules/editor/manager/hpmgrlist.h"
#include "layoutrules/editor/protocol_editor/dlghpeditor.h"
#include "layoutrules/editor/protocol_editor/hpeditorids.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/layout.h"
#include "platform/ui/controls.h"
#include "platform/ui/input.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace NTest {

// One series area with a viewport on each of the two monitors.
inline const wchar_t* const kTwoMonitors =
    L"[L LayoutName(\"Alpha\") SplitNone [S No(0) SplitVer 2 [V No(0) V] [V No(1) V] S] L]";

class CHPEditorTest : public CQtDialogTest {
protected:
    void SetUp() override {
        CQtDialogTest::SetUp();
        NTagWidgetsTest::AddBundles(m_bundles, {"TagWidgets_en-us.lvlang", "LayoutRules_en-us.lvlang"});
        MachineKey(L"Modules\\Viewing\\HangingProtocols");
    }
    void TearDown() override {
        if (m_dialog && m_dialog->m_hWnd) m_dialog->DestroyWindow();
        m_dialog.reset();
        m_list.reset();
        m_info.reset();
        m_dicomInfo.reset();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        CQtDialogTest::TearDown();
    }

    // The module's "HangingProtocols" key, layered over a machine copy.
    static CGKey ConfigKey() {
        CGKey key;
        EXPECT_TRUE(key.OpenUser(L"Modules\\Viewing\\HangingProtocols"));
        return key;
    }
    // A "DICOMTags" value of a modality, read by the next editor.
    static void Tag(const wchar_t* modality, const wchar_t* description, DWORD tag) {
        CGKey key;
        ASSERT_TRUE(key.Open(ConfigKey(), CString(L"DICOMTags\\") + modality, true));
        ASSERT_TRUE(key.SetTagDWORD(description, tag));
    }

    // Opens (and shows) the editor of the protocol at row 0 of a list that
    // also holds the others; options are the manager's option bits.
    CUIDlgHPEditor& Open(const CString& definition = kTwoMonitors, const CString& selection = CString(),
                         const std::vector<CString>& others = {}, unsigned long options = 0, int row = 0) {
        m_group = &CCtlMonitorSystem::Instance()->GetMonitorGroup(0);
        m_info = std::make_unique<CUIHPMgrInfo>(ConfigKey(), CCtlMonitorConfig{1, 2}, m_group, L"Viewing", options);
        m_dicomInfo = std::make_unique<CVHPsDICOMInfo>(ConfigKey());
        m_list = std::make_unique<CUIDlgHPMgrList>(nullptr, nullptr, L"Test", m_info.get(), m_dicomInfo.get());
        m_protocols.clear();
        m_protocols.push_back(std::make_unique<CVHangingProtocol>(definition, selection, m_info->m_config, true, true));
        for (const CString& name : others)
            m_protocols.push_back(std::make_unique<CVHangingProtocol>(
                L"[L LayoutName(\"" + name + L"\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]", CString(),
                m_info->m_config, true, true));
        RGQ<CVHangingProtocol> added, changed;
        RG<CVHangingProtocol*> removed, all;
        for (auto& hp : m_protocols) all.Add(hp.get());
        m_list->ExchangeSet(&added, &changed, &removed, &all, true);
        m_dialog = std::make_unique<CUIDlgHPEditor>(nullptr, L"Test", m_info.get(), m_list.get(), &m_info->m_config,
                                                    m_dicomInfo.get(), true, definition, selection, row);
        EXPECT_TRUE(m_dialog->Create(CUIDlgHPEditor::kTemplate, nullptr));
        m_dialog->ShowWindow(SW_SHOW);
        m_dialog->UpdateWindow();
        return *m_dialog;
    }

    CWnd* Item(int id) const { return m_dialog->GetDlgItem(id); }
    bool Enabled(int id) const { return Item(id)->IsWindowEnabled() != FALSE; }
    std::string Text(int id) const { return WindowTextOf(Item(id)); }
    void SetText(int id, const wchar_t* text) const { Item(id)->SetWindowText(text); }
    void Command(int id, int code = BN_CLICKED) const {
        m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(id)->m_hWnd));
    }
    // A radio or check box clicked by the user.
    void Click(int id) const { Item(id)->SendMessage(BM_CLICK); }
    // Selects the combo box's item of the data, as the user would.
    void Choose(int id, DWORD_PTR data) const {
        auto* combo = static_cast<CComboBox*>(Item(id));
        for (int i = 0; i < combo->GetCount(); ++i)
            if (combo->GetItemData(i) == data) combo->SetCurSel(i);
        Command(id, CBN_SELCHANGE);
    }
    void ChooseText(int id, const wchar_t* text) const {
        auto* combo = static_cast<CComboBox*>(Item(id));
        combo->SetCurSel(combo->FindStringExact(-1, text));
        Command(id, CBN_SELCHANGE);
    }
    void Mode(int button) const { Command(button); }
    void Level(bool viewports) const { Click(viewports ? NHPEditorIds::kLevelViewports : NHPEditorIds::kLevelSeries); }

    // The drawing of the miniature in the dialog's client area, as the dialog scales it.
    CRect Miniature() const {
        CRect frame;
        Item(NHPEditorIds::kMiniatureFrame)->GetWindowRect(&frame);
        m_dialog->ScreenToClient(&frame);
        NLayoutRules::ScaleRect(&frame, *m_group, CCtlMonitorConfig{1, 2});
        return frame;
    }
    // A point at the fractions of the miniature's width and height.
    CPoint At(double x, double y) const {
        const CRect m = Miniature();
        return CPoint(m.left + static_cast<int>(m.Width() * x), m.top + static_cast<int>(m.Height() * y));
    }
    void ClickAt(CPoint point) const {
        m_dialog->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        m_dialog->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    }
    void MoveTo(CPoint point) const { m_dialog->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y)); }
    // The layout text the dialog would hand back.
    std::string Layout() const { return m_dialog->GetLayoutDefinition(CString(), true).ToUtf8(); }

    // Runs the call; a message box it shows is read ("caption: text") and closed.
    std::string BoxOf(const std::function<void()>& call, int answer = IDOK) {
        std::string box;
        m_boxAnswer = answer;
        WhenShown(
            [&box, this](CDialog*) {
                CWnd* shown = VisibleMessageBox();
                box = WindowTextOf(shown) + ": " + WindowTextOf(shown->GetDlgItem(1001));
                shown->PostMessage(WM_COMMAND, MAKEWPARAM(m_boxAnswer, BN_CLICKED), 0);
            },
            [] { return VisibleMessageBox() != nullptr; });
        call();
        m_timer.stop();
        return box;
    }
    static CWnd* VisibleMessageBox() {
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w->IsWindowVisible() && w->GetDlgItem(1001) && w->GetDlgItem(NHPEditorIds::kName) == nullptr) return w;
        return nullptr;
    }
    static std::string WindowTextOf(CWnd* wnd) {
        CString text;
        wnd->GetWindowText(text);
        return text.ToUtf8();
    }

    NTagWidgetsTest::BundleList m_bundles;
    CCtlMonitorGroup* m_group = nullptr;
    std::unique_ptr<CUIHPMgrInfo> m_info;
    std::unique_ptr<CVHPsDICOMInfo> m_dicomInfo;
    std::unique_ptr<CUIDlgHPMgrList> m_list;
    std::vector<std::unique_ptr<CVHangingProtocol>> m_protocols;
    std::unique_ptr<CUIDlgHPEditor> m_dialog;
    int m_boxAnswer = IDOK;
};

} // namespace NTest
