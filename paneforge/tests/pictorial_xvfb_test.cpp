// The thumbnail index control window on a real X display (Xvfb): the real
// control, registered by its module's own export and known to the host
// only by its class, takes the host's settings, studies and selection,
// asks the parent for thumbnails by event and takes a picture back; a
// palette change repaints the whole index (the recording stand-in counts
// its paints).
#include "desk_fixture.h"

#include "basecraft/guserinfo.h"
#include "basecraft/userinfo.h"
#include "paneforge/viewing/thumbnails/pictorialctrl.h"
#include "paneforge/viewing/thumbnails/pictorialids.h"
#include "paneforge/viewing/thumbnails/pictorialsettings.h"
#include "pixelvane/lut.h"
#include "platform/classreg.h"
#include "platform/comvariant.h"
#include "platform/module.h"
#include "platform/ui/qtbackend.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace NUIPictorial;

// Hosts the thumbnail control as a child of a test parent window and drives it through its wrapper
// class. Both tests register a module under the control's class first and create the control after
// that. Calls go down through m_control; requests come back as events, which the parent's message
// map routes by the id below into lists the first test waits on while pumping. The fixture puts
// screen, backend, data folder and parent in place in that order and takes them down in reverse.
constexpr UINT kPictorialId = 1001;

// The parent: the thumbnails asked for, as "study;series;image" texts.
class CPictorialParent : public CWnd {
public:
    // Filled in step with types: the same index in both lists belongs to the same event.
    std::vector<std::string> requests;
    std::vector<long> types;

protected:
    // Keeps the uids and the last argument; the three numbers between them are ignored but must
    // stay in the signature the event delivers.
    void OnRequestThumbnail(const wchar_t* uids, long, long, long, long type) {
        requests.push_back(CString(uids).ToUtf8());
        types.push_back(type);
    }
    DECLARE_MESSAGE_MAP()
};

// The entry matches on the control's id, so Create has to pass the same kPictorialId or no request
// arrives here.
BEGIN_MESSAGE_MAP(CPictorialParent, CWnd)
ON_EVENT(kPictorialId, eventRequestThumbnail, OnRequestThumbnail)
END_MESSAGE_MAP()

// A black 2 x 2 picture as a packed 24-bit DIB in a byte array.
CComVariant BlackDib() {
    // A row of two pixels takes 6 bytes and is padded to 8, so the buffer is 40 header bytes plus
    // 16. The zeros left in it are the black pixels.
    std::vector<BYTE> bytes(40 + 2 * 8, 0);
    // Writes the lowest byte first, as the header needs: 40 becomes 28 00 00 00 in hex.
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 2);
    put32(8, 2);
    // Planes and bit count are 16-bit fields; their values fit the low byte and the high byte
    // stays zero.
    bytes[12] = 1; // planes
    bytes[14] = 24; // bits per pixel
    CComVariant v;
    // From here the variant owns the array and frees it when it is cleared or destroyed.
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    for (LONG i = 0; i < static_cast<LONG>(bytes.size()); ++i)
        SafeArrayPutElement(v.parray, &i, &bytes[static_cast<std::size_t>(i)]);
    return v;
}

// A module that does not load and an export that is not found both give E_FAIL. The result is
// taken before the module is freed, since the function pointer is dead afterwards.
HRESULT RunModuleExport(const char* path, const char* name) {
    HINSTANCE module = NPlat::LoadLibrary(CString::FromUtf8(path));
    if (!module) return E_FAIL;
    const auto fn = reinterpret_cast<HRESULT (*)()>(NPlat::GetProcAddress(module, name));
    const HRESULT hr = fn ? fn() : E_FAIL;
    NPlat::FreeLibrary(module);
    return hr;
}

class PictorialOnX : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        UseScreens({NTest::kLeftScreen});
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        // The data folder is process-wide, so the old value is kept for TearDown to put back.
        m_savedData = NGUserInfo::GetApplicationDataURL();
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_dir.Path()));
        m_parent.CreateEx(0, WC_WND, L"Thumbnails", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(50, 50, 650, 450),
                          nullptr, 0);
    }
    void TearDown() override {
        // TearDown also runs when an assertion stopped SetUp, hence the handle checks. The windows
        // go before CoFreeUnusedLibraries, which can unload a module only when none of its objects
        // is left.
        if (m_control.m_hWnd) m_control.DestroyWindow();
        if (m_parent.m_hWnd) m_parent.DestroyWindow();
        CoFreeUnusedLibraries();
        NGUserInfo::SetApplicationDataURL(m_savedData);
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    bool Create() {
        return m_control.Create(nullptr, L"Pictorial", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &m_parent,
                                kPictorialId);
    }
    bool Pump(const std::function<bool()>& done, double seconds = 20) { return NTest::PumpUntil(m_app, done, seconds); }

    CPictorialParent m_parent;
    CUIPictorialControl m_control;
    CString m_savedData;
};

