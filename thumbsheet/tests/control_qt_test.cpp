// The thumbnail index control as a container drives it, with the Qt
// backend offscreen: created by its ProgID after the module registered
// itself, placed in a window, called through IDispatch::Invoke and heard
// through its events. Its dispatch members' answers at their edges, its
// scrolling (32-bit track positions included), where mouse and menu
// commands go, drops asked through AllowDrop, the container's hiding,
// picture requests, and pictures that are malformed or arrive while the
// zoom window's cell goes.
#include "controlhost.h"
#include "picturefake.h"
#include "qtfixture.h"

#include "platform/classreg.h"
#include "platform/ui/scrollbar.h"
#include "testsupport/compiledlocale.h"
#include "testsupport/tempdir.h"
#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/drop.h"
#include "thumbsheet/areas/pictorial.h"
#include "thumbsheet/areas/zoom.h"
#include "thumbsheet/control/thumbctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

// SetUp calls this directly instead of loading a library, so the module's code has to be linked
// into the test itself.
extern "C" HRESULT DllRegisterServer();
extern "C" HRESULT DllUnregisterServer();

namespace {

using NPIHost::Bool;
using NPIHost::Call;
using NPIHost::Long;
using NPIHost::Show;

CComVariant Text(const wchar_t* t) { return CComVariant(t); }

// Every test gets its own registered, created and activated control. Calls that a container would
// make go through d, while ctrl reaches the same object as a C++ class for what IDispatch does not
// tell.
class PIControl : public PIQt {
protected:
    void SetUp() override {
        // The variable comes first, so that registration, the ProgID's lookup and the creation all
        // run with the same value.
        m_env.Set("LUMIVUE_ROOT", m_root.Path());
        ASSERT_EQ(DllRegisterServer(), S_OK);
        m_parent.CreateEx(0, WC_WND, L"container", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 480), nullptr, 0);
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(kThumbSheetProgId, &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)),
                  S_OK);
        // Static casts through COleControl adjust the pointer from the interface to the class.
        // This works only because the object lives in this process without a proxy. The pointer
        // holds no reference of its own and is good only as long as d keeps the control alive.
        ctrl = static_cast<CThumbSheetCtrl*>(static_cast<COleControl*>(d.get()));
        CComPtr<IConnectionPointContainer> points;
        ASSERT_EQ(d->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)), S_OK);
        ASSERT_EQ(points->FindConnectionPoint(kThumbSheetEvents, &m_point), S_OK);
        sink = new NPIHost::CSink;
        // The sink is connected before the control is placed, so events raised during activation
        // are recorded as well.
        ASSERT_EQ(m_point->Advise(sink, &m_cookie), S_OK);
        ASSERT_EQ(d->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&place)), S_OK);
        Place(400, 480);
    }
    // Runs even when an ASSERT in SetUp gave up halfway, which is why the connection point and the
    // in-place object are tested first. The sink is disconnected before anything else: its answer
    // may refer to locals of a test body that has already returned. The control is then
    // deactivated and released while its parent window still exists.
    void TearDown() override {
        if (m_point) m_point->Unadvise(m_cookie);
        m_point.Release();
        if (place) place->InPlaceDeactivate();
        place.Release();
        d.Release();
        m_parent.DestroyWindow();
        CoFreeUnusedLibraries();
    }
    void Place(int width, int height) {
        const CRect r(0, 0, width, height);
        // Activating a control that is already in place gives it the new rectangle, so tests call
        // this again to resize it. A failed ASSERT leaves only this function; the caller carries
        // on.
        ASSERT_EQ(place->InPlaceActivate(m_parent.m_hWnd, &r), S_OK);
    }
    // One study "st" with one series "se" of n single-frame images "i0" ... .
    void Fill(int n, int minSize) {
        // The size option is set before there is any content, and the Update at the end builds the
        // areas from the records. Call this once per test, since a second "st" would be refused as
        // a UID already present.
        Call(d, kDispSetOption, {Long(109), Long(minSize)});
        Call(d, kDispAddStudy, {Text(L"st"), Text(L"")});
        Call(d, kDispAddSeries, {Text(L"st"), Text(L"se"), Text(L"")});
        std::wstring uids;
        // The control takes a list of UIDs separated by backslashes: n = 3 gives i0\i1\i2, and n =
        // 0 an empty text.
        for (int i = 0; i < n; ++i) uids += (i ? L"\\i" : L"i") + std::to_wstring(i);
        Call(d, kDispAddImages, {Text(L"se"), Text(uids.c_str()), Long(1), Text(L""), Text(L"")});
        Call(d, kDispUpdate);
    }
    int Pos() const { return ctrl->GetScrollPos(); }
    void Scroll(int code, int track = 0) {
        // The message has room for only 16 bits of the position: 70000 would arrive as 4464. The
        // bar therefore gets the full value first, where the control can read it while it handles
        // the message.
        if (CScrollBar* bar = ctrl->GetScrollBar()) bar->SetTrackPos(track);
        ctrl->SendMessage(ctrl->IsVertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(static_cast<WORD>(code),
                                                                                    static_cast<WORD>(track & 0xFFFF)));
    }
    // A paint of the whole window, as the display asks for it.
    void Paint() {
        ctrl->Invalidate(FALSE);
        ctrl->SendMessage(WM_PAINT);
    }
    // The rectangle is relative to the window and so moves with the scroll position. Ask for it
    // again after scrolling, resizing or an Update.
    CRect CellOf(const wchar_t* image) {
        const std::string r = Show(Call(d, kDispGetAreaRect, {Text(image), Long(9)}));
        CRect rect;
        std::sscanf(r.c_str(), "%d,%d,%d,%d", &rect.left, &rect.top, &rect.right, &rect.bottom);
        return rect;
    }

    // Members are destroyed in reverse order, so m_env goes while the directory of m_root still
    // exists.
    NTest::CTempDir m_root;
    NTest::CScopedEnv m_env;
    CWnd m_parent;
    CComPtr<IDispatch> d;
    CThumbSheetCtrl* ctrl = nullptr;
    CComPtr<NPIHost::CSink> sink;
    CComPtr<IOleInPlaceObject> place;
    CComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

