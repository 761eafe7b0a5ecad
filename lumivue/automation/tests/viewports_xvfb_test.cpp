// The Viewing object's viewports and the Viewport objects on a real X
// display, over images that pydicom writes (common/tests/lvviewport_fixture.py)
// shown in four viewports of a viewer desktop, two by two: the viewport
// states, the DICOM values of a viewport against dcmdump's, bitmaps saved in
// the export folder at the viewport's size (ImageMagick's identify) and
// refused anywhere else (even while the folder is swapped for a link), a
// running cine, a viewport that is gone, and the
// viewer's desktop as the Application's current module.
#include "comdoubles.h"
#include "hostdouble.h"
#include "lvviewport_desk.h"

#include "lumivue/automation/comapplication.h"
#include "lumivue/automation/comviewing.h"

#include "basecraft/guserinfo.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/systeminfo.h"
#include "modelcore/study.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "pixelvane/cinecontext.h"
#include "platform/ui/qtbackend.h"
#include "tagwidgets/tests/langbundles.h"
#include "tagwidgets/username.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using NTest::CTestLVViewport;
using NTest::CViewportDesk;

// Packs tag numbers into the form GetInfo is given here: a one-dimensional array with lower bound
// 0 whose elements are VARIANTs of type VT_I4. {0x00100010, 0x00080016} becomes elements 0 and 1
// in that order.
CComVariant Tags(std::initializer_list<LONG> tags) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(tags.size()));
    LONG i = 0;
    for (const LONG tag : tags) {
        CComVariant v;
        v.vt = VT_I4;
        v.lVal = tag;
        // SafeArrayPutElement stores a copy of the variant, so v may be destroyed at the end of
        // the round.
        SafeArrayPutElement(array, &i, &v);
        ++i;
    }
    // From here the variant owns the array and frees it when cleared, so there is no
    // SafeArrayDestroy in this function.
    CComVariant value;
    value.vt = VT_ARRAY | VT_VARIANT;
    value.parray = array;
    return value;
}

// The Viewport objects of a Viewports answer, in order.
std::vector<CComPtr<IViewport>> Viewports(const CComVariant& value) {
    // An answer that is not an array of VARIANTs, such as VT_EMPTY, gives an empty vector, so
    // callers can read its size without looking at the type first.
    std::vector<CComPtr<IViewport>> out;
    if (value.vt != (VT_ARRAY | VT_VARIANT)) return out;
    // These start values describe an empty range: unless the bounds calls fill them in, the loop
    // runs zero times.
    LONG low = 0, high = -1;
    SafeArrayGetLBound(value.parray, 1, &low);
    SafeArrayGetUBound(value.parray, 1, &high);
    EXPECT_EQ(low, 0);
    for (LONG i = low; i <= high; ++i) {
        CComVariant element;
        SafeArrayGetElement(value.parray, &i, &element);
        CComPtr<IViewport> viewport;
        EXPECT_EQ(element.vt, VT_DISPATCH);
        if (element.vt == VT_DISPATCH && element.pdispVal)
            element.pdispVal->QueryInterface(IID_IViewport, reinterpret_cast<void**>(&viewport));
        // A null pointer is pushed for an element without the interface, so positions in the
        // vector stay those of the answer.
        out.push_back(viewport);
    }
    return out;
}

// Owns one BSTR received through an out parameter. The operator& hands out the raw pointer's
// address without freeing what it holds, so use a fresh object for each call. A null string reads
// as an empty one.
struct CText {
    ~CText() { SysFreeString(text); }
    BSTR* operator&() { return &text; }
    std::string Utf8() const { return text ? CString(text).ToUtf8() : std::string(); }
    BSTR text = nullptr;
};

std::string LastError(IViewport* viewport) {
    CText text;
    viewport->get_LastError(&text);
    return text.Utf8();
}

