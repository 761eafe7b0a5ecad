// The thumbnail index control window against a recording stand-in
// registered under the control's ProgID and class: each member goes out by
// its dispatch id with its arguments, events reach the parent's handlers
// by dispatch id and control id, failures throw or report, and the
// control lives and goes with its window. The settings of a "Pictorial"
// key reach the stand-in as options, colours and a language file.
#include "monitor_fixture.h"

#include "basecraft/guserinfo.h"
#include "basecraft/userinfo.h"
#include "paneforge/viewing/thumbnails/createctrlexception.h"
#include "paneforge/viewing/thumbnails/pictorialctrl.h"
#include "paneforge/viewing/thumbnails/pictorialids.h"
#include "paneforge/viewing/thumbnails/pictorialsettings.h"
#include "paneforge/viewing/thumbnails/thumbsheetclass.h"
#include "platform/classreg.h"
#include "platform/comvariant.h"
#include "platform/module.h"
#include "testsupport/logcapture.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace NUIPictorial;

constexpr UINT kPictorialCtrlId = 1001;
constexpr DISPID kDispFireRequest = 900;
constexpr DISPID kDispFireCheckDrop = 901;
constexpr DISPID kDispFireSelectImage = 902;

std::string PicText(const CString& s) { return s.ToUtf8(); }

// The stand-in's record, read through its exports.
struct CThumbDoubleRecord {
    // Held for the life of the record, since the three function pointers below point into this
    // library.
    HINSTANCE module = nullptr;
    void (*calls)(std::vector<std::string>*) = nullptr;
    long (*objects)() = nullptr;
    void (*reset)() = nullptr;

    CThumbDoubleRecord() {
        // The same path is registered as the control's server in SetUp, so these exports read the
        // record of the very module the control runs in.
        module = NPlat::LoadLibrary(CString(LV_THUMB_DOUBLE));
        // The pointers stay null when loading fails. SetUp asserts on the module before it uses
        // any of them.
        if (!module) return;
        calls = reinterpret_cast<decltype(calls)>(NPlat::GetProcAddress(module, "ThumbDoubleCalls"));
        objects = reinterpret_cast<decltype(objects)>(NPlat::GetProcAddress(module, "ThumbDoubleObjects"));
        reset = reinterpret_cast<decltype(reset)>(NPlat::GetProcAddress(module, "ThumbDoubleReset"));
    }
    ~CThumbDoubleRecord() {
        // Gives back the reference taken by LoadLibrary; by then the control has to be gone, as
        // its code lives in this module.
        if (module) NPlat::FreeLibrary(module);
    }
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        calls(&out);
        return out;
    }
    // The calls of one dispatch id.
    std::vector<std::string> CallsOf(DISPID id) const {
        std::vector<std::string> out;
        for (const std::string& c : Calls())
            if (c.rfind(std::to_string(id) + "(", 0) == 0) out.push_back(c);
        return out;
    }
};

// The parent: it records the events its entries take.
class CPictorialHostWnd : public CWnd {
public:
    std::vector<std::string> events;
    // Set by the fixture once the host window exists. OnCheckDrop answers through it, so it must
    // be set before allow is.
    CUIPictorialControl* control = nullptr;
    bool allow = false;
    // Empty means that OnSelectImage leaves the image text as it came.
    CString rename;

protected:
    void OnRequestThumbnail(const wchar_t* uids, long frame, long width, long height, long type) {
        events.push_back("request " + PicText(uids) + " " + std::to_string(frame) + " " + std::to_string(width) + "x" +
                         std::to_string(height) + " " + std::to_string(type));
    }
    void OnOtherRequest(const wchar_t* uids, long, long, long, long) { events.push_back("other " + PicText(uids)); }
    void OnCheckDrop(const wchar_t* images, const wchar_t* series) {
        events.push_back("check " + PicText(images) + " on " + PicText(series));
        // The answer goes back while the event runs.
        if (allow) control->SetAllowDrop(TRUE);
    }
    void OnSelectImage(BSTR* study, BSTR* series, BSTR* image, long frame) {
        // Recorded before the replacement below, so the entry shows the text that the control
        // sent.
        events.push_back("select " + PicText(*study) + " " + PicText(*series) + " " + PicText(*image) + " " + std::to_string(frame));
        if (!rename.IsEmpty()) {
            // A by-reference BSTR belongs to the caller, and whoever replaces it frees the old
            // string first. The new one is then the caller's to free.
            SysFreeString(*image);
            *image = SysAllocString(rename.GetString());
        }
    }
    DECLARE_MESSAGE_MAP()
};

