// The on-screen directions and the folder browser over Qt (offscreen).
#include "qt_dialog_fixture.h"

#include "widgetry/dirpicker.h"
#include "widgetry/onscreendirections.h"
#include "widgetry/wndutils.h"

#include "testsupport/tempdir.h"

#include <QApplication>
#include <QFileDialog>

#include <filesystem>

namespace {

class DirectionsOnQt : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        ASSERT_TRUE(m_owner.CreateEx(0, WC_WND, L"Owner", WS_POPUP | WS_VISIBLE, CRect(200, 200, 1200, 900), nullptr, 0));
    }
    void TearDown() override {
        m_owner.DestroyWindow();
        NTest::CQtDialogTest::TearDown();
    }
    static QFileDialog* Browser() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
    CWnd m_owner;
};

const wchar_t* const kLong =
    L"Click the first point of the distance on the image, then the second one. Press Escape to stop measuring "
    L"without keeping the line; the measurement stays on the image until you delete it.";

TEST_F(DirectionsOnQt, WindowWrapsItsTextAtTheChosenWidth) {
    auto directions = CDlgOnscreenDirections::CreateInstance(&m_owner, true);
    ASSERT_TRUE(directions);
    EXPECT_FALSE(directions->IsWindowVisible()) << "made hidden";
    CRect before;
    directions->GetWindowRect(&before);
    directions->ShowDirections(CString(L"Distance"), CString(kLong));
    EXPECT_TRUE(directions->IsWindowVisible());
    CString title;
    directions->GetWindowText(title);
    EXPECT_EQ(title.ToUtf8(), "Distance");
    CWnd* text = directions->GetDlgItem(IDC_UI_DIRECTIONS_TEXT);
    const CRect wide = NUIWndUtils::GetCoords(text);
    CRect window, client;
    directions->GetWindowRect(&window);
    directions->GetClientRect(&client);
    EXPECT_EQ(wide.TopLeft(), CPoint(10, 10));
    EXPECT_LE(wide.Width(), 400);
    EXPECT_GT(wide.Width(), 300) << "the text fills the width it wraps at";
    EXPECT_EQ(client.Width(), wide.Width() + 20);
    EXPECT_EQ(client.Height(), wide.Height() + 20);
    EXPECT_EQ(window.TopLeft(), before.TopLeft()) << "the window keeps its place";

    directions->SetTextWidth(200);
    directions->ShowDirections(CString(L"Distance"), CString(kLong));
    const CRect narrow = NUIWndUtils::GetCoords(text);
    EXPECT_LE(narrow.Width(), 200);
    EXPECT_GT(narrow.Height(), wide.Height()) << "wrapped at 200 the text takes more lines";

    // Ids that no bundle holds give empty texts.
    directions->ShowDirections(0xFFFFFF01u, 0xFFFFFF02u);
    directions->GetWindowText(title);
    EXPECT_TRUE(title.IsEmpty());
    directions->HideDirections();
    EXPECT_FALSE(directions->IsWindowVisible());

    // Made with shown false: nothing shows, not even the texts.
    auto silent = CDlgOnscreenDirections::CreateInstance(&m_owner, false);
    ASSERT_TRUE(silent);
    silent->ShowDirections(CString(L"Distance"), CString(kLong));
    EXPECT_FALSE(silent->IsWindowVisible());
    CString silentText;
    silent->GetDlgItem(IDC_UI_DIRECTIONS_TEXT)->GetWindowText(silentText);
    EXPECT_TRUE(silentText.IsEmpty());
}

TEST_F(DirectionsOnQt, FolderBrowserStartsAtThePathAndKeepsItOnCancel) {
    NTest::CTempDir dir;
    const std::string studies = dir.Path() + "/studies";
    std::filesystem::create_directories(studies + "/CT");
    const CString start = CString::FromUtf8(studies);

    // Cancelled: 2, the path unchanged; the browser opened at the path, centred over its owner.
    QString opened;
    QPoint centre;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QFileDialog* browser = Browser()) {
            opened = browser->directory().absolutePath();
            centre = browser->frameGeometry().center();
            browser->reject();
        }
    });
    poll.start(10);
    CUIDirPickerDlg picker(L"Export to", 0, &m_owner, start, CString());
    EXPECT_EQ(picker.DoModal(), IDCANCEL);
    EXPECT_EQ(picker.GetPathName(), start);
    EXPECT_EQ(opened.toStdString(), studies);
    EXPECT_NEAR(centre.x(), 700, 2);
    EXPECT_NEAR(centre.y(), 550, 2);

    // Chosen: 1 and the folder, inside the root when one is given.
    QObject::disconnect(&poll, nullptr, nullptr, nullptr);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QFileDialog* browser = Browser()) {
            browser->selectFile(QString::fromStdString(studies + "/CT"));
            QMetaObject::invokeMethod(browser, "accept");
        }
    });
    CUIDirPickerDlg rooted(L"Export to", 0, &m_owner, start, CString(L"x"));
    CUIDirPickerDlg copy = rooted;
    EXPECT_EQ(copy.DoModal(), IDOK);
    EXPECT_EQ(copy.GetPathName().ToUtf8(), studies + "/CT");
    EXPECT_EQ(rooted.GetPathName(), start) << "copies are values";
    poll.stop();
}

} // namespace