// The value in brackets of dcmdump's line for the tag (UIDs as numbers).
std::string DcmdumpValue(const std::string& file, const char* tag) {
    // Error output is folded into the same text, so a failing dcmdump explains itself in the
    // test's message.
    std::string out;
    EXPECT_EQ(NTest::Run(std::string("dcmdump -Un +P ") + tag + " '" + file + "' 2>&1", &out), 0) << out;
    // With "(0010,0010) PN [A^B]" the brackets are at 15 and 19, so substr(16, 3) gives "A^B".
    // Output without brackets is returned whole, which makes the caller's comparison show it.
    const auto open = out.find('['), close = out.find(']');
    return open == std::string::npos || close == std::string::npos ? out : out.substr(open + 1, close - open - 1);
}

// SetUp prepares the process-wide services and the image files but no desktop; each test calls
// NewDesk itself. The desktop, the viewports in m_shown and the studies are tied by raw pointers,
// so the order in TearDown matters.
class ViewportsOnX : public NTest::CDeskTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v dcmdump >/dev/null && command -v identify >/dev/null"), 0)
            << "dcmdump and identify are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"110"));
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 2");
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        NTagWidgetsTest::AddBundles(m_bundles, {"Widgetry_en-us.lvlang", "Common_en-us.lvlang"});
        m_host.RegisterInterface(QI_COM_VIEW_COMMAND_HANDLER, &m_viewer);
        m_host.RegisterInterface(QI_COM_VIEW_COMMAND_HANDLER_2, &m_viewer);
        CSystemInfo::Init(m_host.Host());
        g_pEventDispatcher = &m_host.dispatcher;
        NVevavAzo::SetUserName(L"Reader^Test");
        NVevavAzo::SetUserOrganization(L"Lumivue");
        std::string out;
        ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_VIEWPORT_FIXTURE + " " + m_dir.Path() + " 2>&1",
                             &out),
                  0)
            << out;
        // The export folder lies inside the temporary directory, so a name that climbs out of it
        // with ".." still lands where a test can look and where the clean-up reaches.
        std::filesystem::create_directories(m_dir / "export");
        CGKey app;
        ASSERT_TRUE(app.OpenApp(CString(), true));
        ASSERT_TRUE(app.SetTagCString(L"AutomationExportFolder", CString::FromUtf8(m_dir / "export")));
    }
    void TearDown() override {
        // The automation object goes first, then the desktop, and the studies after that, because
        // the desktop's list holds raw pointers to them.
        m_viewing.Release();
        // Null when the test made no desktop or has closed it already.
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        // The condition is never true, so this pumps for the full 0.2 seconds and lets events
        // queued by the closing run before the studies are deleted.
        NTest::PumpUntil(m_app, [] { return false; }, 0.2);
        m_studies.clear();
        // This global and the one in CSystemInfo refer to m_host, a member of the fixture, so both
        // are cleared before it is destroyed.
        g_pEventDispatcher = nullptr;
        m_host.SetActiveDeskTop(nullptr);
        CSystemInfo::Init(nullptr);
        NTagWidgetsTest::RemoveBundles(m_bundles);
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }

    // A viewer desktop with the four images in four viewports, two by two;
    // the CT's is a paused cine.
    void NewDesk() {
        m_desk = new CViewportDesk;
        ASSERT_TRUE(m_desk->CreatePopup(DeskKey(L"1"), L"Lumivue", nullptr));
        ASSERT_NE(m_desk->area, nullptr);
        m_host.SetActiveDeskTop(m_desk);
        // The exit question is set not to be shown, so that closing the desktop in a test does not
        // wait for a user's answer.
        CGKey exitQuestion;
        ASSERT_TRUE(exitQuestion.Open(m_desk->GetKeyUser(), L"MSGBOX_CM_EXIT", true));
        exitQuestion.SetTagBool(L"ShowDialog", false);
        exitQuestion.SetTagDWORD(L"IndexDefaultButton", 0);
        RG<CDStudy*> list;
        const char* names[] = {"xa.dcm", "xa_sub.dcm", "xa_two.dcm", "ct.dcm"};
        for (const char* name : names) {
            auto study = std::make_unique<CDStudy>();
            EXPECT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(m_dir / name))));
            list.Add(study.get());
            // Moving the unique_ptr leaves the study at the same address, so the pointer already
            // in the list stays valid while the map owns it.
            m_studies[name] = std::move(study);
        }
        ASSERT_TRUE(m_desk->area->SetStudyList(list));
        ASSERT_TRUE(NTest::PumpUntil(m_app, [&] { return m_desk->GetWindow() && m_desk->GetWindow()->IsWindowVisible(); }, 10));
        for (int i = 0; i < 4; ++i) {
            auto* series = new CUISeriesArea;
            m_desk->area->GetViewingSubArea(0)->AddSeriesArea(series);
            // i % 2 is the column and i / 2 the row. For i = 3 the rectangle is (320, 260) to
            // (560, 440); cells are 240 by 180 with 20 between them both ways.
            const int left = 60 + 260 * (i % 2), top = 60 + 200 * (i / 2);
            ASSERT_TRUE(series->Create(CRect(), {CRect(left, top, left + 240, top + 180)}));
            RGR<CUIContextStack> stacks;
            m_desk->area->GetViewingMgr()->GetStudyInfo(*m_studies.at(names[i])).GetStacks(&stacks);
            ASSERT_EQ(stacks.GetSize(), 1);
            series->DisplayStack(ref_ptr<CUIContextStack>(stacks[0]), 0);
            auto* viewport = static_cast<CTestLVViewport*>(series->GetViewportAt(0));
            // Index 3 is ct.dcm; the tests rely on this when they use m_shown[3] as the cine.
            if (i == 3) {
                EXPECT_TRUE(series->StartCine(viewport));
            }
            m_shown.push_back(viewport);
        }
        ASSERT_TRUE(NTest::PumpUntil(m_app, [&] { return m_shown.back()->IsWindowVisible() != FALSE; }, 10));
        // Attach takes the pointer without counting it, so the AddRef that follows supplies the
        // reference that Release gives back in TearDown.
        m_viewing.Attach(new CComViewing);
        m_viewing->AddRef();
    }
    CComVariant Get(EViewportState state, HRESULT expected = S_OK) {
        CComVariant value;
        // EXPECT rather than ASSERT, because Google Test's fatal assertions can be used only in
        // functions that return void.
        EXPECT_EQ(m_viewing->get_Viewports(state, &value), expected);
        return value;
    }

    NTest::CTempDir m_dir;
    NTest::CHostDouble m_host;
    NTest::CViewHandlerDouble m_viewer;
    NTagWidgetsTest::BundleList m_bundles;
    std::map<std::string, std::unique_ptr<CDStudy>> m_studies;
    // Not owned through this pointer. A test that closes the desktop itself must set it to null,
    // or TearDown would close it again.
    CViewportDesk* m_desk = nullptr;
    // In the order of the names in NewDesk, which the tests also take as the order of the
    // VIEWPORTSTATE_ALL answer. The pointers dangle once the desktop is closed.
    std::vector<CTestLVViewport*> m_shown;
    CComPtr<IViewing2> m_viewing;
};

