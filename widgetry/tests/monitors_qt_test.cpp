// The monitor system and font descriptions over Qt (offscreen): two
// screens side by side found through the window layer, the store read back
// with sqlite3, and faces resolved as fontconfig resolves them with the
// program's own file.
#include "monitor_fixture.h"
#include "qt_offscreen.h"

#include "basecraft/guserinfo.h"
#include "platform/folders.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "widgetry/fontinfo.h"
#include "widgetry/wndmove.h"
#include "widgetry/wndutils.h"

#include <QApplication>
#include <QByteArray>
#include <QFontDialog>
#include <QFontInfo>
#include <QPushButton>
#include <QTimer>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

class MonitorsOnQt : public NTest::CMonitorTest {
protected:
    void SetUp() override {
        NTest::CMonitorTest::SetUp();
        CCtlMonitorSystem::SetMonitorProvider(nullptr); // the window layer's screens
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
    }
    void TearDown() override {
        Reset();
        NUi::RemoveQtBackend();
        CGUserInfo::Instance()->SetLanguage(m_language);
        NTest::CMonitorTest::TearDown();
    }
    std::string Sql(const std::string& query) {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' \"" + query + "\"", &out), 0) << out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    static std::string FcMatch(const std::string& face) {
        std::string out;
        EXPECT_EQ(NTest::Run("FONTCONFIG_FILE='" + NUi::FontConfigFile().ToUtf8() + "' fc-match -f '%{family[0]}' '" +
                                 face + "'",
                             &out),
                  0);
        return out;
    }

    CWinApp m_app{L"Lumivue monitors"};
    CString m_language = CGUserInfo::Instance()->GetLanguage();
};

TEST_F(MonitorsOnQt, TwoScreensSideBySideMakeOneGroupOfTwo) {
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    ASSERT_EQ(system->GetMonitorCount(), 2);
    EXPECT_EQ(system->GetMonitor(0).GetRect(), CRect(0, 0, 1920, 1200)) << "the left one first";
    EXPECT_EQ(system->GetMonitor(1).GetRect(), CRect(1920, 0, 3840, 1200));
    ASSERT_EQ(system->GetMonitorGroupCount(), 1);
    EXPECT_EQ(system->GetMonitorGroup(0).GetColCount(), 2);
    EXPECT_TRUE(system->IsMultiMonitor());
    EXPECT_FALSE(system->IsForcedToSingleMonitor());
    EXPECT_EQ(Sql("SELECT v.data FROM vals v JOIN keys k ON v.key = k.id JOIN keys p ON k.parent = p.id"
                  " WHERE p.name = 'Monitors' AND k.name = 'Group 0' AND v.name = 'MonitorLayout';"),
              "1 2");

    // A frame belongs to the screen under its centre.
    auto* frame = new CFrameWnd; // deletes itself when its window goes
    ASSERT_TRUE(frame->Create(nullptr, L"Right", WS_OVERLAPPEDWINDOW, CRect(2000, 100, 2600, 500)));
    EXPECT_EQ(&system->GetMonitorForWindow(frame), &system->GetMonitor(1));
    frame->DestroyWindow();

    // A calibration is kept under the screen's mode.
    ASSERT_TRUE(system->GetMonitor(1).SetPixelSpacing(0.25, 0.25));
    const NUi::CScreenMode& mode = system->GetAdapterMode(1);
    EXPECT_EQ(Sql("SELECT k.name FROM keys k JOIN keys p ON k.parent = p.id WHERE p.name = 'Adapter 1';"),
              "1920x1200; " + std::to_string(mode.bitsPerPixel) + " bpp; " + std::to_string(mode.refreshHz) + " Hz");
}