// Entries are matched by control id and event id together. The request event stands here twice,
// under two control ids with different handlers, so a test can tell which control an event came
// from.
BEGIN_MESSAGE_MAP(CPictorialHostWnd, CWnd)
ON_EVENT(kPictorialCtrlId, eventRequestThumbnail, OnRequestThumbnail)
ON_EVENT(kPictorialCtrlId, eventCheckDrop, OnCheckDrop)
ON_EVENT(kPictorialCtrlId, eventSelectImage, OnSelectImage)
ON_EVENT(kPictorialCtrlId + 1, eventRequestThumbnail, OnOtherRequest)
END_MESSAGE_MAP()

CComVariant PictureBytes(ULONG count) {
    CComVariant v;
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = SafeArrayCreateVector(VT_UI1, 0, count);
    return v;
}

// Turns a thrown COM error into its HRESULT. The two exception classes keep the code in different
// members, so each needs its own handler; S_OK means that nothing was thrown, and other exceptions
// pass through.
HRESULT ThrownBy(const std::function<void()>& call) {
    try {
        call();
    } catch (COleException* e) {
        // Read before Delete, which frees the exception object; exceptions thrown by pointer have
        // to be released by the one who catches them.
        const HRESULT hr = e->m_sc;
        e->Delete();
        return hr;
    } catch (COleDispatchException* e) {
        const HRESULT hr = e->m_scError;
        e->Delete();
        return hr;
    }
    return S_OK;
}

class PictorialHost : public NTest::CMonitorTest {
protected:
    void SetUp() override {
        NTest::CMonitorTest::SetUp();
        // The layout and the screen are set before a window is made, so the windows open on a
        // known monitor.
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        UseScreens({CRect(0, 0, 1280, 1024)});
        ASSERT_NE(m_double.module, nullptr);
        ASSERT_EQ(NPlat::RegisterInprocClass({kClsid, kProgId, nullptr, CString(LV_THUMB_DOUBLE), L"Apartment"}),
                  S_OK);
        // A test starts from an empty record.
        m_double.reset();
        m_host.CreateEx(0, WC_WND, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 100, 700, 500), nullptr, 0);
        m_host.control = &m_control;
    }
    void TearDown() override {
        // The control goes before its parent. Both handles are checked because a test may have
        // destroyed the control or not created it at all.
        if (m_control.m_hWnd) m_control.DestroyWindow();
        if (m_host.m_hWnd) m_host.DestroyWindow();
        // Lets COM unload servers without live objects, which is why it comes after the windows
        // are destroyed.
        CoFreeUnusedLibraries();
        NTest::CMonitorTest::TearDown();
    }
    bool Create(UINT id = kPictorialCtrlId) {
        // Uses the host as parent and 600 by 200 as size, which the window test compares with. The
        // id decides which entries of the host's message map the events reach.
        return m_control.Create(nullptr, L"Pictorial", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 200), &m_host, id);
    }

    CThumbDoubleRecord m_double;
    CPictorialHostWnd m_host;
    CUIPictorialControl m_control;
};

