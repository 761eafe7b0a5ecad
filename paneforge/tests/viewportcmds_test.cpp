// The viewport's menu commands sent as WM_COMMAND to a real viewport over
// fixed screens, pydicom's CT slice shown: the window functions 10110 to
// 10115 with their parameters, marks and pictures; zoom commands and zoom
// presets over the scope, undone in one step; presets chosen by name; copy
// into the clipboard and its audit record, read back with sqlite3, only for
// a user who may export studies; and the bitmap export read by ImageMagick.
#include "export_fixture.h"
#include "viewarea_fixture.h"
#include "viewerauthority_fixture.h"

#include "authority/auditstore.h"
#include "authority/audittrail.h"
#include "authority/authority.h"
#include "authority/authorityimpl.h"
#include "authority/noauthority.h"
#include "basecraft/memfile_clipboard.h"
#include "modelcore/windowlevel.h"
#include "paneforge/viewing/viewcmd.h"
#include "paneforge/viewing/viewportids.h"
#include "paneforge/viewing/zoompresets.h"
#include "pixelvane/copybitmap.h"
#include "pixelvane/surface.h"
#include "pixelvane/vlutils.h"
#include "platform/permgate/permgate.h"
#include "testsupport/logcapture.h"
#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using NTest::CTestViewport;
using NTest::CProbeCmdUI;
using NTest::CViewerOnlyAuthority;
namespace Ids = NViewportIds;

class ViewportCommands : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        CAuditTrail::Instance()->Terminate();
        UseGroups({L"1 2"});
        m_desk = NewRoot(DeskKey(L"1"));
        m_area = new NTest::CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        auto* series = new CUISeriesArea;
        m_area->GetViewingSubArea(0)->AddSeriesArea(series);
        ASSERT_TRUE(series->Create(CRect(), {CRect(100, 100, 300, 250), CRect(300, 100, 500, 250)}));
        m_viewport = static_cast<CTestViewport*>(series->GetViewportAt(0));
        m_second = static_cast<CTestViewport*>(series->GetViewportAt(1));
        m_ct = NTest::CtStudy();
        m_context = NewContext();
        m_other = NewContext();
        m_viewport->SetImageContext(m_context.get());
        m_second->SetImageContext(m_other.get());
        m_viewport->SendMessage(WM_PAINT);
        m_second->SendMessage(WM_PAINT);
    }
    void TearDown() override {
        m_context = nullptr;
        m_other = nullptr;
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        while (m_app.PeekAppMessage()) {
            MSG msg{};
            if (!m_app.PumpMessage(&msg)) break;
        }
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
        CAuditTrail::Instance()->Terminate();
        NTest::CDeskTest::TearDown();
    }
    ref_ptr<CVImageContext> NewContext() {
        return new CVImageContext(NTest::FirstImage(m_ct.get()), 0, static_cast<IVContextLoader*>(nullptr));
    }
    void LogOn(IAuthorityImpl* authority) {
        CAuthority::Instance()->SetAuthorityImpl(authority);
        ASSERT_TRUE(CAuthority::Instance()->Authenticate());
    }
    void Command(UINT id) { m_viewport->SendMessage(WM_COMMAND, id, 0); }
    CProbeCmdUI Update(UINT id) {
        CProbeCmdUI probe(id);
        EXPECT_TRUE(m_viewport->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr)) << id;
        return probe;
    }
    // Both viewports in the scope of a command.
    void SelectBoth() {
        m_area->SetScope(SCOPE_VIEWPORT, SCOPE_ALL);
        m_viewport->Select(true);
        m_second->Select(true);
    }
    std::vector<unsigned char> Grab(CVImageContext* context, CUIViewport* viewport) {
        EXPECT_NE(context->GetSurface(), nullptr);
        return NTest::PaintedPixels(context, viewport);
    }
    // The stored audit records as "type|reason|study" lines, read by sqlite3.
    std::string StudyUID() { return m_ct->GetUID(NDcm::tagStudyInstanceUID).ToString().ToUtf8(); }

    NTest::CTestDeskTop* m_desk = nullptr;
    NTest::CTestViewingArea* m_area = nullptr;
    CTestViewport* m_viewport = nullptr;
    CTestViewport* m_second = nullptr;
    std::unique_ptr<CDStudy> m_ct;
    ref_ptr<CVImageContext> m_context;
    ref_ptr<CVImageContext> m_other;
};

struct CFunctionCase {
    UINT id;
    EDWindowFunction function;
    double slope; // the first parameter
    bool keepsParam0; // the second parameter is the window's own
};

const CFunctionCase kFunctions[] = {
    {10110, WF_LINEAR, 0.0, true},      {10111, WF_VOILUT, 0.0, true},  {10112, WF_EXPONENTIAL, 3.0, true},
    {10113, WF_LOGARITHMIC, 3.0, true}, {10114, WF_SIGMOID1, 4.0, true}, {10115, WF_SIGMOID2, 0.0, true},
};

