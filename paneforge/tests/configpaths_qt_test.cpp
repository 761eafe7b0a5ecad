// Path items over Qt (offscreen) with a root item holding a temporary
// "data/lumivue" folder: the file dialog opens the expanded "%ROOT%/logs"
// (driven by QTest), picks below the root come back with the placeholder,
// a typed path outside the root is taken only after the question, and the
// placeholder is put back only for the root itself or what lies below it.
#include "config_fixture.h"

#include "paneforge/framework/configpath.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

constexpr UINT kTemplate = 4911;
// Each edit has a browse button, and RunPage hands both ids of a pair to the same item.
constexpr UINT kRootEdit = 201, kRootButton = 202, kFileEdit = 203, kFileButton = 204, kDirEdit = 205,
               kDirButton = 206;

class PathItems : public NTest::CConfigPageTest {
protected:
    void SetUp() override {
        NTest::CConfigPageTest::SetUp();
        CDialogTemplate t;
        t.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
        t.rect = CRect(0, 0, 260, 90);
        t.caption = L"Paths";
        const DWORD edit = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
        const DWORD button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        t.items = {{WC_EDIT, kRootEdit, L"", edit, 0, CRect(7, 7, 200, 21)},
                   {WC_BUTTON, kRootButton, L"...", button, 0, CRect(204, 7, 250, 21)},
                   {WC_EDIT, kFileEdit, L"", edit, 0, CRect(7, 30, 200, 44)},
                   {WC_BUTTON, kFileButton, L"...", button, 0, CRect(204, 30, 250, 44)},
                   {WC_EDIT, kDirEdit, L"", edit, 0, CRect(7, 53, 200, 67)},
                   {WC_BUTTON, kDirButton, L"...", button, 0, CRect(204, 53, 250, 67)}};
        // The template has to be registered before RunPage constructs a page from its id.
        NUi::RegisterDialogTemplate(kTemplate, t);
        m_rootPath = m_dir / "data/lumivue";
        // The folder "logs/archive" and the file "viewer.log" exist on disk so that the dialogs
        // have something real to pick.
        std::filesystem::create_directories(m_rootPath + "/logs/archive");
        std::ofstream(m_rootPath + "/logs/viewer.log") << "log\n";
        m_key = MachineKey(L"Paths");
        // Root holds the plain path, while the other two values start with the placeholder and
        // depend on it.
        m_key.SetTagCString(L"Root", CString::FromUtf8(m_rootPath));
        m_key.SetTagCString(L"LogFile", L"%ROOT%/logs");
        m_key.SetTagCString(L"Archive", L"%ROOT%/old");
    }
    // The page with its root, file and folder items in a sheet: acts when it shows, then OK.
    INT_PTR RunPage(const std::function<void(CPropertyPage*)>& act) {
        CUIPropertyPage page;
        page.Construct(kTemplate, CUIConfigItem::LEVEL_ADMIN);
        CUIPropertySheetWithDefault sheet(L"Paths");
        sheet.AddPage(&page);
        const auto admin = CUIConfigItem::LEVEL_ADMIN;
        // The order of the items matters: the root item gets index 0 and the file item index 1,
        // which the placeholder test fetches with GetAt(1). The page takes ownership of all three.
        page.Add(std::make_unique<CUIConfigROOT>(&page, m_key, L"Root", kRootEdit, 0, admin, CString(), kRootButton));
        page.Add(std::make_unique<CUIConfigFile>(&page, m_key, L"LogFile", kFileEdit, 0, admin, CString(), kFileButton));
        page.Add(std::make_unique<CUIConfigDirectory>(&page, m_key, L"Archive", kDirEdit, 0, admin, CString(), kDirButton));
        // Lets a callback reach the items. The pointer refers to a local page, so it is valid only
        // while DoModal runs and is cleared right after.
        m_items = &page;
        WhenSheetShown([&](CUIPropertySheetWithDefault* shown) {
            act(shown->GetActivePage());
            shown->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        });
        const INT_PTR result = sheet.DoModal();
        m_items = nullptr;
        return result;
    }
    static QFileDialog* ShownFileDialog(const char* name) {
        // Both visibility and object name must match; a widget of that name that is not a
        // QFileDialog gives null, and the wait goes on.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String(name)) return qobject_cast<QFileDialog*>(w);
        return nullptr;
    }
    // Acts on the toolkit's dialog of that name once it shows.
    void WhenFileDialogShown(const char* name, std::function<void(QFileDialog*)> act) {
        // Poll has one timer and one step, so a new wait replaces the previous one. Arming it from
        // inside the sheet's own callback works, as that step returns true afterwards and does not
        // restart the timer.
        Poll([name, act] {
            QFileDialog* dialog = ShownFileDialog(name);
            if (!dialog) return false;
            act(dialog);
            return true;
        });
    }
    static void Click(CPropertyPage* page, UINT button) {
        // SendMessage returns only when the page has handled the click, so the edit can be read
        // straight afterwards.
        page->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), BN_CLICKED),
                          reinterpret_cast<LPARAM>(page->GetDlgItem(static_cast<int>(button))->m_hWnd));
    }
    static CString Text(CPropertyPage* page, UINT id) {
        CString text;
        page->GetDlgItem(static_cast<int>(id))->GetWindowText(text);
        return text;
    }

    std::string m_rootPath;
    CGKey m_key;
    CUIPropertyPage* m_items = nullptr;
};