TEST_F(PictorialHost, EachMemberGoesOutByItsDispatchIdWithItsArguments) {
    ASSERT_TRUE(Create());
    struct SCase {
        const char* call;
        std::function<std::string(CUIPictorialControl&)> run;
        // The returned value as text, empty for members that return nothing.
        const char* result;
    };
    // Captured by reference in the SetThumbnail case, so it has to outlive the loop.
    const CComVariant picture = PictureBytes(40);
    const SCase cases[] = {
        {"1(true)", [](CUIPictorialControl& c) { c.SetAllowDrop(TRUE); return std::string(); }, ""},
        {"2()", [](CUIPictorialControl& c) { c.ClearAll(); return std::string(); }, ""},
        {"5(1.2|Doe^J)", [](CUIPictorialControl& c) { return std::to_string(c.AddStudy(L"1.2", L"Doe^J")); }, "1"},
        {"6(1.2|1.2.3|CT head)",
         [](CUIPictorialControl& c) { return std::to_string(c.AddSeries(L"1.2", L"1.2.3", L"CT head")); }, "1"},
        {"7(1.2.3|1.2.3.1\\1.2.3.2|1||a\\)",
         [](CUIPictorialControl& c) {
             // The uids are joined by one backslash and the last argument ends in one. Both must
             // arrive unchanged, as must the empty text before it, which shows as "||" in the
             // record.
             return std::to_string(c.AddImages(L"1.2.3", L"1.2.3.1\\1.2.3.2", 1, L"", L"a\\"));
         },
         "1"},
        {"8(|false)", [](CUIPictorialControl& c) { return std::to_string(c.SelectImages(L"", FALSE)); }, "1"},
        {"9()", [](CUIPictorialControl& c) { return PicText(c.GetSelectedImages()); }, "1.2.3,1.2.4"},
        {"10(9.8,9.9|true)", [](CUIPictorialControl& c) { return std::to_string(c.HighlightFrames(L"9.8,9.9", TRUE)); },
         "1"},
        {"11()", [](CUIPictorialControl& c) { return PicText(c.GetHighlightedFrames()); }, "9.8,9.9"},
        {"12(1.2.3.1|0|bytes 40|7)",
         [&](CUIPictorialControl& c) { return std::to_string(c.SetThumbnail(L"1.2.3.1", 0, picture, 7)); }, "1"},
        {"15(1.2.3|2)", [](CUIPictorialControl& c) { return std::to_string(c.SetSeriesDisplayMode(L"1.2.3", 2)); },
         "1"},
        {"17(103|1)", [](CUIPictorialControl& c) { return std::to_string(c.SetOption(103, 1)); }, "1"},
        {"19()", [](CUIPictorialControl& c) { c.Update(); return std::string(); }, ""},
        {"20(105|-11 0)", [](CUIPictorialControl& c) { return std::to_string(c.SetOptionStr(105, L"-11 0")); }, "1"},
        {"30(1.2)", [](CUIPictorialControl& c) { return std::to_string(c.RemoveStudy(L"1.2")); }, "1"},
        {"33(1.2.3.1)", [](CUIPictorialControl& c) { return std::to_string(c.GetMultiFrameDisplayMode(L"1.2.3.1")); },
         "1"},
        {"35(en-us)", [](CUIPictorialControl& c) { c.SetLocaleId(L"en-us"); return std::string(); }, ""},
        {"36(/no/such/ThumbSheet_en-us.xml)",
         [](CUIPictorialControl& c) { return std::to_string(c.LoadLocaleDb(L"/no/such/ThumbSheet_en-us.xml")); },
         "0"},
        // A COLORREF's bits as the I4 the member declares.
        {"37(12|14809855)", [](CUIPictorialControl& c) { c.SetColor(12, 0x00E1FAFF); return std::string(); }, ""},
        {"39(1.2.3.1,1.2.3.2)", [](CUIPictorialControl& c) { c.SetActiveViewport(L"1.2.3.1,1.2.3.2"); return std::string(); },
         ""},
    };
    for (const SCase& c : cases) {
        // With a fresh record per case, the comparison with a list of one also catches a member
        // that goes out twice or brings another call along.
        m_double.reset();
        EXPECT_EQ(c.run(m_control), c.result) << c.call;
        EXPECT_EQ(m_double.Calls(), std::vector<std::string>{c.call});
    }
}

TEST_F(PictorialHost, FailedCallsThrowAndSendNothingHalfMade) {
    ASSERT_TRUE(Create());
    // A member the control does not have.
    EXPECT_EQ(ThrownBy([&] { m_control.InvokeHelper(dispClearStudy, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr); }),
              DISP_E_MEMBERNOTFOUND);
    // An argument its type cannot be, and a count other than declared: nothing goes out.
    static const BYTE params[] = VTS_I4 VTS_I4;
    // A text that is no number cannot become the I4 declared for the second argument.
    EXPECT_EQ(ThrownBy([&] { m_control.InvokeHelper(dispSetOption, DISPATCH_METHOD, VT_BOOL, nullptr, params, 103, L"x"); }),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ThrownBy([&] { m_control.InvokeHelper(dispSetOption, DISPATCH_METHOD, VT_BOOL, nullptr, params, 103); }),
              DISP_E_BADPARAMCOUNT);
    // Bit 40 does not fit a 32-bit I4. The call fails instead of sending the low 32 bits, which
    // would be 0.
    EXPECT_EQ(ThrownBy([&] { m_control.InvokeHelper(dispSetOption, DISPATCH_METHOD, VT_BOOL, nullptr, params, 1LL << 40, 1); }),
              DISP_E_OVERFLOW);
    // There was no reset after Create, so this also shows that creating the control sends no
    // recorded call.
    EXPECT_TRUE(m_double.Calls().empty());
}