TEST_F(ViewportsOnX, TheStatesGiveTheViewportsOfTheActiveViewingArea) {
    NewDesk();
    m_shown[2]->Activate(true);
    // Kept until the end of the test: while these objects live, a later call cannot get the same
    // address by reuse, which the comparison of pointers below depends on.
    const std::vector<CComPtr<IViewport>> all = Viewports(Get(VIEWPORTSTATE_ALL));
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(Viewports(Get(VIEWPORTSTATE_ACTIVE)).size(), 1u);
    for (CTestLVViewport* v : m_shown) v->Select(false);
    // With nothing selected the answer is an empty VARIANT and not an array of length zero.
    EXPECT_EQ(Get(VIEWPORTSTATE_SELECTED).vt, VT_EMPTY);
    m_shown[1]->Select(true);
    EXPECT_EQ(Viewports(Get(VIEWPORTSTATE_SELECTED)).size(), 1u);
    // An unknown state leaves the output as it was.
    CComVariant untouched(L"as it was");
    EXPECT_EQ(m_viewing->get_Viewports(static_cast<EViewportState>(7), &untouched), S_OK);
    EXPECT_EQ(std::wstring(untouched.bstrVal), L"as it was");
    // Each call makes new objects.
    EXPECT_NE(Viewports(Get(VIEWPORTSTATE_ALL))[0].get(), all[0].get());
    // The viewer's desktop is the current module.
    const CComPtr<IApplication> app(new CComApplication);
    CText current;
    EXPECT_EQ(app->get_CurrentModule(&current), S_OK);
    EXPECT_EQ(current.Utf8(), "Viewing");
}