TEST_F(PictorialOnX, TheRealControlTakesTheHostsCallsAndAsksForThumbnails) {
    ASSERT_EQ(RunModuleExport(LV_THUMBSHEET_MODULE, "DllRegisterServer"), S_OK);
    // The file is named after the current language and lies in the data folder set by SetUp. The
    // first load below needs it; "xx-xx" has no such file and must fail.
    std::filesystem::copy_file(LV_THUMBSHEET_TMX, m_dir / ("ThumbSheet_" + CGUserInfo::Instance()->GetLanguage().ToUtf8() + ".xml"));
    ASSERT_TRUE(Create());
    CGKey owner;
    ASSERT_TRUE(owner.OpenApp(L"Viewer", true));
    CGKey display;
    ASSERT_TRUE(display.Open(owner, L"Pictorial", true));
    // Every setting is an option the control knows.
    CUIPictorialSettings(display).Apply(m_control);
    EXPECT_TRUE(m_control.LoadLocaleDb(CUIPictorialSettings::LocaleFilePath(CGUserInfo::Instance()->GetLanguage())));
    EXPECT_FALSE(m_control.LoadLocaleDb(CUIPictorialSettings::LocaleFilePath(L"xx-xx")));

    m_control.AddStudy(L"2.25.1", L"Doe^Jane");
    m_control.AddSeries(L"2.25.1", L"2.25.1.1", L"CT");
    // Image uids and the values that go with them are parallel backslash lists of three, while
    // selections use commas.
    m_control.AddImages(L"2.25.1.1", L"2.25.1.1.1\\2.25.1.1.2\\2.25.1.1.3", 1, L"", L"1\\2\\3");
    m_control.Update();
    EXPECT_TRUE(m_control.SelectImages(L"2.25.1.1.1,2.25.1.1.3", TRUE));
    EXPECT_EQ(m_control.GetSelectedImages().ToUtf8(), "2.25.1.1.1,2.25.1.1.3");
    // Taking the first image out of a selection of the first and third leaves the third.
    m_control.SelectImages(L"2.25.1.1.1", FALSE);
    EXPECT_EQ(m_control.GetSelectedImages().ToUtf8(), "2.25.1.1.3");

    // Shown, the images ask their parent for pictures; one answered is taken.
    ASSERT_TRUE(Pump([&] { return m_parent.requests.size() >= 3; }));
    EXPECT_EQ(m_parent.requests[0], "2.25.1;2.25.1.1;2.25.1.1.1");
    // The answer carries the type the request came with; the wait for three requests makes indexes
    // 0 and 1 valid.
    EXPECT_TRUE(m_control.SetThumbnail(L"2.25.1.1.1", 0, BlackDib(), m_parent.types[0]));
    CComVariant notAPicture(L"text");
    EXPECT_FALSE(m_control.SetThumbnail(L"2.25.1.1.2", 0, notAPicture, m_parent.types[1]));

    // The selected image belonged to this study, so the selection must be empty afterwards.
    EXPECT_TRUE(m_control.RemoveStudy(L"2.25.1"));
    m_control.Update();
    EXPECT_EQ(m_control.GetSelectedImages().ToUtf8(), "");
    // Destroyed here and not left to TearDown, so that unregistering runs without a live control.
    m_control.DestroyWindow();
    EXPECT_EQ(RunModuleExport(LV_THUMBSHEET_MODULE, "DllUnregisterServer"), S_OK);
}

TEST_F(PictorialOnX, APaletteChangeRepaintsTheWholeIndex) {
    ASSERT_EQ(NPlat::RegisterInprocClass({kClsid, kProgId, nullptr, CString(LV_THUMB_DOUBLE), L"Apartment"}), S_OK);
    // Loaded by the test as well, to reach the counter's exports; the module is held until the end
    // so that both function pointers stay valid.
    HINSTANCE module = NPlat::LoadLibrary(CString(LV_THUMB_DOUBLE));
    ASSERT_NE(module, nullptr);
    const auto paints = reinterpret_cast<int (*)()>(NPlat::GetProcAddress(module, "ThumbDoublePaints"));
    const auto reset = reinterpret_cast<void (*)()>(NPlat::GetProcAddress(module, "ThumbDoubleReset"));
    ASSERT_TRUE(Create());
    ASSERT_TRUE(Pump([&] { return paints() > 0; }));
    // A condition that never holds makes this a plain wait. It lets late opening paints run out
    // before the reset, or one of them could pass for the palette repaint.
    Pump([] { return false; }, 0.3);
    reset();
    (new CVMsgSystemPaletteChanged)->Send();
    EXPECT_TRUE(Pump([&] { return paints() > 0; }));
    m_control.DestroyWindow();
    // After the window went, palette changes reach nobody.
    reset();
    (new CVMsgSystemPaletteChanged)->Send();
    // A paint that must not come cannot be waited for, so a fixed time has to pass before the
    // count is read.
    Pump([] { return false; }, 0.3);
    EXPECT_EQ(paints(), 0);
    NPlat::FreeLibrary(module);
}

} // namespace