TEST_F(MonitorsOnQt, FacesResolveAsFontconfigResolvesThemWithOurFile) {
    struct Case {
        const wchar_t* face;
        const char* family;
    } cases[] = {{L"Arial", "Liberation Sans"},     {L"MS Sans Serif", "DejaVu Sans"},
                 {L"Courier", "Liberation Mono"},   {L"MS Mincho", "Noto Serif CJK JP"},
                 {L"Gulim", "Noto Sans CJK KR"},    {L"Simsun", "Noto Serif CJK SC"},
                 {L"MingLiU", "Noto Serif CJK TC"}, {L"Helvetica Cyrillic", "Liberation Sans"}};
    for (const Case& c : cases) {
        const std::string face = CString(c.face).ToUtf8();
        CCtlFontInfo info(c.face, 80);
        LOGFONTW lf;
        ASSERT_TRUE(info.GetLogFont(&lf));
        EXPECT_EQ(NUi::ResolvedFontFamily(lf).ToUtf8(), FcMatch(face)) << face;
        EXPECT_EQ(FcMatch(face), c.family) << face;
    }
    // A default description under Japanese draws in the family of "MS Mincho".
    CGUserInfo::Instance()->SetLanguage(L"ja-jp");
    CCtlFontInfo japanese(CString(), 100);
    LOGFONTW lf;
    ASSERT_TRUE(japanese.GetLogFont(&lf));
    EXPECT_EQ(NUi::ResolvedFontFamily(lf).ToUtf8(), FcMatch("MS Mincho"));
}

// Answers the font dialog once it shows: with a font, or with Cancel.
void AnswerFontDialog(QTimer* timer, const QFont* font) {
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    QObject::connect(timer, &QTimer::timeout, [timer, font] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        if (font) {
            dialog->setCurrentFont(*font);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    timer->start(10);
}

TEST_F(MonitorsOnQt, TheFontDialogEditsADescription) {
    CCtlFontInfo info(L"Arial", 80, 0x0000ff, false);
    QTimer timer;
    AnswerFontDialog(&timer, nullptr);
    EXPECT_FALSE(CCtlFontInfo::DoModalDialog(&info, nullptr, 0));
    EXPECT_EQ(info.GetFaceName(), CString(L"Arial")) << "a cancel changes nothing";
    EXPECT_EQ(info.GetSize(), 80u);

    const QFont mono(QStringLiteral("Liberation Mono"), 12);
    AnswerFontDialog(&timer, &mono);
    ASSERT_TRUE(CCtlFontInfo::DoModalDialog(&info, nullptr, 0));
    EXPECT_EQ(info.GetFaceName(), CString(L"Liberation Mono"));
    EXPECT_EQ(info.GetSize(), 120u);
    EXPECT_EQ(info.GetColor(), 0x0000ffu) << "the colour stays";
    EXPECT_FALSE(info.GetAllowAntiAliasing()) << "the dialog does not choose anti-aliasing";
    LOGFONTW lf;
    ASSERT_TRUE(info.GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, -16) << "12 points at 96 pixels per inch";
}

TEST_F(MonitorsOnQt, ADialogOnAGroupOfOneHundredFiftyPercentIsShownLargerInTheGroupsFont) {
    CGKey group = MonitorsKey(L"Group 0");
    group.SetTagCString(L"MonitorLayout", L"1 2");
    group.SetTagInt(L"RescaleFactor", 150);
    group.SetTagCString(L"Font", CCtlFontInfo(L"Courier", 100).ToString());
    Reset();

    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION;
    t.rect = CRect(20, 20, 120, 70);
    t.caption = L"Scaled";
    t.fontFace = L"DejaVu Sans";
    t.items = {{WC_BUTTON, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(10, 10, 60, 24)}};
    CUIControl<CDialog> dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t));
    CRect before, buttonBefore;
    dialog.GetWindowRect(&before);
    buttonBefore = NUIWndUtils::GetCoords(dialog.GetDlgItem(IDOK));
    NUIWndUtils::InitScaleAndFont(&dialog, true);
    CRect after;
    dialog.GetWindowRect(&after);
    auto scaled = [](LONG v) { return static_cast<LONG>(std::floor(v * 1.5 + 0.5)); };
    // A top-level window keeps its corner on the screen; its size grows.
    EXPECT_EQ(after, CRect(before.left, before.top, before.left + scaled(before.Width()),
                           before.top + scaled(before.Height())));
    EXPECT_EQ(NUIWndUtils::GetCoords(dialog.GetDlgItem(IDOK)),
              CRect(scaled(buttonBefore.left), scaled(buttonBefore.top), scaled(buttonBefore.right),
                    scaled(buttonBefore.bottom)));
    // The button shows in the group's font: Courier at 10 points, drawn in its mapped family.
    QPushButton* button = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == QStringLiteral("OK")) button = b;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(QFontInfo(button->font()).family().toStdString(), FcMatch("Courier"));
    EXPECT_EQ(button->font().pixelSize(), 13);
    dialog.DestroyWindow();
}

} // namespace
