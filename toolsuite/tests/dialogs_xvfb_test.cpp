// The dialogs of the common commands on a real X display (Xvfb), driven by
// xdotool while they run modally: the palette dialog over pydicom's
// palettes (which entry is selected, what OK and a double click give, an
// entry's strip against pydicom's colours, a selected entry against its
// committed grab); the presentation label dialog (the skip box of Add,
// Shift, Modify that always asks, OK only with a label, the stored values
// read with sqlite3); the users dialog against the database service double
// in a second process and client processes of two users.
#include "toolsuite/dialogs/dlgmodifypresentationlabel.h"
#include "toolsuite/dialogs/dlgselectpalettecolorlut.h"
#include "toolsuite/dialogs/dlgusers.h"

#include "hostdouble.h"
#include "qt_dialog_driver.h"

#include "basecraft/gkey.h"
#include "basecraft/guid.h"
#include "basecraft/guserinfo.h"
#include "basecraft/userinfo.h"
#include "common/imagesettings/palettecolorlutrepository.h"
#include "common/services/commonmoduleinfo.h"
#include "pixelvane/psgroup.h"
#include "platform/localpipe.h"
#include "platform/ui/dc.h"
#include "svcbridge/database/qrclient.h"
#include "svcbridge/tests/childprocess.h"
#include "tagstream/tag.h"
#include "tagwidgets/tests/langbundles.h"
#include "tagwidgets/translator.h"
#include "testsupport/logcapture.h"
#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Msg(UINT id) { return CUIMsgStr(id, 0).ToString().ToUtf8(); }

bool Xdo(const std::string& args) { return NTest::Run("xdotool " + args + " 2>&1") == 0; }

void ClickAt(int x, int y, int repeat = 1) {
    Xdo("mousemove --sync " + std::to_string(x + 40) + " " + std::to_string(y) + " mousemove --sync " +
        std::to_string(x) + " " + std::to_string(y) + " click --repeat " + std::to_string(repeat) +
        " --delay 80 1");
}

// Check boxes take a click on their box or text only: they are clicked near their left edge.
void ClickOn(CWnd* wnd, bool checkBox = false) {
    CRect r;
    wnd->GetWindowRect(&r);
    CPoint c = r.CenterPoint();
    if (checkBox) c.x = r.left + std::min(8, r.Width() / 2);
    ClickAt(c.x, c.y);
}

// The palette files of the suite: pydicom's palettes written as colour tables, with the colours pydicom applies.
struct SPalette {
    std::string file;
    std::string label;
    std::vector<std::uint32_t> colours; // 0xRRGGBB
};