TEST_F(PictorialHost, EventsReachTheParentsHandlersOfTheirControlId) {
    ASSERT_TRUE(Create());
    static const BYTE request[] = VTS_BSTR VTS_I4;
    m_control.InvokeHelper(kDispFireRequest, DISPATCH_METHOD, VT_EMPTY, nullptr, request, L"1.2;1.2.3;1.2.3.1", 7);
    EXPECT_EQ(m_host.events, std::vector<std::string>{"request 1.2;1.2.3;1.2.3.1 0 64x64 7"});

    // The drop is allowed only when the handler says so while the event runs.
    static const BYTE check[] = VTS_BSTR VTS_BSTR;
    // Starts as TRUE so that the FALSE below must have been written by the call.
    BOOL allowed = TRUE;
    m_control.InvokeHelper(kDispFireCheckDrop, DISPATCH_METHOD, VT_BOOL, &allowed, check, L"a,b", L"1.2.9");
    EXPECT_FALSE(allowed);
    // From here on the handler calls SetAllowDrop from inside the event, so a call into the
    // control is made while the control is still waiting for its own event to return.
    m_host.allow = true;
    m_control.InvokeHelper(kDispFireCheckDrop, DISPATCH_METHOD, VT_BOOL, &allowed, check, L"a,b", L"1.2.9");
    EXPECT_TRUE(allowed);
    // Two drops were checked but one entry is expected, because the first was refused by saying
    // nothing.
    EXPECT_EQ(m_double.CallsOf(dispAllowDrop), std::vector<std::string>{"1(true)"});

    // By-reference texts: what the handler writes reaches the control.
    m_host.rename = L"9.9.9";
    static const BYTE select[] = VTS_BSTR;
    CString back;
    m_control.InvokeHelper(kDispFireSelectImage, DISPATCH_METHOD, VT_BSTR, &back, select, L"1.2.3.4");
    EXPECT_EQ(m_host.events.back(), "select st se 1.2.3.4 2");
    EXPECT_EQ(PicText(back), "9.9.9");

    // Another control id reaches the other entry only.
    CUIPictorialControl second;
    // Same parent and same class, but an id one higher, which matches the last entry of the host's
    // map.
    ASSERT_TRUE(second.Create(nullptr, L"Second", WS_CHILD, CRect(0, 200, 600, 300), &m_host, kPictorialCtrlId + 1));
    // Cleared so that the list compared below can hold nothing but this control's event.
    m_host.events.clear();
    second.InvokeHelper(kDispFireRequest, DISPATCH_METHOD, VT_EMPTY, nullptr, request, L"x;y;z", 1);
    EXPECT_EQ(m_host.events, std::vector<std::string>{"other x;y;z"});
}

TEST_F(PictorialHost, TheControlFillsItsWindowAndGoesWithIt) {
    ASSERT_TRUE(Create());
    EXPECT_EQ(m_double.objects(), 1);
    ASSERT_NE(m_control.GetControlUnknown(), nullptr);
    CWnd* inner = m_control.GetWindow(GW_CHILD);
    ASSERT_NE(inner, nullptr);
    CRect rect;
    inner->GetClientRect(&rect);
    EXPECT_EQ(rect, CRect(0, 0, 600, 200));
    // Only the outer window is moved; the inner one has to follow to 300 by 150.
    m_control.MoveWindow(0, 0, 300, 150);
    inner->GetClientRect(&rect);
    EXPECT_EQ(rect, CRect(0, 0, 300, 150));
    // The object still owns a live window here, and a second Create must fail without disturbing
    // it.
    EXPECT_FALSE(Create()) << "one control per window";

    m_control.DestroyWindow();
    EXPECT_EQ(m_double.objects(), 0);
    EXPECT_EQ(m_control.GetControlUnknown(), nullptr);
    // With the control gone a call must throw, not pass silently.
    EXPECT_EQ(ThrownBy([&] { m_control.Update(); }), E_UNEXPECTED);
}