TEST_F(ViewportsOnX, GetInfoGivesTheValuesDcmdumpReads) {
    NewDesk();
    const std::vector<CComPtr<IViewport>> all = Viewports(Get(VIEWPORTSTATE_ALL));
    ASSERT_EQ(all.size(), 4u);
    CComVariant info;
    // The values come back in the order of the tags asked for, and the expected text is built as
    // "[name,class]" from two dcmdump runs on the file shown in the first viewport.
    ASSERT_EQ(all[0]->GetInfo(Tags({0x00100010, 0x00080016}), &info), S_OK);
    const std::string file = (m_dir / "xa.dcm");
    EXPECT_EQ(CString(NTest::Describe(info).c_str()).ToUtf8(),
              "[" + DcmdumpValue(file, "0010,0010") + "," + DcmdumpValue(file, "0008,0016") + "]");
    // An empty VARIANT holds no array, so the call fails and leaves its reason in LastError.
    EXPECT_EQ(all[0]->GetInfo(CComVariant(), &info), E_FAIL);
    EXPECT_EQ(LastError(all[0].get()), "GetInfo: Array with DICOM tags could not be read");
}

TEST_F(ViewportsOnX, BitmapsAreSavedInTheExportFolderOnlyAndNotFromARunningCine) {
    NewDesk();
    const std::vector<CComPtr<IViewport>> all = Viewports(Get(VIEWPORTSTATE_ALL));
    ASSERT_EQ(all.size(), 4u);
    const auto save = [&](IViewport* viewport, const char* name) {
        // The caller keeps ownership of the BSTR, so it is freed after the call whether the save
        // worked or not.
        BSTR file = SysAllocString(CString::FromUtf8(name).GetString());
        const HRESULT hr = viewport->SaveImageAsBitmap(file, 0);
        SysFreeString(file);
        return hr;
    };
    ASSERT_EQ(save(all[0].get(), "first.bmp"), S_OK);
    CRect client;
    m_shown[0]->GetClientRect(&client);
    std::string size;
    // The / operator binds tighter than +, so the path is joined first and the closing quote added
    // after it.
    ASSERT_EQ(NTest::Run("identify -format '%w %h' '" + m_dir / "export/first.bmp" + "'", &size), 0);
    EXPECT_EQ(size, std::to_string(client.Width()) + " " + std::to_string(client.Height()));

    const std::string outside = m_dir / "outside.bmp";
    // An absolute path, a climb out of the folder, and a climb hidden behind a subfolder. All
    // three come down to the same outside.bmp, so the one existence check after the loop covers
    // them.
    for (const std::string& name : {outside, std::string("../outside.bmp"), std::string("sub/../../outside.bmp")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(save(all[0].get(), name.c_str()), E_FAIL);
        EXPECT_EQ(LastError(all[0].get()), "SaveImageAsBitmap: Could not save a bitmap to " + name);
    }
    EXPECT_FALSE(std::filesystem::exists(outside));

    // The CT's cine, running, is refused; paused, it saves.
    m_shown[3]->SetCinePaused(false);
    // These two assertions prove the cine really runs; without them the refusal below could have
    // another cause.
    ASSERT_NE(m_shown[3]->GetCineContext(), nullptr);
    ASSERT_FALSE(m_shown[3]->GetCineContext()->IsCinePaused());
    EXPECT_EQ(save(all[3].get(), "cine.bmp"), E_FAIL);
    EXPECT_EQ(LastError(all[3].get()), "SaveImageAsBitmap: Cannot save a bitmap of a running cine");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "export/cine.bmp"));
    // The same name is accepted once the cine is paused, which shows that the running cine and not
    // the name caused the refusal.
    m_shown[3]->SetCinePaused(true);
    EXPECT_EQ(save(all[3].get(), "cine.bmp"), S_OK);
}