// Takes the picture over and returns a copy of its bytes, which the tests can then cut and patch.
// The pointer must not be null.
std::vector<BYTE> Bytes(std::unique_ptr<std::vector<BYTE>> p) { return *p; }

} // namespace

// Each row is one call after the rows before it; its result as text.
TEST_F(PIControl, DispatchMembersAnswerAtTheirEdges) {
    std::vector<BYTE> good = Bytes(Picture(100, 50));
    // Only the end of the pixel rows is missing; the header still announces the full 100 x 50.
    std::vector<BYTE> truncated(good.begin(), good.end() - 7);
    CComVariant twoDims;
    {
        // The elements are bytes, as a picture needs, so the number of dimensions is the only
        // thing left to refuse. The variant owns the array and frees it when it goes.
        SAFEARRAYBOUND b[2] = {{2, 0}, {2, 0}};
        twoDims.vt = VT_ARRAY | VT_UI1;
        twoDims.parray = SafeArrayCreate(VT_UI1, 2, b);
    }
    struct SRow {
        const char* what;
        DISPID id;
        std::vector<CComVariant> args;
        // The result as Show writes it: a failed call reads "error" with its HRESULT, and an empty
        // text stands for no value as well as for an empty string.
        const char* expected;
    };
    // Order matters, as later rows read what earlier ones stored. Image m has the frame numbers 5
    // and 7, so a highlight on m/7 is read back as m/1, its position. Image lists are split at
    // backslashes when added, but selections and answers use commas. The colour 0x123456 comes
    // back in decimal as 1193046.
    const SRow rows[] = {
        {"a new study", kDispAddStudy, {Text(L"st"), Text(L"Chest")}, "true"},
        {"the same UID again", kDispAddStudy, {Text(L"st"), Text(L"Other")}, "false"},
        {"a UID differing only in case", kDispAddStudy, {Text(L"ST"), Text(L"")}, "true"},
        {"studies in order", kDispGetStudiesInPictorial, {}, "st,ST"},
        {"series", kDispAddSeries, {Text(L"st"), Text(L"se"), Text(L"")}, "true"},
        {"series of an absent study", kDispAddSeries, {Text(L"no"), Text(L"se2"), Text(L"")}, "false"},
        {"series already in the study", kDispAddSeries, {Text(L"st"), Text(L"se"), Text(L"")}, "false"},
        {"three images, two descriptions",
         kDispAddImages,
         {Text(L"se"), Text(L"a\\b\\c"), Long(2), Text(L""), Text(L"one\\two")},
         "true"},
        {"images with listed frame numbers", kDispAddImages,
         {Text(L"se"), Text(L"m"), Long(0), Text(L"5,7"), Text(L"")}, "true"},
        {"a single-frame image", kDispAddImages, {Text(L"se"), Text(L"s"), Long(1), Text(L""), Text(L"")}, "true"},
        {"images of an absent series", kDispAddImages, {Text(L"no"), Text(L"x"), Long(1), Text(L""), Text(L"")},
         "false"},
        {"images in order", kDispGetImagesInSeries, {Text(L"se")}, "a,b,c,m,s"},
        {"frames of an image", kDispGetImageFrameCount, {Text(L"c")}, "2"},
        {"frames of the listed numbers", kDispGetImageFrameCount, {Text(L"m")}, "2"},
        {"frames of an absent image", kDispGetImageFrameCount, {Text(L"zz")}, "-1"},
        {"series of an absent study", kDispGetSeriesInStudy, {Text(L"no")}, ""},
        {"images of an absent series", kDispGetImagesInSeries, {Text(L"no")}, ""},
        {"selecting nothing", kDispSelectImages, {Text(L""), Bool(true)}, "true"},
        {"no selection", kDispGetSelectedImages, {}, ""},
        {"a frame number is ignored", kDispSelectImages, {Text(L"a/3,b"), Bool(true)}, "true"},
        {"both selected", kDispGetSelectedImages, {}, "a,b"},
        {"three pieces and unknown UIDs skipped", kDispSelectImages, {Text(L"a/1/2,zz"), Bool(false)}, "true"},
        {"selection unchanged", kDispGetSelectedImages, {}, "a,b"},
        {"an empty list to deselect", kDispSelectImages, {Text(L""), Bool(false)}, "true"},
        {"the whole selection cleared", kDispGetSelectedImages, {}, ""},
        {"selected again", kDispSelectImages, {Text(L"a,b"), Bool(true)}, "true"},
        {"an image alone marks its first frame", kDispHighlightFrames, {Text(L"a"), Bool(true)}, "true"},
        {"a frame by its number, not its place", kDispHighlightFrames, {Text(L"m/7"), Bool(true)}, "true"},
        {"a series", kDispHighlightFrames, {Text(L"se"), Bool(true)}, "true"},
        {"highlighted series and frames by position", kDispGetHighlightedFrames, {}, "se,a/0,m/1"},
        {"font option text", kDispGetOptionStr, {Long(105)}, ""},
        {"normal font text", kDispGetOptionStr, {Long(108)}, ""},
        {"font set", kDispSetOptionStr, {Long(105), Text(L"Arial,12,700,0")}, "true"},
        {"font text still empty", kDispGetOptionStr, {Long(105)}, ""},
        {"unknown option", kDispSetOption, {Long(999), Long(1)}, "false"},
        {"an option", kDispSetOption, {Long(101), Long(1)}, "true"},
        {"read back", kDispGetOption, {Long(101)}, "1"},
        {"display mode of an absent series", kDispGetSeriesDisplayMode, {Text(L"no")}, "-1"},
        {"frame display mode of an absent image", kDispGetMultiFrameDisplayMode, {Text(L"no")}, "-1"},
        {"collapsing an absent study", kDispSetStudyCollapsed, {Text(L"no"), Bool(true)}, "false"},
        {"clearing an absent study", kDispClearStudy, {Text(L"no")}, "false"},
        {"clearing an absent series", kDispClearSeries, {Text(L"no")}, "false"},
        {"removing an absent study", kDispRemoveStudy, {Text(L"no")}, "false"},
        {"removing an absent series", kDispRemoveSeries, {Text(L"no")}, "false"},
        {"describing an absent series", kDispSetSeriesDescription, {Text(L"no"), Text(L"x")}, "false"},
        {"the tree follows the content", kDispUpdate, {}, ""},
        {"unknown area type", kDispGetAreaRect, {Text(L"a"), Long(99)}, ""},
        {"cell of an absent image", kDispGetAreaRect, {Text(L"zz"), Long(9)}, ""},
        {"two entries for one cell", kDispGetAreaRect, {Text(L"a,b"), Long(9)}, ""},
        {"frame group of a single-frame image", kDispGetAreaRect, {Text(L"s"), Long(7)}, ""},
        {"a picture for a frame", kDispSetThumbnail, {Text(L"a"), Long(0), NPIHost::Array(good), Long(0)}, "true"},
        {"a frame number that is not there", kDispSetThumbnail,
         {Text(L"a"), Long(9), NPIHost::Array(good), Long(0)}, "false"},
        {"an array of two dimensions", kDispSetThumbnail, {Text(L"a"), Long(0), twoDims, Long(0)}, "false"},
        {"an array of 16-bit elements", kDispSetThumbnail,
         {Text(L"a"), Long(0), NPIHost::Array(good, VT_UI2), Long(0)}, "false"},
        {"a text for a picture", kDispSetThumbnail, {Text(L"a"), Long(0), Text(L"x"), Long(0)}, "false"},
        {"rows cut short", kDispSetThumbnail, {Text(L"a"), Long(0), NPIHost::Array(truncated), Long(0)}, "false"},
        {"the zoom window's picture without one", kDispSetThumbnail,
         {Text(L"a"), Long(0), NPIHost::Array(good), Long(1)}, "false"},
        {"AllowDrop written", kDispAllowDrop, {Bool(true)}, ""},
        {"a colour", kDispSetColor, {Long(3), Long(0x123456)}, ""},
        {"read back", kDispGetColor, {Long(3)}, "1193046"},
        {"AboutBox is declared, not bound", kDispAboutBox, {}, "error 0x80020003"},
        {"a DISPID past the map", 40, {}, "error 0x80020003"},
        {"a text that is no number", kDispGetOption, {Text(L"x")}, "error 0x80020005"},
        {"everything removed", kDispRemoveAll, {}, ""},
        {"no study left", kDispGetStudiesInPictorial, {}, ""},
    };
    for (const SRow& row : rows) {
        // AllowDrop is the one property in the table and must be invoked as a put; every other row
        // is a method call.
        const WORD flags = row.id == kDispAllowDrop ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD;
        EXPECT_EQ(Show(Call(d, row.id, row.args, flags)), row.expected) << row.what;
    }
    // The value written in the table is still there after RemoveAll, which clears the content and
    // not this property.
    EXPECT_EQ(Show(Call(d, kDispAllowDrop, {}, DISPATCH_PROPERTYGET)), "true");
}