TEST_F(PictorialHost, AnUnregisteredControlIsNotCreatedAndLeavesNoWindow) {
    // Undoes the registration made in SetUp, so that Create finds no class to load.
    ASSERT_EQ(NPlat::UnregisterInprocClass(kClsid, kProgId), S_OK);
    EXPECT_FALSE(Create());
    EXPECT_EQ(m_control.m_hWnd, nullptr);
    // The outer window is made for the control's sake; when the control fails, it must not stay
    // behind as a child of the host.
    EXPECT_EQ(m_host.GetWindow(GW_CHILD), nullptr);
    EXPECT_EQ(m_control.GetControlUnknown(), nullptr);
    EXPECT_EQ(ThrownBy([&] { m_control.ClearAll(); }), E_UNEXPECTED);

    // What the selector makes of it: an exception that keeps its text through copies.
    const CUICreateControlException e(L"Failed to create the thumbnail index");
    // CreateCopy hands over a new object, which the pointer owns.
    std::unique_ptr<CGException> copy(e.CreateCopy());
    EXPECT_EQ(PicText(copy->GetMessage()), "Failed to create the thumbnail index");
    // The copy keeps its derived type, so a handler for this class still recognises it.
    EXPECT_NE(dynamic_cast<CUICreateControlException*>(copy.get()), nullptr);
    EXPECT_EQ(CThumbSheetCtrl::CThumbSheetCtrlFactory::GetClassId(), kClsid);
    EXPECT_EQ(CString(CThumbSheetCtrl::CThumbSheetCtrlFactory::GetProgId()), L"THUMBSHEET.ThumbSheetCtrl.2");
}

// The settings of a "Pictorial" key handed to the stand-in.
class PictorialSettings : public PictorialHost {
protected:
    void SetUp() override {
        PictorialHost::SetUp();
        // The data folder and the language are shared by the whole process, so they are kept here
        // and put back in TearDown.
        m_savedData = NGUserInfo::GetApplicationDataURL();
        m_savedLanguage = CGUserInfo::Instance()->GetLanguage();
        // The language file is looked for in this folder, under a name that contains the language:
        // ThumbSheet_en-us.xml. Pointing it at the test's own directory lets a test decide whether
        // the file exists.
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_dir.Path()));
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        const CGKey owner = MachineKey(L"Viewer");
        ASSERT_TRUE(m_key.Open(owner, L"Pictorial", true));
    }
    void TearDown() override {
        NGUserInfo::SetApplicationDataURL(m_savedData);
        CGUserInfo::Instance()->SetLanguage(m_savedLanguage);
        PictorialHost::TearDown();
    }
    // The calls that applying the key's settings makes, in order.
    std::vector<std::string> Applied() {
        // Created at the first use and kept, so a test may call this repeatedly between changes to
        // the key.
        if (!m_control.m_hWnd) {
            EXPECT_TRUE(Create());
        }
        // Comes after Create and before Apply, so the result holds the calls of this one pass.
        m_double.reset();
        // A new settings object each time, so values changed in the key since the last call are
        // seen.
        CUIPictorialSettings(m_key).Apply(m_control);
        return m_double.Calls();
    }
    std::string Option(long id) {
        std::string found = "unset";
        // The id with its bar, as in "17(103|". From "17(103|1)" the code below drops these 7
        // characters and the closing bracket and returns "1"; if the option was not sent, the
        // result is "unset".
        const std::string mark = "17(" + std::to_string(id) + "|";
        for (const std::string& c : Applied())
            if (c.rfind(mark, 0) == 0) found = c.substr(mark.size(), c.size() - mark.size() - 1);
        return found;
    }

    CGKey m_key;
    CString m_savedData;
    CString m_savedLanguage;
};

// The member declares its colour as a signed 32-bit number, so the expected text is made through
// the same type: 0x00ABF1FF gives "11268607".
std::string ColorArg(unsigned long c) { return std::to_string(static_cast<LONG>(c)); }