TEST_F(ViewportsOnX, BitmapsStayInTheExportFolderWhileItIsSwappedForALink) {
    NewDesk();
    const std::vector<CComPtr<IViewport>> all = Viewports(Get(VIEWPORTSTATE_ALL));
    ASSERT_FALSE(all.empty());
    // The name folder is the one being swapped; aside parks the real folder and link parks the
    // symbolic link while the other holds that name.
    const std::string folder = m_dir / "export", outside = m_dir / "outside", aside = m_dir / "aside",
                      link = m_dir / "link";
    std::filesystem::create_directories(outside);
    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    // The export folder becomes a link to the outside and back, over and over.
    std::thread swapper([&] {
        namespace fs = std::filesystem;
        // The error_code overloads report failures without throwing; an exception leaving the
        // thread's function would end the process.
        std::error_code error;
        while (!done) {
            fs::create_directory_symlink(outside, link, error);
            // After this rename nothing has the folder's name for a moment, so a save may rightly
            // fail then. That is why the loop below counts successes and does not demand them.
            fs::rename(folder, aside, error);
            if (!error) {
                fs::rename(link, folder, error);
                // rename acts on the link itself and not on its target, so the link is moved away
                // and the real folder can take its name back.
                fs::rename(folder, link, error);
                fs::rename(aside, folder, error);
            }
            // Frees the name for the next round, since creating a link over an existing entry
            // fails. Removing a link leaves its target alone.
            fs::remove(link, error);
            ++swaps;
        }
    });
    constexpr int kSaves = 2000;
    int saved = 0;
    for (int i = 0; i < kSaves; ++i) {
        // Twenty names are used in turn, so i = 45 writes race5.bmp again and most saves meet an
        // existing file.
        BSTR file = SysAllocString(CString::FromUtf8("race" + std::to_string(i % 20) + ".bmp").GetString());
        if (all[0]->SaveImageAsBitmap(file, 0) == S_OK) ++saved;
        SysFreeString(file);
    }
    // The swapper finishes its current round before join returns, so the folders are at rest when
    // they are searched. A thread destroyed without join would end the process.
    done = true;
    swapper.join();
    // Both counts must be above zero, or the test would pass without any swap or save having
    // happened.
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(saved, 0);
    std::vector<std::string> strays;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outside))
        strays.push_back(entry.path().filename().string());
    EXPECT_EQ(strays, std::vector<std::string>{}) << "written outside the export folder";
    // A file with another extension here would be an unfinished save that was not cleaned up.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().extension(), ".bmp") << entry.path() << " left behind";
}

TEST_F(ViewportsOnX, AViewportWhoseViewportIsGoneSaysSo) {
    NewDesk();
    const std::vector<CComPtr<IViewport>> all = Viewports(Get(VIEWPORTSTATE_ALL));
    ASSERT_EQ(all.size(), 4u);
    // The host forgets the desktop before it closes, and both fixture members that point into it
    // are reset, while the automation objects in all stay alive to be asked afterwards.
    m_host.SetActiveDeskTop(nullptr);
    m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
    m_desk = nullptr;
    m_shown.clear();
    NTest::PumpUntil(m_app, [] { return false; }, 0.2);
    CComVariant info;
    EXPECT_EQ(all[1]->GetInfo(Tags({0x00100010}), &info), E_FAIL);
    EXPECT_EQ(LastError(all[1].get()), "GetInfo: The viewport doesn't exist");
    BSTR file = SysAllocString(L"gone.bmp");
    EXPECT_EQ(all[1]->SaveImageAsBitmap(file, 1), E_FAIL);
    SysFreeString(file);
    EXPECT_EQ(LastError(all[1].get()), "SaveImageAsBitmap: The viewport doesn't exist");
    // Without a desktop the Viewing object says so.
    CComVariant none;
    EXPECT_EQ(m_viewing->get_Viewports(VIEWPORTSTATE_ALL, &none), E_FAIL);
}

} // namespace