TEST_F(ViewportCommands, WindowFunctionsKeepTheRangeSetTheirParametersAndMarkTheirItem) {
    const CDWindowLevel start(m_context->GetWindowLevel(false));
    ASSERT_TRUE(start.IsValid());
    m_viewport->SendMessage(WM_PAINT);
    const std::vector<unsigned char> linear = Grab(m_context.get(), m_viewport);
    for (const CFunctionCase& c : kFunctions) {
        SCOPED_TRACE(c.id);
        Command(c.id);
        const CDWindowLevel& level = m_context->GetWindowLevel(false);
        EXPECT_EQ(level.GetWindowFunction(), c.function);
        EXPECT_EQ(level.GetType(), WT_DERIVED);
        EXPECT_DOUBLE_EQ(level.GetMin(), start.GetMin());
        EXPECT_DOUBLE_EQ(level.GetMaxPrime(), start.GetMaxPrime());
        EXPECT_DOUBLE_EQ(level.GetSlope(), c.slope);
        EXPECT_DOUBLE_EQ(level.GetParam0(), start.GetParam0());
        const std::vector<unsigned char> picture = Grab(m_context.get(), m_viewport);
        // The curves bend the grey scale of the same window: another picture.
        if (c.function == WF_EXPONENTIAL || c.function == WF_LOGARITHMIC || c.function == WF_SIGMOID1) {
            EXPECT_NE(picture, linear);
        }
        for (UINT id = Ids::WINDOW_FUNCTION_FIRST; id <= Ids::WINDOW_FUNCTION_LAST; ++id) {
            const CProbeCmdUI probe = Update(id);
            EXPECT_EQ(probe.radio, id == c.id) << id;
            // VOI LUT cannot be chosen again while it is in force.
            if (id == 10111) {
                EXPECT_EQ(probe.enabled, c.function != WF_VOILUT);
            }
        }
    }
    Command(10110);
    EXPECT_EQ(Grab(m_context.get(), m_viewport), linear) << "back to linear over the same range";
    // CT is monochrome: the palette-colour function is offered, not in force.
    const CProbeCmdUI palette = Update(Ids::WINDOW_PALETTE_COLOR);
    EXPECT_TRUE(palette.enabled);
    EXPECT_FALSE(palette.radio);
}

TEST_F(ViewportCommands, WithoutAnImageTheCommandsChangeNothingAndFullScreenAndMarkingLog) {
    m_viewport->SetImageContext(nullptr);
    SelectBoth();
    const CVZoom zoom = m_other->GetZoom();
    const CDWindowLevel level(m_other->GetWindowLevel(false));
    NTest::CLogCapture log(m_dir / "log.txt");
    m_viewport->SetKeyImageMarking(true);
    for (UINT id : {10112u, 10090u, 10405u, 10985u, 10571u, 10570u}) Command(id);
    EXPECT_TRUE(m_other->GetZoom() == zoom);
    EXPECT_EQ(m_other->GetWindowLevel(false).GetWindowFunction(), level.GetWindowFunction());
    EXPECT_EQ(m_other->GetInverted(), false);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Full Screen: No image present"), std::string::npos) << text;
    EXPECT_NE(text.find("Image Marking: No image present"), std::string::npos) << text;
    EXPECT_FALSE(Update(Ids::WL_PRESET_FIRST).enabled);
    EXPECT_FALSE(Update(Ids::INVERT).enabled);
}

struct CZoomCase {
    UINT id;
    CVZoom zoom;
};

TEST_F(ViewportCommands, ZoomCommandsReachTheScopeAndUndoGivesTheZoomBack) {
    CUIZoomPresetMgr* presets = CUIZoomPresetMgr::Instance();
    while (presets->GetPresetCount() > 0) presets->RemovePreset(0);
    for (const wchar_t* name : {L"1", L"2", L"1:1", L"2:1"}) presets->AddPreset(CZoomPreset(CString(name)));
    const CZoomCase cases[] = {
        {10009, {CVZoom::RELATIVE, 1}}, {10012, {CVZoom::RELATIVE, 4}}, {10014, {CVZoom::ABSOLUTE, 1}},
        {10016, {CVZoom::ABSOLUTE, 3}}, {10197 + 1, {CVZoom::RELATIVE, 2}}, {10197 + 3, {CVZoom::ABSOLUTE, 2}},
    };
    SelectBoth();
    const CVZoom start = m_context->GetZoom();
    for (const CZoomCase& c : cases) {
        SCOPED_TRACE(c.id);
        Command(c.id);
        EXPECT_TRUE(m_context->GetZoom() == c.zoom);
        EXPECT_TRUE(m_other->GetZoom() == c.zoom);
        Command(Ids::UNDO_LAST);
        EXPECT_TRUE(m_context->GetZoom() == start);
        EXPECT_TRUE(m_other->GetZoom() == start);
    }
    EXPECT_EQ(presets->GetCurSel(), 3);
    // A preset id past the list clears the selection and zooms nothing.
    Command(10197 + 4);
    EXPECT_EQ(presets->GetCurSel(), -1);
    EXPECT_TRUE(m_context->GetZoom() == start);
    // True size keeps the factor in force.
    Command(10015);
    Command(Ids::ZOOM_TRUE_SIZE);
    EXPECT_TRUE(m_context->GetZoom() == CVZoom(CVZoom::TRUE_SIZE, 2));
}