TEST_F(PictorialSettings, DefaultsGoOutInOrderAndAMissingLanguageFileIsLogged) {
    const std::string logPath = m_dir / "log.txt";
    NTest::CLogCapture log(logPath);
    const std::string file = m_dir / "ThumbSheet_en-us.xml";
    // The expected text is run through the same normalising as the settings use, so the test does
    // not depend on how a font description is spelled. The two defaults differ in weight, 700 for
    // studies and 400 for series.
    const std::string studyFont = PicText(CUIPictorialSettings::NormaliseFont(L"-11 0 0 0 700 0 0 0 0 1 2 1 34 \"\" 0"));
    const std::string seriesFont = PicText(CUIPictorialSettings::NormaliseFont(L"-11 0 0 0 400 0 0 0 0 1 2 1 34 \"\" 0"));
    ASSERT_FALSE(studyFont.empty());
    // The order counts as well as the content. With the file missing, the load is tried and no
    // language call (35) follows it.
    const std::vector<std::string> expected = {
        "36(" + file + ")",
        "17(103|0)",
        "17(104|0)",
        "20(105|" + studyFont + ")",
        "17(106|0)",
        // A colour group on a 32-bit screen.
        "17(113|0)",
        "37(3|" + ColorArg(::GetSysColor(20)) + ")",
        "37(4|" + ColorArg(::GetSysColor(16)) + ")",
        "37(5|" + ColorArg(::GetSysColor(21)) + ")",
        "37(6|" + ColorArg(::GetSysColor(15)) + ")",
        "37(7|" + ColorArg(::GetSysColor(18)) + ")",
        "37(12|" + ColorArg(::GetSysColor(11)) + ")",
        "17(107|1)",
        "20(108|" + seriesFont + ")",
        "17(109|25)",
        "17(110|200)",
        "17(111|1)",
        "17(112|0)",
        "17(115|1)",
        "17(114|200)",
    };
    EXPECT_EQ(Applied(), expected);
    EXPECT_EQ(NTest::LoggedIn(logPath, 11530), std::vector<std::string>{"Failed to load ThumbSheet.xml"});

    // With the file there, the language is chosen after it is loaded.
    std::ofstream(file) << "<tmx/>";
    const std::vector<std::string> calls = Applied();
    // Stops the test before the indexing below if fewer than two calls were made.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "36(" + file + ")");
    EXPECT_EQ(calls[1], "35(en-us)");
    // The count is still the 1 of the first pass, so the successful load logged nothing more.
    EXPECT_EQ(NTest::LoggedIn(logPath, 11530).size(), 1u);
}