// A 400 x 480 window over content far longer than 65535 pixels.
TEST_F(PIControl, ScrollingFollowsTheBarExactly) {
    Fill(2400, 100);
    const int extent = ctrl->GetRoot()->GetRect().Height();
    // The furthest position is extent - 480, so the content must be longer than 70480 for a track
    // to 70000 to be reached and not cut back.
    ASSERT_GT(extent, 70000 + 480);
    ASSERT_TRUE(ctrl->IsScrollBarShown());
    ASSERT_TRUE(ctrl->IsScrollBarVertical());
    // A line is 48, a tenth of the window's 480, and a page is the full 480: 0, 48, 528 and back.
    // The end of scrolling keeps the position although its track is 0. Tracks outside the range
    // are held to its ends: 1 << 30 becomes extent - 480, and -5 becomes 0.
    const struct {
        int code, track, pos;
    } steps[] = {
        {SB_LINEDOWN, 0, 48},  {SB_PAGEDOWN, 0, 528},          {SB_PAGEUP, 0, 48},
        {SB_LINEUP, 0, 0},     {SB_LINEUP, 0, 0},              {SB_THUMBTRACK, 70000, 70000},
        {SB_ENDSCROLL, 0, 70000}, {SB_THUMBPOSITION, 1 << 30, extent - 480}, {SB_THUMBTRACK, -5, 0},
    };
    for (const auto& s : steps) {
        Scroll(s.code, s.track);
        EXPECT_EQ(Pos(), s.pos) << "code " << s.code << " track " << s.track;
    }
    SCROLLINFO info;
    ctrl->GetScrollBar()->GetScrollInfo(&info);
    // The bar carries the content's length and the window's height as its page, the same two
    // values that limit the position to extent - 480.
    EXPECT_EQ(info.nMax, extent);
    EXPECT_EQ(info.nPage, 480u);

    // Into view: the last image's cell ends at the window's bottom; back to
    // the start with no image; an image without frame 0 moves nothing.
    Call(d, kDispSetActiveViewport, {Text(L"i2399,i0")});
    // The list also names i0 at the other end of the content, but the position follows i2399, the
    // first entry.
    EXPECT_EQ(CellOf(L"i2399").bottom, 480);
    Call(d, kDispAddImages, {Text(L"se"), Text(L"late"), Long(0), Text(L"3"), Text(L"")});
    Call(d, kDispUpdate);
    // Read after the Update, so that nothing but the call under test can account for a difference.
    const int before = Pos();
    Call(d, kDispSetActiveViewport, {Text(L"late")});
    EXPECT_EQ(Pos(), before);
    Call(d, kDispSetActiveViewport, {Text(L"")});
    EXPECT_EQ(Pos(), 0);

    // Wider than high: the content runs sideways under a lying bar.
    Place(600, 300);
    EXPECT_FALSE(ctrl->IsVertical());
    ASSERT_TRUE(ctrl->IsScrollBarShown());
    EXPECT_FALSE(ctrl->IsScrollBarVertical());
    // The bar's own style has to change with the direction, not only the control's idea of it.
    EXPECT_EQ(ctrl->GetScrollBar()->GetStyle() & SBS_VERT, 0u);
    // Lines now follow the width: a tenth of 600 moves the content from 0 to 60.
    Scroll(SB_LINEDOWN);
    EXPECT_EQ(Pos(), 60);

    // No Update follows here: removing the content must by itself hide the bar and bring the
    // position back from 60 to 0.
    Call(d, kDispRemoveAll);
    EXPECT_FALSE(ctrl->IsScrollBarShown());
    EXPECT_EQ(Pos(), 0);
}

