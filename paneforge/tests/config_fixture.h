// Test support for preference pages over Qt's offscreen platform: the
// dialog fixture of the controls library with PaneForge's English texts and
// templates in front, the sheet that shows, a box answered by its button,
// and the values below a key as sqlite3 reads them from the registry file.
#pragma once

#include "qt_dialog_fixture.h"

#include "paneforge/framework/uipropertypage.h"
#include "paneforge/framework/uipropertysheet.h"
#include "platform/module.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

namespace NTest {

constexpr UINT kMessageBoxTemplate = 19001;

class CConfigPageTest : public CQtDialogTest {
protected:
    void SetUp() override {
        CQtDialogTest::SetUp();
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIPropertyPage::MakePageFont)).ToUtf8();
        CString error;
        m_paneForge = NUi::CResourceBundle::Load(
            CString::FromUtf8((lib.parent_path() / "PaneForge_en-us.lvlang").string()), &error);
        ASSERT_TRUE(m_paneForge) << error.ToUtf8();
        NUi::AddResourceBundle(m_paneForge);
    }
    void TearDown() override {
        m_qtTimer.stop();
        if (m_paneForge) NUi::RemoveResourceBundle(m_paneForge.get());
        CQtDialogTest::TearDown();
    }

    static CUIPropertySheetWithDefault* ShownSheet() {
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (auto* sheet = dynamic_cast<CUIPropertySheetWithDefault*>(w); sheet && sheet->IsWindowVisible())
                return sheet;
        return nullptr;
    }
    // Runs the action once on the sheet when it shows.
    void WhenSheetShown(std::function<void(CUIPropertySheetWithDefault*)> action) {
        Poll([action] {
            CUIPropertySheetWithDefault* sheet = ShownSheet();
            if (!sheet) return false;
            action(sheet);
            return true;
        });
    }
    // Runs the step on each tick of a 10 ms timer until it says it is done.
    void Poll(std::function<bool()> step) {
        QObject::disconnect(&m_qtTimer, nullptr, nullptr, nullptr);
        QObject::connect(&m_qtTimer, &QTimer::timeout, [this, step] {
            m_qtTimer.stop();
            if (!step()) m_qtTimer.start(10);
        });
        m_qtTimer.start(10);
    }
    // Answers the next message box with the button; its texts land in text.
    void AnswerBox(int button, CString* text) {
        WhenShown(
            [button, text](CDialog* box) {
                for (CWnd* w = box->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
                    CString part;
                    w->GetWindowText(part);
                    if (text) *text += part + L"\n";
                }
                CWnd* pressed = box->GetDlgItem(button);
                box->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(pressed ? pressed->m_hWnd : nullptr));
            },
            nullptr, kMessageBoxTemplate);
    }
    // "name=data" of every value of the key of that name, ordered by name, one a line.
    std::string ValuesOf(const std::string& keyName) {
        return Sql("SELECT group_concat(v.name || '=' || v.data, '|') FROM (SELECT v.name, v.data FROM vals v JOIN keys k"
                   " ON v.key = k.id WHERE k.name = '" + keyName + "' ORDER BY v.name) v");
    }

    std::shared_ptr<const NUi::CResourceBundle> m_paneForge;
    QTimer m_qtTimer;
};

} // namespace NTest