class DialogsOnX : public NTest::CQtDialogDriveTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool sqlite3 import compare >/dev/null"), 0)
            << "xdotool, sqlite3 and ImageMagick are needed: scripts/deps.sh installs them";
        s_tables = std::make_unique<NTest::CTempDir>();
        const std::string expected = *s_tables / "expected.tsv";
        ASSERT_EQ(NTest::Run("/usr/bin/python3 '" LV_PALETTE_FIXTURE "' '" + (*s_tables / "tables") + "' '" +
                             expected + "'"),
                  0);
        s_palettes.clear();
        for (const std::string& line : NTest::ReadLines(expected)) {
            std::istringstream in(line);
            SPalette p;
            std::string colours;
            std::getline(in, p.file, '\t');
            std::getline(in, p.label, '\t');
            std::getline(in, colours);
            std::istringstream list(colours);
            for (std::string c; std::getline(list, c, ';');) {
                unsigned r = 0, g = 0, b = 0;
                std::sscanf(c.c_str(), "%u,%u,%u", &r, &g, &b);
                p.colours.push_back(r << 16 | g << 8 | b);
            }
            s_palettes.push_back(p);
        }
        // The palettes read from text files get new UIDs.
        ASSERT_TRUE(CGUID::InitGenerator(L"100", L"31337"));
        // The repository's order: file names compared case by case.
        std::sort(s_palettes.begin(), s_palettes.end(),
                  [](const SPalette& a, const SPalette& b) { return a.file < b.file; });
    }
    static void TearDownTestSuite() { s_tables.reset(); }

    void SetUp() override {
        NTest::CQtDialogDriveTest::SetUp();
        if (HasFatalFailure()) return;
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang", "ToolSuite_en-us.lvlang"});
        // The repository reads its directory on its first use in the process.
        CGKey app;
        ASSERT_TRUE(app.OpenApp(CString(), true));
        ASSERT_TRUE(app.SetTagCString(L"ColorTableDirectory", CString::FromUtf8(*s_tables / "tables")));
        ASSERT_NE(CCommonModuleInfo::Instance()->Init(0, m_host.Host()), 0);
    }
    void TearDown() override {
        Xdo("keyup shift");
        StopDriving();
        CCommonModuleInfo::Instance()->Init(0, nullptr);
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CQtDialogDriveTest::TearDown();
    }

    static void ExpectLikeCommitted(const std::string& file, const std::string& name) {
        const std::string committed = std::string(LV_TOOLSUITE_SHOTS) + "/" + name;
        if (NToolSuiteUpdating()) NTest::Run("cp '" + file + "' '" + committed + "'");
        EXPECT_TRUE(NTest::ShotWithin(file, committed, 40));
    }
    static bool NToolSuiteUpdating() {
        const char* update = std::getenv("LV_UPDATE_REFERENCE");
        return update && std::string(update) == "1";
    }

    static const CDPaletteColorLUT* RepositoryLUT(const std::string& file) {
        return CPaletteColorLUTRepository::Instance()->FromString(CString::FromUtf8(file)).get();
    }

    NTest::CHostDouble m_host{{L"Common", L"ToolSuite"}};
    NTagWidgetsTest::BundleList m_bundles;

    static std::unique_ptr<NTest::CTempDir> s_tables;
    static std::vector<SPalette> s_palettes;
};

std::unique_ptr<NTest::CTempDir> DialogsOnX::s_tables;
std::vector<SPalette> DialogsOnX::s_palettes;

// ---- the palette dialog ---------------------------------------------------------------

class PaletteDialogOnX : public DialogsOnX {
protected:
    static CListBox* List(CWnd* dialog) {
        return static_cast<CListBox*>(dialog->GetDlgItem(CDlgSelectPaletteColorLUT::kLUTList));
    }
    static std::vector<std::string> Entries(CListBox* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetText(i, text);
            out.push_back(text.ToUtf8());
        }
        return out;
    }
    // The screen point in the middle of the entry's text (the left half).
    static CPoint EntryPoint(CListBox* list, int index) {
        CRect r;
        list->GetWindowRect(&r);
        return CPoint(r.left + r.Width() / 4, r.top + 3 + 16 * index + 8);
    }
};

// The passed LUT's own entry is selected, the no-palette entry without one,
// none for a LUT read from the image; OK gives the selection or none.
TEST_F(PaletteDialogOnX, TheEntryOfThePassedLUTIsSelected) {
    ASSERT_EQ(s_palettes.size(), 3u);
    std::vector<std::string> names{Msg(CDlgSelectPaletteColorLUT::kNoPaletteName)};
    for (const SPalette& p : s_palettes) names.push_back(p.label);
    // A palette of the same colours that the image brought along is not the repository's.
    ref_ptr<CDPaletteColorLUT> fromImage(new CDPaletteColorLUT());

    struct SCase {
        const char* name;
        const CDPaletteColorLUT* passed;
        int selected;
        const CDPaletteColorLUT* result;
    } const cases[] = {
        {"the repository's second palette", RepositoryLUT(s_palettes[1].file), 2, RepositoryLUT(s_palettes[1].file)},
        {"none", nullptr, 0, nullptr},
        {"read from the image", fromImage.get(), -1, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> shown;
        int selected = -2;
        Drive({[&] {
            CDialog* dialog = NTest::ShownDialog(CDlgSelectPaletteColorLUT::kTemplate);
            if (!dialog) return false;
            shown = Entries(List(dialog));
            selected = List(dialog)->GetCurSel();
            ClickOn(dialog->GetDlgItem(IDOK));
            return true;
        }});
        CDlgSelectPaletteColorLUT dialog(nullptr, c.passed);
        const INT_PTR result = dialog.DoModal();
        StopDriving();
        EXPECT_TRUE(AllStepsDone());
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(shown, names);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(dialog.GetSelectedColorLUT(), c.result);
    }
}

// A double click takes its entry and closes as OK does.
TEST_F(PaletteDialogOnX, ADoubleClickTakesTheEntry) {
    CListBox* list = nullptr;
    Drive({[&] {
               CDialog* dialog = NTest::ShownDialog(CDlgSelectPaletteColorLUT::kTemplate);
               if (!dialog || !dialog->IsWindowVisible()) return false;
               list = List(dialog);
               return true;
           },
           [&] {
               const CPoint at = EntryPoint(list, 3);
               ClickAt(at.x, at.y, 2);
               return true;
           }});
    CDlgSelectPaletteColorLUT dialog(nullptr, nullptr);
    const INT_PTR result = dialog.DoModal();
    StopDriving();
    EXPECT_TRUE(AllStepsDone());
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetSelectedColorLUT(), RepositoryLUT(s_palettes[2].file));
}