// With the thumbnail size held at 100 by a window 100 wide, content exactly
// as long as the window needs no bar; one pixel less does.
TEST_F(PIControl, ContentAsLongAsTheWindowNeedsNoBar) {
    // The window starts far taller than five images need, so their length is measured without a
    // bar taking up room.
    Place(100, 2000);
    Fill(5, 100);
    const int extent = ctrl->GetRoot()->GetRect().Height();
    ASSERT_LT(extent, 2000);
    // Only the height changes. The width stays at 100, so the thumbnails keep their size and the
    // content keeps the length just measured, which the check on the root confirms.
    Place(100, extent);
    EXPECT_FALSE(ctrl->IsScrollBarShown());
    EXPECT_EQ(ctrl->GetRoot()->GetRect().Height(), extent);
    Place(100, extent - 1);
    EXPECT_TRUE(ctrl->IsScrollBarShown());
}

// The control as its drop target's host: the host answers CheckDrop through
// AllowDrop, which is cleared before every event so that one yes is not
// taken for the next drag-over; DoDrop names the image in front of which
// the drop goes; a drag near an end scrolls one line each time.
TEST_F(PIControl, DropsAreAnsweredThroughAllowDropAndScrollByLine) {
    Fill(2400, 100);
    Call(d, kDispSetOption, {Long(100), Long(1)});
    // The sink has already recorded the event when it calls this, so a count of 1 means the first
    // CheckDrop. That one is answered with yes and later ones not at all, which must then count as
    // no.
    sink->answer = [this](const NPIHost::SEvent& e) {
        if (e.id == kEventCheckDrop && sink->Count(kEventCheckDrop) == 1)
            Call(d, kDispAllowDrop, {Bool(true)}, DISPATCH_PROPERTYPUT);
    };
    COleDataObject data;
    const std::string text = "i3,i4";
    data.SetData(NPIDrag::Format(), std::vector<BYTE>(text.begin(), text.end() + 1));
    CPIDropTarget* target = ctrl->GetDropTarget();
    ASSERT_NE(target, nullptr);
    const CRect cell = CellOf(L"i0");
    // Three pixels in from the cell's left edge is the near half, so the drop goes in front of i0
    // itself.
    const CPoint left(cell.left + 3, cell.CenterPoint().y);
    EXPECT_EQ(target->OnDragOver(ctrl, &data, 0, left), DROPEFFECT_MOVE);
    // The same point and data as the call before, now refused: the earlier yes was cleared before
    // the second event was raised.
    EXPECT_EQ(target->OnDragOver(ctrl, &data, 0, left), DROPEFFECT_NONE);
    EXPECT_EQ(Show(Call(d, kDispAllowDrop, {}, DISPATCH_PROPERTYGET)), "false");
    ASSERT_EQ(sink->Count(kEventCheckDrop), 2);
    // The closing zero of the dragged data is gone by the time the text reaches the container; the
    // second argument names the series under the pointer.
    EXPECT_EQ(sink->events.back().args, (std::vector<std::string>{"i3,i4", "se"}));
    EXPECT_TRUE(target->OnDrop(ctrl, &data, DROPEFFECT_MOVE, left));
    ASSERT_EQ(sink->Count(kEventDoDrop), 1);
    // The third argument is the image in front of which the dropped ones go. The control only
    // reports the drop here, and the container has to move the images itself if it wants them
    // moved.
    EXPECT_EQ(sink->events.back().args, (std::vector<std::string>{"i3,i4", "se", "i0"}));

    const struct {
        int y, pos;
    } steps[] = {{480 - 5, 48}, {480 - 5, 96}, {5, 48}, {240, 48}, {0, 0}, {0, 0}};
    // The position carries over from row to row: two drags 5 pixels from the bottom give 48 and
    // 96, one near the top goes back to 48, and the middle at 240 leaves it. At y = 0 it reaches 0
    // and stays there. Scrolling never allows a drop by itself, so the effect is always none.
    for (const auto& s : steps) {
        EXPECT_EQ(target->OnDragScroll(ctrl, 0, CPoint(50, s.y)), DROPEFFECT_NONE);
        EXPECT_EQ(Pos(), s.pos) << "at y " << s.y;
    }
}