TEST_F(PathItems, TheFileDialogOpensTheExpandedRootAndPicksBelowItComeBackWithThePlaceholder) {
    QString opened, folderStart;
    CString fileShown, dirShown;
    const INT_PTR result = RunPage([&](CPropertyPage* page) {
        // The wait is armed before the click, because the click does not return until the dialog
        // has been answered.
        WhenFileDialogShown("LumivueFileDialog", [&](QFileDialog* dialog) {
            // The folder is read before anything is typed, so it is the one the item opened the
            // dialog with.
            opened = dialog->directory().absolutePath();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->clear();
            QTest::keyClicks(name, QStringLiteral("viewer.log"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        Click(page, kFileButton);
        fileShown = Text(page, kFileEdit);
        // Armed only after the file dialog is done, since a second wait would have replaced the
        // first.
        WhenFileDialogShown("LumivueFolderBrowser", [&](QFileDialog* dialog) {
            folderStart = dialog->directory().absolutePath();
            // The typed name "archive" is relative, so the dialog is moved to "logs" first and the
            // pick becomes "logs/archive" below the root.
            dialog->setDirectory(QString::fromStdString(m_rootPath + "/logs"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->clear();
            QTest::keyClicks(name, QStringLiteral("archive"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        Click(page, kDirButton);
        dirShown = Text(page, kDirEdit);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(opened.toStdString(), m_rootPath + "/logs") << "the folder of \"%ROOT%/logs\", expanded";
    EXPECT_EQ(fileShown, L"%ROOT%/logs/viewer.log");
    EXPECT_EQ(dirShown, L"%ROOT%/logs/archive");
    // Ordered by name, Archive comes first and Root last. Root itself stays a full path and is not
    // turned into its own placeholder.
    EXPECT_EQ(ValuesOf("Paths"), "Archive=%ROOT%/logs/archive|LogFile=%ROOT%/logs/viewer.log|Root=" + m_rootPath)
        << "the picks are written as shown";
}

TEST_F(PathItems, ATypedPathOutsideTheRootIsTakenOnlyAfterTheQuestion) {
    CString question;
    const std::string upper = [&] {
        std::string s = m_rootPath;
        // Searching from the end changes only the last two folders, even if the temporary path
        // holds the same text earlier. Both spellings have 12 characters.
        const auto at = s.rfind("data/lumivue");
        s.replace(at, 12, "DATA/LUMIVUE");
        return s;
    }();
    INT_PTR result = RunPage([&](CPropertyPage* page) {
        page->GetDlgItem(static_cast<int>(kFileEdit))->SetWindowText(CString::FromUtf8(upper + "/logs/a.log"));
        AnswerBox(IDNO, &question);
    });
    // Answering No rejects the typed path but does not stop the sheet from closing with OK.
    ASSERT_EQ(result, IDOK);
    EXPECT_TRUE(m_acted) << "asked, as another letter case of the root is another folder";
    EXPECT_NE(question.Find(CString::FromUtf8(upper + "/logs/a.log").GetString()), -1) << question.ToUtf8();
    // The question names the typed path and, in quotes, the root it lies outside of.
    EXPECT_NE(question.Find((L"\"" + CString::FromUtf8(m_rootPath) + L"\"").GetString()), -1) << question.ToUtf8();
    EXPECT_EQ(m_key.GetTagCString(L"LogFile", CString()), L"%ROOT%/logs") << "No keeps the value";

    result = RunPage([&](CPropertyPage* page) {
        page->GetDlgItem(static_cast<int>(kFileEdit))->SetWindowText(L"/srv/elsewhere/a.log");
        // This path already starts with the placeholder, so it counts as below the root; the
        // blanks around it are dropped before it is stored.
        page->GetDlgItem(static_cast<int>(kDirEdit))->SetWindowText(L"  %ROOT%/new  ");
        AnswerBox(IDYES, nullptr);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(m_key.GetTagCString(L"LogFile", CString()), L"/srv/elsewhere/a.log");
    EXPECT_EQ(m_key.GetTagCString(L"Archive", CString()), L"%ROOT%/new") << "trimmed, and no question for it";
}

TEST_F(PathItems, ThePlaceholderStandsOnlyForTheRootItselfAndWhatLiesBelowIt) {
    // The checks run while the sheet is up, because the file item belongs to the page that RunPage
    // creates and gets its root from the root item there.
    RunPage([&](CPropertyPage*) {
        ASSERT_NE(m_items, nullptr);
        auto* file = static_cast<CUIConfigItemWithButton*>(m_items->GetAt(1));
        const CString root = CString::FromUtf8(m_rootPath);
        CString upperRoot = root;
        upperRoot.MakeUpper();
        struct Case {
            CString path, collapsed;
        } collapse[] = {
            {root + L"/logs/a.log", L"%ROOT%/logs/a.log"},
            {root, L"%ROOT%"},
            {upperRoot + L"/logs", upperRoot + L"/logs"},
            {root + L"2/logs", root + L"2/logs"},
            {L"/srv/logs", L"/srv/logs"},
        };
        for (const Case& c : collapse) {
            // CollapseRoot changes the string in place, so it works on a copy and the case keeps
            // its path for the failure message.
            CString p = c.path;
            file->CollapseRoot(&p);
            EXPECT_EQ(p, c.collapsed) << c.path.ToUtf8();
        }
        struct Case2 {
            CString path, expanded;
        } expand[] = {
            {L"%ROOT%/logs", root + L"/logs"},
            {L"%root%/logs", L"%root%/logs"},
            {L"/x/%ROOT%", L"/x/%ROOT%"},
        };
        for (const Case2& c : expand) {
            CString p = c.path;
            file->ExpandRoot(&p);
            EXPECT_EQ(p, c.expanded) << c.path.ToUtf8();
        }
    });
}

} // namespace