TEST_F(ViewportCommands, APresetIsChosenByTheNameAfterItsLastColon) {
    RGQ<CDWindowLevel> list;
    NVLUtils::GetWindowLevelPresets(*m_context, &list);
    // A preset other than the one in force that keeps its name once applied.
    int target = -1;
    for (int k = list.GetSize() - 1; k >= 0 && target < 0; --k) {
        Command(10110);
        const CString before = m_context->GetWindowLevel(false).GetDisplayName();
        m_viewport->ChangePreset(k);
        if (before != list[k]->GetDisplayName() && m_viewport->GetCurrentWLPreset() == k) target = k;
    }
    ASSERT_GE(target, 0);
    const CString name = list[target]->GetRegistryName();
    struct {
        CString text;
        bool applies;
    } cases[] = {
        {name, true}, {L"CT:" + name, true}, {L"a:b:" + name, true}, {name + L":", false}, {L"no such preset", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.ToUtf8());
        Command(10110);
        const CString before = m_context->GetWindowLevel(false).GetDisplayName();
        m_viewport->ChangePreset(c.text);
        const CString after = m_context->GetWindowLevel(false).GetDisplayName();
        EXPECT_EQ(after.ToUtf8(), (c.applies ? list[target]->GetDisplayName() : before).ToUtf8());
    }
}

TEST_F(ViewportCommands, CopyPutsTheGrabOnTheClipboardAndAuditsOnlyForAnExporter) {
    // The clipboard inside the process stands for the desktop's.
    NGClipboard::SetBackend(nullptr);
    LogOn(new CViewerOnlyAuthority);
    EXPECT_FALSE(Update(Ids::COPY).enabled);
    EXPECT_FALSE(Update(Ids::PRINT).enabled);
    Command(Ids::COPY);
    std::string bytes;
    EXPECT_FALSE(NGClipboard::GetProcessClipboardData(8, &bytes)) << "a disabled command is dropped";
    EXPECT_EQ(NTest::AuditRecords(), "");

    CAuthority::Instance()->LogOff();
    LogOn(new CNoAuthority);
    EXPECT_TRUE(Update(Ids::COPY).enabled);
    Command(Ids::COPY);
    ASSERT_TRUE(NGClipboard::GetProcessClipboardData(8, &bytes));
    const CVCopyBitmap bitmap(m_context->GetSurface(), true);
    std::vector<unsigned char> dib(static_cast<std::size_t>(bitmap.GetDibLength()));
    ASSERT_TRUE(bitmap.WriteDib(dib.data()));
    EXPECT_EQ(bytes, std::string(dib.begin(), dib.end()));
    EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|" + StudyUID() + "\n");
}

TEST_F(ViewportCommands, SaveImageAsBitmapWritesTheShownPictureThatImageMagickReads) {
    const std::string shown = (m_dir / "shown.bmp");
    const std::string rendered = (m_dir / "rendered.bmp");
    ASSERT_TRUE(m_viewport->SaveImageAsBitmap(CString::FromUtf8(shown), false));
    ASSERT_TRUE(m_viewport->SaveImageAsBitmap(CString::FromUtf8(rendered), true));
    CRect client;
    m_viewport->GetClientRect(&client);
    std::string size;
    ASSERT_EQ(NTest::Run("identify -format '%w %h' '" + shown + "'", &size), 0);
    EXPECT_EQ(size, std::to_string(client.Width()) + " " + std::to_string(client.Height()));
    // The grab: the surface as the device-independent bitmap a copy makes,
    // behind a file header of its own, decoded by ImageMagick as well. Its
    // rows are padded to whole words (196 pixels for 193 shown), so only the
    // shown part of it is compared.
    const std::string grabbed = m_dir / "grab.bmp", grabbedShown = m_dir / "grab_shown.png";
    NTest::WriteGrabBmp(m_context->GetSurface(), grabbed);
    ASSERT_EQ(NTest::Run("convert '" + grabbed + "' -crop " + std::to_string(client.Width()) + "x" +
                         std::to_string(client.Height()) + "+0+0 +repage '" + grabbedShown + "'"),
              0);
    EXPECT_TRUE(NTest::ShotWithin(shown, grabbedShown, 0, "0"));
    // Rendered anew it is a colour picture of the secondary capture's size,
    // opaque (ImageMagick takes the fourth bytes for an alpha channel).
    std::string kind;
    ASSERT_EQ(NTest::Run("identify -format '%[type] %[opaque]' '" + rendered + "'", &kind), 0);
    const std::set<std::string> opaque = {"TrueColor true", "Grayscale true", "TrueColorAlpha true",
                                          "GrayscaleAlpha true"};
    EXPECT_EQ(opaque.count(kind), 1u) << kind;
    // A path that cannot be written fails without a file.
    EXPECT_FALSE(m_viewport->SaveImageAsBitmap(CString::FromUtf8(shown + "/x.bmp"), false));
}

} // namespace
