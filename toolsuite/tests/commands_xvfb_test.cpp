// The common commands over a viewer desktop on a real X display: the
// palette command choosing no palette, and the customise command, whose
// sheet ends with the shortcut page and refuses a second run while open.
#include "viewerdesk.h"

#include "toolsuite/commands/commoncommandhandler.h"
#include "toolsuite/dialogs/dlgselectpalettecolorlut.h"
#include "toolsuite/prefs/shortcutpropertypage.h"

#include "modelcore/windowlevel.h"
#include "platform/ui/toolbarsheet.h"

#include <QTimer>

namespace {

class CommandsOnX : public NTest::CToolSuiteDeskTest {
protected:
    static void Run(UINT id) { CCommonCommandHandler::Instance()->OnCmdMsg(id, 0, nullptr, nullptr); }
    template <class T>
    static T* Shown() {
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (auto* t = dynamic_cast<T*>(w); t && t->IsWindowVisible()) return t;
        return nullptr;
    }
    // Runs the action at a tick of the timer until it returns true, while the caller's modal loop runs.
    void WhileModal(std::function<bool()> action) {
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
            if (action()) m_timer.stop();
        });
        m_timer.start(20);
    }
    QTimer m_timer;
};

TEST_F(CommandsOnX, ChoosingNoPaletteGivesAnAdjustedWindowOfTheSameRange) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    ASSERT_NE(viewport, nullptr);
    // The automatic window as the viewport shows it.
    const CDWindowLevel before = viewport->GetImageContext()->GetWindowLevel(true);
    ASSERT_NE(before.GetType(), WT_DERIVED);
    ASSERT_LT(before.GetMin(), before.GetMaxPrime());
    bool chosen = false;
    WhileModal([&] {
        auto* dialog = Shown<CDlgSelectPaletteColorLUT>();
        auto* list = dialog ? dynamic_cast<CListBox*>(dialog->GetDlgItem(636)) : nullptr;
        if (!list || list->GetCount() == 0) return false;
        list->SetCurSel(0); // "no palette"
        dialog->PostMessage(WM_COMMAND, IDOK);
        chosen = true;
        return true;
    });
    Run(10116);
    m_timer.stop();
    ASSERT_TRUE(chosen);
    const CDWindowLevel after = Window(viewport);
    EXPECT_EQ(after.GetType(), WT_DERIVED);
    EXPECT_EQ(after.GetPaletteColorLUT(), nullptr);
    EXPECT_DOUBLE_EQ(after.GetMin(), before.GetMin());
    EXPECT_DOUBLE_EQ(after.GetMaxPrime(), before.GetMaxPrime());
}

TEST_F(CommandsOnX, CustomiseIsIgnoredWhileItsSheetIsOpen) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    int sheets = 0;
    bool lastIsShortcuts = false;
    bool customizing = false;
    WhileModal([&] {
        auto* sheet = Shown<SECToolBarSheet>();
        if (!sheet) return false;
        customizing = m_desk->IsToolsCustomizing() != 0;
        lastIsShortcuts =
            dynamic_cast<CShortcutPropertyPage*>(sheet->GetPage(sheet->GetPageCount() - 1)) != nullptr;
        // A second customise while the sheet runs opens nothing and returns at once.
        Run(30121);
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (dynamic_cast<SECToolBarSheet*>(w)) ++sheets;
        sheet->PostMessage(WM_COMMAND, IDCANCEL);
        return true;
    });
    Run(30121);
    m_timer.stop();
    EXPECT_EQ(sheets, 1);
    EXPECT_TRUE(customizing) << "the desktop is marked while the sheet runs";
    EXPECT_TRUE(lastIsShortcuts);
    EXPECT_EQ(m_desk->IsToolsCustomizing(), 0);
    EXPECT_FALSE(CCommonCommandHandler::IsCustomizing());
}

} // namespace