TEST_F(PIControl, MouseAndCommandsGoToTheAreaClicked) {
    Fill(3, 100);
    const CRect cell = CellOf(L"i1");
    ASSERT_FALSE(cell.IsRectEmpty());
    // Below the content: nothing captured, nothing clicked.
    ctrl->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 470));
    // A press that hits no area must not capture the mouse, or the window would go on receiving
    // moves and releases that belong to nobody.
    EXPECT_EQ(ctrl->GetCaptureArea(), nullptr);
    EXPECT_EQ(ctrl->GetLastClickedArea(), nullptr);
    EXPECT_NE(CWnd::GetCapture(), ctrl);
    ctrl->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 470));

    const LPARAM at = MAKELPARAM(static_cast<WORD>(cell.CenterPoint().x), static_cast<WORD>(cell.CenterPoint().y));
    ctrl->SendMessage(WM_LBUTTONDOWN, 0, at);
    CPIArea* clicked = ctrl->GetLastClickedArea();
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->GetType(), kAreaFrame);
    // The press captures the mouse for the window, so that a release outside it still arrives and
    // ends the click.
    EXPECT_EQ(CWnd::GetCapture(), ctrl);
    ctrl->SendMessage(WM_LBUTTONUP, 0, at);
    // The release gives up both captures, the area's and the window's. The last clicked area is
    // kept, as menu commands still need it.
    EXPECT_EQ(ctrl->GetCaptureArea(), nullptr);
    EXPECT_NE(CWnd::GetCapture(), ctrl);
    EXPECT_EQ(sink->Count(kEventSelectImage), 1) << "the host's texts by reference are freed by the control";

    // The message carries only the command's number. The study, series and image in the event come
    // from the cell clicked last, i1.
    ctrl->SendMessage(WM_COMMAND, 51000);
    ASSERT_EQ(sink->Count(kEventNotifyCommand), 1);
    EXPECT_EQ(sink->events.back().args, (std::vector<std::string>{"st", "se", "i1", "51000"}));
    // The tree made again: the clicked cell is gone and so is the command's target.
    Call(d, kDispUpdate);
    // Update replaces the areas, so a pointer kept to the old cell would dangle. It is cleared
    // instead, and the next command finds no target and raises no event.
    EXPECT_EQ(ctrl->GetLastClickedArea(), nullptr);
    ctrl->SendMessage(WM_COMMAND, 51001);
    EXPECT_EQ(sink->Count(kEventNotifyCommand), 1);
}