// An entry drawn as the list asks: highlight colours when selected, the strip
// in the right half one pixel inside, stripe by stripe as pydicom maps the
// palette; the no-palette entry has no strip. The selected entry on the
// screen looks as committed.
TEST_F(PaletteDialogOnX, ASelectedEntryShowsItsPaletteInTheRightHalf) {
    constexpr int kWidth = 201, kHeight = 16;
    const SPalette& palette = s_palettes[0];
    const CDPaletteColorLUT* lut = RepositoryLUT(palette.file);
    ASSERT_NE(lut, nullptr);
    std::map<bool, std::unique_ptr<CBitmap>> drawn; // by "with a LUT"
    const std::string grab = NTest::XvfbOutDir() + "/palette_selected.png";
    CDialog* shown = nullptr;
    auto draw = [&](const CDPaletteColorLUT* entry) {
        auto bitmap = std::make_unique<CBitmap>();
        EXPECT_TRUE(bitmap->CreateBitmap(kWidth, kHeight));
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(bitmap.get());
        DRAWITEMSTRUCT d;
        d.CtlType = ODT_LISTBOX;
        d.CtlID = CDlgSelectPaletteColorLUT::kLUTList;
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = ODS_SELECTED;
        d.hwndItem = List(shown)->m_hWnd;
        d.hDC = &dc;
        d.rcItem = CRect(0, 0, kWidth, kHeight);
        d.itemData = reinterpret_cast<UINT_PTR>(entry);
        shown->SendMessage(WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
        drawn[entry != nullptr] = std::move(bitmap);
    };
    Drive({[&] {
               shown = NTest::ShownDialog(CDlgSelectPaletteColorLUT::kTemplate);
               return shown && shown->IsWindowVisible();
           },
           [&] {
               draw(lut);
               draw(nullptr);
               return true;
           },
           [&] { return GrabSettled(shown, grab); },
           [&] {
               ClickOn(shown->GetDlgItem(IDCANCEL));
               return true;
           }});
    CDlgSelectPaletteColorLUT dialog(nullptr, lut);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    StopDriving();
    ASSERT_TRUE(AllStepsDone());
    ExpectLikeCommitted(grab, "palette_selected.png");

    const std::uint32_t highlight = static_cast<std::uint32_t>(NUIWndUtils::GetSkinSysColor(COLOR_HIGHLIGHT));
    const std::uint32_t highlightRgb = (highlight & 0xFF) << 16 | (highlight & 0xFF00) | (highlight >> 16 & 0xFF);
    const NUi::CPixels* withLut = drawn.at(true)->GetPixels();
    const NUi::CPixels* withoutLut = drawn.at(false)->GetPixels();
    ASSERT_TRUE(withLut && withoutLut);
    const auto with = [&](int x, int y) { return withLut->GetRgb(x, y) & 0xFFFFFFu; };
    const auto without = [&](int x, int y) { return withoutLut->GetRgb(x, y) & 0xFFFFFFu; };
    const int left = kWidth / 2, right = kWidth - 1, stripes = right - left;
    // The frame of one pixel around the strip, and the left half, keep the background.
    for (const auto& [x, y] : {std::pair{left - 1, kHeight / 2}, std::pair{left + 5, 0}, std::pair{right, kHeight / 2},
                               std::pair{left + 5, kHeight - 1}, std::pair{left + stripes / 2, 0}})
        EXPECT_EQ(with(x, y), highlightRgb) << x << "," << y;
    // Stripe i shows the palette at i / n: between the two entries pydicom gives around that place.
    const int size = static_cast<int>(palette.colours.size());
    for (int i : {0, stripes / 4, stripes / 2, 3 * stripes / 4}) {
        const int at = size * i / stripes;
        const std::uint32_t a = palette.colours[static_cast<std::size_t>(at)];
        const std::uint32_t b = palette.colours[static_cast<std::size_t>(std::min(at + 1, size - 1))];
        const std::uint32_t got = with(left + i, kHeight / 2);
        for (int shift : {16, 8, 0}) {
            const int ca = static_cast<int>(a >> shift & 0xFF), cb = static_cast<int>(b >> shift & 0xFF);
            const int cg = static_cast<int>(got >> shift & 0xFF);
            EXPECT_TRUE(cg >= std::min(ca, cb) - 1 && cg <= std::max(ca, cb) + 1)
                << "stripe " << i << " channel " << shift << ": " << cg << " not between " << ca << " and " << cb;
        }
        EXPECT_EQ(with(left + i, 1), with(left + i, kHeight - 2)) << "stripe " << i;
    }
    for (int x : {left, left + stripes / 2, right - 1})
        EXPECT_EQ(without(x, kHeight / 2), highlightRgb) << "no strip at " << x;
}

// ---- the presentation label dialog ----------------------------------------------------

class LabelDialogOnX : public DialogsOnX {
protected:
    void SetUp() override {
        DialogsOnX::SetUp();
        NVevavAzo::AddTranslation(NDcm::CTag(0x0070, 0x0080), L"KEY_IMAGES", L"Key images");
    }
    // The values of PresentationLabel\<mode> as "name=data ..." in name order.
    std::string Stored(const std::string& mode) {
        const std::string query =
            "SELECT group_concat(name || '=' || data, ' ') FROM (SELECT v.name, v.data FROM vals v JOIN keys k ON"
            " v.key = k.id JOIN keys p ON k.parent = p.id WHERE k.name = '" +
            mode + "' AND p.name = 'PresentationLabel' ORDER BY v.name);";
        std::string all;
        for (const std::string& file : {UserFile(), MachineFile()}) {
            if (!NTest::Exists(file)) continue;
            std::string out;
            EXPECT_EQ(NTest::Run("sqlite3 '" + file + "' \"" + query + "\"", &out), 0) << out;
            while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
            all += out;
        }
        return all;
    }
    static CWnd* LabelEdit(CWnd* dialog) {
        for (CWnd* c = dialog->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
            if (CWnd* combo = c->GetDlgItem(1060)) return combo->GetDlgItem(1001);
        return nullptr;
    }
};

// Add: the skip box counts only with OK; then the next Add ends at once with
// the automatic label, and Shift shows the dialog again.
TEST_F(LabelDialogOnX, SkippedAddTakesTheAutomaticLabelUntilShift) {
    const std::regex autoLabel("[0-9]{8} [0-9]{2}H[0-9]{2}M", std::regex::icase);
    struct SCase {
        const char* name;
        bool tick;       // the skip box is ticked
        UINT button;     // then pressed; 0: the dialog is never seen
        bool shift;      // Shift held while it opens
        INT_PTR result;
        const char* stored;
    } const cases[] = {
        {"ticked, then cancelled", true, IDCANCEL, false, IDCANCEL, "DefaultButton=1 ShowDialog=1"},
        {"ticked, then OK", true, IDOK, false, IDOK, "DefaultButton=1 ShowDialog=0"},
        {"skipped", false, 0, false, IDOK, "DefaultButton=1 ShowDialog=0"},
        {"shown with Shift", false, IDCANCEL, true, IDCANCEL, "DefaultButton=1 ShowDialog=0"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDialog* shown = nullptr;
        std::vector<std::function<bool()>> steps;
        if (c.button) {
            steps.push_back([&] {
                shown = NTest::ShownDialog(CLVDlgModifyPresentationLabel::kTemplate);
                return shown && shown->IsWindowVisible() && shown->GetDlgItem(IDOK)->IsWindowEnabled();
            });
            if (c.shift) steps.push_back([] { return Xdo("keyup shift"); });
            if (c.tick) {
                steps.push_back([&] {
                    ClickOn(shown->GetDlgItem(static_cast<int>(IDC_UI_SKIP_DIALOG)), true);
                    return true;
                });
                steps.push_back([&] {
                    return static_cast<CButton*>(shown->GetDlgItem(static_cast<int>(IDC_UI_SKIP_DIALOG)))
                               ->GetCheck() == BST_CHECKED;
                });
            }
            steps.push_back([&] {
                ClickOn(shown->GetDlgItem(static_cast<int>(c.button)));
                return true;
            });
        }
        Drive(std::move(steps));
        if (c.shift) Xdo("keydown shift");
        CLVDlgModifyPresentationLabel dialog(nullptr, nullptr, CLVDlgModifyPresentationLabel::MODE_ADD);
        const INT_PTR result = dialog.DoModal();
        const bool done = AllStepsDone();
        StopDriving();
        Xdo("keyup shift");
        EXPECT_TRUE(done);
        EXPECT_EQ(result, c.result);
        if (result == IDOK) {
            EXPECT_TRUE(std::regex_match(dialog.GetLabel().ToUtf8(), autoLabel)) << dialog.GetLabel().ToUtf8();
        }
        EXPECT_EQ(Stored("Add"), c.stored);
    }
}

// Modify asks even when told not to, shows the label in the caption as the
// user reads it, refuses an empty label, and stores only ShowDialog, true.
TEST_F(LabelDialogOnX, ModifyAlwaysAsksAndNeedsALabel) {
    {
        CGKey key;
        ASSERT_TRUE(key.Open(CCommonModuleInfo::Instance()->GetKeyUser(), L"PresentationLabel\\Modify", true));
        ASSERT_TRUE(key.SetTagBool(L"ShowDialog", false));
    }
    ref_ptr<CVPresentationStateGroup> group(new CVPresentationStateGroup(CGUID(), L"KEY_IMAGES", L"Lung nodules", L""));
    CDialog* shown = nullptr;
    CWnd* edit = nullptr;
    std::string caption;
    bool skipVisible = true;
    std::vector<bool> okEnabled;
    const std::string grab = NTest::XvfbOutDir() + "/label_modify.png";
    Drive({[&] {
               shown = NTest::ShownDialog(CLVDlgModifyPresentationLabel::kTemplate);
               if (!shown || !shown->IsWindowVisible() || !(edit = LabelEdit(shown))) return false;
               caption = NTest::WindowText(shown);
               skipVisible = shown->GetDlgItem(static_cast<int>(IDC_UI_SKIP_DIALOG))->IsWindowVisible() != FALSE;
               okEnabled.push_back(shown->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE);
               return true;
           },
           [&] { return GrabSettled(shown, grab); },
           [&] {
               // (A combo box's rectangle reaches down over its list: the click goes near its top.)
               CRect r;
               edit->GetParent()->GetWindowRect(&r);
               ClickAt(r.left + 8, r.top + 8);
               return true;
           },
           [&] { return CWnd::GetFocus() == edit; },
           [&] { return Xdo("key ctrl+a BackSpace"); },
           [&] {
               if (NTest::WindowText(edit) != "") return false;
               okEnabled.push_back(shown->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE);
               return Xdo("type --delay 40 'x'");
           },
           [&] {
               if (NTest::WindowText(edit) != "X") return false;
               okEnabled.push_back(shown->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE);
               ClickOn(shown->GetDlgItem(IDOK));
               return true;
           }});
    CLVDlgModifyPresentationLabel dialog(nullptr, group.get(), CLVDlgModifyPresentationLabel::MODE_MODIFY);
    const INT_PTR result = dialog.DoModal();
    StopDriving();
    EXPECT_TRUE(AllStepsDone());
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(caption, (CUIMsgStr(CLVDlgModifyPresentationLabel::kModifyCaption, 1) << L"Key images")
                           .ToString()
                           .ToUtf8());
    EXPECT_FALSE(skipVisible);
    EXPECT_EQ(okEnabled, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(dialog.GetLabel().ToUtf8(), "X");
    EXPECT_EQ(dialog.GetDescription().ToUtf8(), "Lung nodules");
    EXPECT_EQ(Stored("Modify"), "ShowDialog=1");
    ExpectLikeCommitted(grab, "label_modify.png");
}

// ---- the users dialog -----------------------------------------------------------------

class UsersDialogOnX : public DialogsOnX {
protected:
    void SetUp() override {
        DialogsOnX::SetUp();
        if (HasFatalFailure()) return;
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "users.log");
    }
    void TearDown() override {
        for (pid_t pid : m_pids) NSessionTest::Stop(pid);
        m_log.reset();
        DialogsOnX::TearDown();
    }
    void SetPipe(const CString& pipe) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagCString(L"DatabaseClientInterface", pipe));
    }
    pid_t Start(std::vector<std::string> args) {
        const pid_t pid = NSessionTest::Spawn(args);
        if (pid > 0) m_pids.push_back(pid);
        return pid;
    }
    void Stop(pid_t pid) {
        NSessionTest::Stop(pid);
        m_pids.erase(std::remove(m_pids.begin(), m_pids.end(), pid), m_pids.end());
    }
    // The users the service names, asked through a session of the test's own (which it does not list twice).
    static std::vector<std::string> ServiceUsers(const CString& pipe) {
        ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client());
        if (client->Open(CSProtocol::typeNamedPipe, pipe.GetString(), 2000) != 1) return {"(no service)"};
        RG<CString> users, computers;
        client->GetClientsOfServer(&users, &computers);
        client->Close();
        std::vector<std::string> out;
        for (int i = 0; i < users.GetSize(); ++i) out.push_back(users[i].ToUtf8());
        std::sort(out.begin(), out.end());
        return out;
    }
    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static std::vector<std::string> Rows(CListCtrl* list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list->GetItemCount(); ++i)
            rows.push_back(list->GetItemText(i, 0).ToUtf8() + " " + list->GetItemText(i, 1).ToUtf8());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The shown message box's text that holds the no-service message, and OK; false while none shows.
    static bool AnswerMessage(std::string* message) {
        CDialog* box = NTest::ShownDialog(kMessageBox);
        if (!box) return false;
        for (CWnd* c = box->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
            if (NTest::WindowText(c).find(Msg(CDlgUsers::kNoServiceText)) != std::string::npos) *message = NTest::WindowText(c);
        box->PostMessage(WM_COMMAND, IDOK);
        return true;
    }
    static CListCtrl* List(CWnd* dialog) { return static_cast<CListCtrl*>(dialog->GetDlgItem(CDlgUsers::kClientList)); }

    std::unique_ptr<NTest::CLogCapture> m_log;
    std::vector<pid_t> m_pids;
};

// Two client processes of two users appear with their computer; Refresh after
// one left drops it; with the service gone the message comes and the rows stay.
TEST_F(UsersDialogOnX, TheServicesClientsAppearAndLeave) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv";
    const group* usersGroup = ::getgrnam("users");
    if (!usersGroup) GTEST_SKIP() << "needs the group users";
    const CString pipe = L"\\\\.\\pipe\\LvToolSuiteUsers\\ClientInterface";
    SetPipe(pipe);
    {
        // The service program names no product: it reads the library key of no version.
        CGKey key;
        ASSERT_TRUE(key.OpenRemote(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ostrel\\Vestral\\Services", true));
        ASSERT_TRUE(key.SetTagCString(L"ServiceGroup", L"users"));
    }
    const pid_t service = Start({LV_SERVICE_PEER, "server", pipe.ToUtf8()});
    ASSERT_GT(service, 0);
    ASSERT_TRUE(WaitFor([&] { return ServiceUsers(pipe) == std::vector<std::string>{"root"}; }));
    std::string socket;
    ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(pipe, &socket));
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
    std::string stop;
    ASSERT_TRUE(NSessionTest::LetOthersPass(socket, m_dir.Path(), &stop));
    if (!stop.empty()) GTEST_SKIP() << stop << " does not let other users pass";
    ASSERT_TRUE(NSessionTest::LetOthersPass(socket, "/tmp", &stop));

    Start({LV_DBCLIENT_PEER, pipe.ToUtf8()});
    const pid_t other = Start({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                               "--groups=" + std::to_string(usersGroup->gr_gid), LV_DBCLIENT_PEER, pipe.ToUtf8()});
    const std::string nobody = std::string(::getpwuid(65534) ? ::getpwuid(65534)->pw_name : "nobody");
    ASSERT_TRUE(WaitFor([&] { return ServiceUsers(pipe) == std::vector<std::string>{nobody, "root"}; }))
        << "the client of the other user never came";

    const std::string computer = NGUserInfo::GetComputerNameW().ToUtf8();
    CDialog* shown = nullptr;
    std::vector<std::string> first, second, third;
    std::vector<int> widths;
    std::string message;
    Drive({[&] {
               shown = NTest::ShownDialog(CDlgUsers::kTemplate);
               if (!shown || !shown->IsWindowVisible()) return false;
               first = Rows(List(shown));
               widths = {List(shown)->GetColumnWidth(0), List(shown)->GetColumnWidth(1)};
               Stop(other);
               return WaitFor([&] { return ServiceUsers(pipe) == std::vector<std::string>{"root"}; });
           },
           [&] {
               ClickOn(shown->GetDlgItem(CDlgUsers::kRefresh));
               return true;
           },
           [&] {
               if (List(shown)->GetItemCount() != 1) return false;
               second = Rows(List(shown));
               Stop(service);
               ClickOn(shown->GetDlgItem(CDlgUsers::kRefresh));
               return true;
           },
           [&] {
               return AnswerMessage(&message);
           },
           [&] {
               if (NTest::ShownDialog(kMessageBox)) return false;
               third = Rows(List(shown));
               ClickOn(shown->GetDlgItem(IDOK));
               return true;
           }});
    CDlgUsers dialog(nullptr);
    dialog.DoModal();
    StopDriving();
    EXPECT_TRUE(AllStepsDone());
    EXPECT_EQ(first, (std::vector<std::string>{computer + " " + nobody, computer + " root"}));
    EXPECT_EQ(second, (std::vector<std::string>{computer + " root"}));
    EXPECT_EQ(third, second) << "a failed refresh keeps the rows";
    EXPECT_EQ(message, Msg(CDlgUsers::kNoServiceText));
    // Short names keep the least width and the margin.
    EXPECT_EQ(widths, (std::vector<int>{CDlgUsers::kMinColumnWidth + CDlgUsers::kColumnMargin,
                                        CDlgUsers::kMinColumnWidth + CDlgUsers::kColumnMargin}));
    EXPECT_EQ(m_log->Logged(31335).size(), 1u);
}

// A service on another computer that cannot be reached: its name in capitals,
// the message at once, an empty list; as committed.
TEST_F(UsersDialogOnX, AnUnreachableServerIsNamedAndReported) {
    SetPipe(L"\\\\archive7\\pipe\\Ostrel2\\Database\\ClientInterface");
    CDialog* shown = nullptr;
    std::string message, server;
    int rows = -1;
    const std::string grab = NTest::XvfbOutDir() + "/users_unreachable.png";
    Drive({[&] {
               return AnswerMessage(&message);
           },
           [&] {
               shown = NTest::ShownDialog(CDlgUsers::kTemplate);
               if (!shown || !shown->IsWindowVisible() || NTest::ShownDialog(kMessageBox)) return false;
               server = NTest::WindowText(shown->GetDlgItem(CDlgUsers::kServerName));
               rows = List(shown)->GetItemCount();
               return true;
           },
           [&] { return GrabSettled(shown, grab); },
           [&] {
               ClickOn(shown->GetDlgItem(IDOK));
               return true;
           }});
    CDlgUsers dialog(nullptr);
    dialog.DoModal();
    StopDriving();
    EXPECT_TRUE(AllStepsDone());
    EXPECT_EQ(message, Msg(CDlgUsers::kNoServiceText));
    EXPECT_EQ(server, "ARCHIVE7");
    EXPECT_EQ(rows, 0);
    ExpectLikeCommitted(grab, "users_unreachable.png");
}

} // namespace