TEST_F(PictorialSettings, EachValueFeedsItsOption) {
    struct SCase {
        const wchar_t* name;
        std::function<void(CGKey&)> set;
        long option;
        const char* value;
    };
    // The two header texts are not interchangeable: "Multiple studies" gives 1 for the study
    // header but 2 for the series header. ZoomWindowSize appears twice because it feeds both
    // option 110 and option 114.
    const SCase cases[] = {
        {L"DisplayStudyHeader", [](CGKey& k) { k.SetTagCString(L"DisplayStudyHeader", L"Multiple studies"); }, 103, "1"},
        // The comparison is exact.
        {L"DisplayStudyHeader", [](CGKey& k) { k.SetTagCString(L"DisplayStudyHeader", L"multiple studies"); }, 103, "2"},
        {L"DisplayStudyHeader", [](CGKey& k) { k.SetTagCString(L"DisplayStudyHeader", L"Never"); }, 103, "2"},
        {L"DisplaySeriesCount", [](CGKey& k) { k.SetTagBool(L"DisplaySeriesCount", true); }, 104, "1"},
        {L"DisplaySeriesHeader", [](CGKey& k) { k.SetTagCString(L"DisplaySeriesHeader", L"Multiple series"); }, 106, "1"},
        {L"DisplaySeriesHeader", [](CGKey& k) { k.SetTagCString(L"DisplaySeriesHeader", L"Multiple studies"); }, 106, "2"},
        {L"DisplayImageCount", [](CGKey& k) { k.SetTagBool(L"DisplayImageCount", false); }, 107, "0"},
        {L"MinThumbnailSize", [](CGKey& k) { k.SetTagDWORD(L"MinThumbnailSize", 40); }, 109, "40"},
        {L"ZoomWindowSize", [](CGKey& k) { k.SetTagDWORD(L"ZoomWindowSize", 320); }, 110, "320"},
        {L"ZoomWindowSize", [](CGKey& k) { k.SetTagDWORD(L"ZoomWindowSize", 320); }, 114, "320"},
        {L"DisplaySeriesSummary", [](CGKey& k) { k.SetTagBool(L"DisplaySeriesSummary", false); }, 111, "0"},
        {L"DisplayMFImageSummary", [](CGKey& k) { k.SetTagBool(L"DisplayMFImageSummary", true); }, 112, "1"},
    };
    for (const SCase& c : cases) {
        c.set(m_key);
        EXPECT_EQ(Option(c.option), c.value) << PicText(c.name);
        // Removed after its check, so the next case starts from the defaults again.
        m_key.DeleteTag(c.name);
    }

    // An empty font sets no font; another is written as the font description writes it.
    m_key.SetTagCString(L"StudyHeaderFont", L"");
    m_key.SetTagCString(L"SeriesHeaderFont", L"-16 0 0 0 400 0 0 0 0 1 2 1 34 \"Arial\" ff");
    const std::vector<std::string> calls = Applied();
    // Counted because the comparison inside the loop would pass unnoticed if call 108 were not
    // made.
    int fonts = 0;
    for (const std::string& c : calls) {
        EXPECT_NE(c.rfind("20(105|", 0), 0u) << c;
        if (c.rfind("20(108|", 0) == 0) {
            ++fonts;
            EXPECT_EQ(c, "20(108|" + PicText(CUIPictorialSettings::NormaliseFont(
                                         L"-16 0 0 0 400 0 0 0 0 1 2 1 34 \"Arial\" ff")) + ")");
        }
    }
    EXPECT_EQ(fonts, 1);
}

TEST_F(PictorialSettings, TheSelectorsOwnValues) {
    {
        // Built before any value is written to the key, so the getters answer with their defaults.
        const CUIPictorialSettings defaults(m_key);
        EXPECT_EQ(PicText(defaults.GetStudyHeaderCaption()), "@00100010@");
        EXPECT_EQ(PicText(defaults.GetSeriesHeaderCaption()), "@0008103E@");
        EXPECT_FALSE(defaults.GetDisplayImageLabel());
        EXPECT_EQ(defaults.GetInitialLayoutSeries(), 3);
    }
    // The match is exact, so the lower-case "one image only" is an unknown text and gives 3, the
    // same mode as "Show all images" and a missing value.
    const std::pair<const wchar_t*, long> layouts[] = {
        {L"One image only", 1}, {L"First, middle, last image", 2}, {L"Show all images", 3}, {L"one image only", 3}};
    for (const auto& [text, mode] : layouts) {
        m_key.SetTagCString(L"InitialLayoutSeries", text);
        EXPECT_EQ(CUIPictorialSettings(m_key).GetInitialLayoutSeries(), mode) << PicText(text);
    }
    m_key.SetTagCString(L"StudyHeaderCaption", L"@00100020@");
    m_key.SetTagBool(L"DisplayImageLabel", true);
    // Built after both values are written; the object above it was made from the empty key and is
    // gone by now.
    const CUIPictorialSettings changed(m_key);
    EXPECT_EQ(PicText(changed.GetStudyHeaderCaption()), "@00100020@");
    EXPECT_TRUE(changed.GetDisplayImageLabel());
}