TEST_F(PIControl, ContainerHidingShowsTheParentAgain) {
    // The rectangle with -1 on all sides is how the container hides the control here. The parent
    // is hidden beforehand, and only the return to a real rectangle may show it again.
    const CRect hidden(-1, -1, -1, -1), shown(0, 0, 400, 480);
    m_parent.ShowWindow(SW_HIDE);
    ASSERT_EQ(place->SetObjectRects(&hidden, &hidden), S_OK);
    EXPECT_FALSE(m_parent.IsWindowVisible());
    ASSERT_EQ(place->SetObjectRects(&shown, &shown), S_OK);
    EXPECT_TRUE(m_parent.IsWindowVisible());
    CRect r;
    ctrl->GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, so only the size is compared and not the place.
    EXPECT_EQ(r.Size(), CSize(400, 480));
}

// One request per shown frame and size; the host answers inside the event.
TEST_F(PIControl, FramesAskOncePerSizeAndTakeTheAnswer) {
    std::vector<std::string> answered;
    // The lambda holds answered by reference and stays in the sink after the test returns;
    // TearDown disconnects the sink before anything could call it again.
    sink->answer = [&](const NPIHost::SEvent& e) {
        if (e.id != kEventRequestThumbnail) return;
        // The first argument is a path such as "st;se;i0", of which the part after the last
        // semicolon is the image. Without a semicolon rfind gives npos, and npos + 1 wraps to 0,
        // which takes the whole text.
        const std::string image = e.args[0].substr(e.args[0].rfind(';') + 1);
        // The picture is made in exactly the size requested, so the frame has nothing left to ask
        // for at the next paint.
        const std::vector<BYTE> bytes = Bytes(Picture(std::stoi(e.args[2]), std::stoi(e.args[3])));
        // This calls back into the control while it is still painting the cell that asked, so
        // SetThumbnail has to work in the middle of a paint.
        answered.push_back(Show(Call(d, kDispSetThumbnail,
                                     {CComVariant(CString::FromUtf8(image).GetString()), Long(std::stoi(e.args[1])),
                                      NPIHost::Array(bytes), Long(0)})));
    };
    Fill(3, 100);
    Paint();
    ASSERT_EQ(sink->Count(kEventRequestThumbnail), 3);
    EXPECT_EQ(answered, std::vector<std::string>(3, "true"));
    const std::string size = sink->events.back().args[2] + "x" + sink->events.back().args[3];
    Paint();
    EXPECT_EQ(sink->Count(kEventRequestThumbnail), 3) << "pictures held at that size are not asked again";
    // A narrower window changes the size of the cells, so the pictures held no longer fit and each
    // of the three frames asks once more: 3 + 3 = 6.
    Place(300, 480);
    Paint();
    ASSERT_EQ(sink->Count(kEventRequestThumbnail), 6);
    EXPECT_NE(sink->events.back().args[2] + "x" + sink->events.back().args[3], size);
}