TEST_F(PictorialSettings, ColoursWithAndWithoutASkin) {
    // Created directly because this test does not go through Applied(), which would do it.
    ASSERT_TRUE(Create());
    const struct {
        bool skin;
        std::vector<std::string> calls;
    } cases[] = {
        {false,
         {"37(3|" + ColorArg(::GetSysColor(20)) + ")", "37(4|" + ColorArg(::GetSysColor(16)) + ")",
          "37(5|" + ColorArg(::GetSysColor(21)) + ")", "37(6|" + ColorArg(::GetSysColor(15)) + ")",
          "37(7|" + ColorArg(::GetSysColor(18)) + ")", "37(12|" + ColorArg(::GetSysColor(11)) + ")"}},
        {true,
         {"37(0|" + ColorArg(0x00ABF1FF) + ")", "37(2|" + ColorArg(0x00E1FAFF) + ")", "37(3|" + ColorArg(::GetSysColor(20)) + ")",
          "37(4|" + ColorArg(::GetSysColor(16)) + ")", "37(5|" + ColorArg(::GetSysColor(21)) + ")",
          "37(6|" + ColorArg(::GetSysColor(15)) + ")", "37(7|" + ColorArg(::GetSysColor(18)) + ")",
          "37(12|" + ColorArg(::GetSysColor(11)) + ")"}},
    };
    for (const auto& c : cases) {
        m_double.reset();
        // Needs no settings object, as the colours here depend on the skin flag and the system and
        // not on the key.
        CUIPictorialSettings::ApplyColors(m_control, c.skin);
        EXPECT_EQ(m_double.Calls(), c.calls) << (c.skin ? "skin" : "no skin");
    }
}

TEST_F(PictorialSettings, TheDisplayTypeFollowsTheMonitorUnderTheControl) {
    const std::string logPath = m_dir / "log.txt";
    NTest::CLogCapture log(logPath);
    const struct {
        int bits;
        bool color;
        const char* value;
    } cases[] = {{32, true, "0"}, {32, false, "1"}, {9, true, "0"}, {8, true, "1"}, {8, false, "1"}};
    // The value is 0 for a colour screen with more than 8 bits and 1 otherwise; 9 and 8 bits mark
    // the two sides of the limit.
    for (const auto& c : cases) {
        MonitorsKey(L"Group 0").SetTagBool(L"IsColor", c.color);
        // The screens are set again for each case, after the colour flag is written, with the bit
        // depth under test.
        UseScreens({CRect(0, 0, 1280, 1024)}, c.bits);
        EXPECT_EQ(Option(113), c.value) << c.bits << " bits, colour " << c.color;
    }
    EXPECT_TRUE(NTest::LoggedIn(logPath, -1).empty());
}

TEST_F(PictorialSettings, IconSettingsOfTheLayerKey) {
    {
        // A fresh installation: the key itself is made, without an error logged.
        NTest::CLogCapture log(m_dir / "fresh.log");
        // The result is dropped, as what counts is the log of the first read on an installation
        // without the key.
        CUIPictorialSettings::ReadIconSettings();
        EXPECT_TRUE(log.Logged(10591).empty()) << log.Text();
    }
    CGKey layer;
    ASSERT_TRUE(layer.OpenVestral(L"Pictorial", false));
    // Missing: the defaults, written back.
    CUIPictorialSettings::SIconSettings icons = CUIPictorialSettings::ReadIconSettings();
    EXPECT_FALSE(icons.ignoreThumbnails);
    EXPECT_EQ(icons.thumbnailSize, 128);
    // Starts with a value other than the default, as does the flag below, so a match must come
    // from the stored value.
    int stored = 0;
    EXPECT_TRUE(layer.GetTagInt(&stored, L"ThumbNailSize"));
    EXPECT_EQ(stored, 128);
    bool ignore = true;
    EXPECT_TRUE(layer.GetTagBool(&ignore, L"IgnoreThumbNails"));
    EXPECT_FALSE(ignore);

    // Sizes from 32 to 512 are taken, both ends included. Anything outside gives 128: 31 and 513
    // miss by one, and 0 and -1 are refused too.
    const std::pair<int, int> sizes[] = {{31, 128}, {32, 32}, {512, 512}, {513, 128}, {-1, 128}, {0, 128}};
    for (const auto& [value, expected] : sizes) {
        layer.SetTagInt(L"ThumbNailSize", value);
        EXPECT_EQ(CUIPictorialSettings::ReadIconSettings().thumbnailSize, expected) << value;
        EXPECT_TRUE(layer.GetTagInt(&stored, L"ThumbNailSize"));
        // A refused size is replaced in the result alone. The key is written for a missing value,
        // not for one out of range.
        EXPECT_EQ(stored, value) << "the stored value stays";
    }
    layer.SetTagBool(L"IgnoreThumbNails", true);
    // The size left by the loop is out of range, and the flag is still read independently of it.
    EXPECT_TRUE(CUIPictorialSettings::ReadIconSettings().ignoreThumbnails);
}

} // namespace