// Under AddressSanitizer: the zoom window's cell goes with an Update while
// it is open, and pictures that are no pictures are refused whole.
TEST_F(PIControl, ZoomOpenAcrossUpdateAndMalformedPicturesStayClean) {
    Fill(3, 100);
    const CPoint centre = CellOf(L"i0").CenterPoint();
    // No area is handed over, only a point inside the cell of i0; the checks below make sure that
    // the zoom window has found an area before the Update takes it away.
    ctrl->OpenZoom(nullptr, centre.x, centre.y);
    CPIZoomWnd* zoom = ctrl->GetRoot()->GetZoom();
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(zoom->GetArea(), nullptr);
    zoom->UpdateWindow();
    // The zoom window itself outlives the Update, so the same pointer is used again below; only
    // its link to the cell is cut.
    Call(d, kDispUpdate);
    EXPECT_EQ(zoom->GetArea(), nullptr) << "the cell it showed is gone";
    // Forces a paint without an area, the moment at which a pointer left over from the old tree
    // would be read.
    zoom->Invalidate(FALSE);
    zoom->UpdateWindow();
    // The picture is well formed and the last argument directs it to the zoom window, so the
    // missing cell is the only ground for refusal.
    EXPECT_EQ(Show(Call(d, kDispSetThumbnail, {Text(L"i0"), Long(0), NPIHost::Array(Bytes(Picture(8, 8))), Long(1)})),
              "false");

    std::vector<BYTE> good = Bytes(Picture(16, 16));
    // Puts one 32-bit value, lowest byte first as in a bitmap header, over a copy of the good
    // picture: 100000 is written as A0 86 01 00. The offsets used are the header's width at 4,
    // height at 8 and number of colours at 32. A picture shorter than the 40-byte header comes
    // back unchanged, as the copy could run past its end.
    auto with = [&](int at, std::uint32_t v) {
        std::vector<BYTE> b = good;
        if (b.size() < 40) return b;
        const BYTE le[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                            static_cast<BYTE>(v >> 24)};
        std::copy(std::begin(le), std::end(le), b.begin() + at);
        return b;
    };
    // Each entry breaks one thing and keeps the rest valid. 100000 colours of 4 bytes need 400000
    // bytes, far more than a 16 x 16 picture holds. The width 0x7FFFFFFF makes the size of a row
    // overflow 32 bits. 0xFFFFFFF0 reads as -16, right but for its sign. The height 0x80000000 has
    // no positive counterpart in an int, so turning its sign overflows.
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
    } bad[] = {
        {"nothing", {}},
        {"a header cut short", std::vector<BYTE>(good.begin(), good.begin() + 20)},
        {"rows cut short", std::vector<BYTE>(good.begin(), good.end() - 1)},
        {"a colour table past the end", with(32, 100000)},
        {"a huge width", with(4, 0x7FFFFFFF)},
        {"a negative width", with(4, 0xFFFFFFF0)},
        {"a height of the most negative int", with(8, 0x80000000)},
    };
    for (const auto& b : bad)
        EXPECT_EQ(Show(Call(d, kDispSetThumbnail, {Text(L"i0"), Long(0), NPIHost::Array(b.bytes), Long(0)})), "false")
            << b.what;
    // After all the refusals the cells must still paint, with nothing of the rejected data kept.
    Paint();
    ctrl->CloseZoom();
}
