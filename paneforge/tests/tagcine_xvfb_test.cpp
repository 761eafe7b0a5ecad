// The cine-frame tagging dialog on a real X display (Xvfb), driven by
// xdotool while it runs modal over a cine of two series: the series row
// follows its images' check boxes, OK (and Escape) stay refused while no
// frame plays, and a cine over one series shows only the image list, with
// the frame column only where an image gives several frames.
#include "paneforge/framework/dlgtagcine.h"

#include "cinetest.h"
#include "modal_xvfb_fixture.h"
#include "modelcore/series.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The dialog is recognised by this number, which is compared with the window's "ID" property.
constexpr UINT kTagCineTemplate = 10551;
constexpr int kSeriesList = 1138, kImageList = 1125;

// Returns null until the dialog is visible, so callers on a timer can simply try again at the next
// tick. Windows without the property are skipped.
CWnd* TagCineDialog() {
    for (CWnd* w : NUi::GetTopLevelWindows()) {
        void* id = w->GetProp(L"ID");
        if (id && w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(id) == kTagCineTemplate) return w;
    }
    return nullptr;
}

// The cast is unchecked, so the id has to be that of a list control.
CListCtrl* List(CWnd* dialog, int id) { return static_cast<CListCtrl*>(dialog->GetDlgItem(id)); }

std::vector<bool> Checks(CWnd* dialog, int id) {
    std::vector<bool> out;
    for (int r = 0; r < List(dialog, id)->GetItemCount(); ++r) out.push_back(List(dialog, id)->GetCheck(r) != FALSE);
    return out;
}

// The number of columns is not asked for; the loop ends when GetColumn fails on the first index
// past the last. The buffer is made anew for each column, and a heading is read up to its 64
// characters, terminator included.
std::vector<std::string> Headings(CWnd* dialog, int id) {
    std::vector<std::string> out;
    for (int c = 0;; ++c) {
        wchar_t text[64] = {};
        LVCOLUMNW column;
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = 64;
        if (!List(dialog, id)->GetColumn(c, &column)) return out;
        out.push_back(CString(text).ToUtf8());
    }
}

// The numbers are zero-based positions in the cine and run on across its series.
std::vector<int> SelectedFrames(const CVCineContext& cine) {
    std::vector<int> out;
    for (int i = 0; i < cine.GetFrameCount(); ++i)
        if (cine.IsFrameSelected(i)) out.push_back(i);
    return out;
}

// xdotool merely sends the input. The dialog handles it after the calling step has returned to the
// event loop, so the effect has to be checked in a later step. A failed command is recorded with
// its output but does not stop the test.
void Xdotool(const std::string& args) {
    std::string out;
    EXPECT_EQ(NTest::Run("xdotool " + args + " 2>&1", &out), 0) << args << ": " << out;
}

// A list row, on the screen where Qt draws it: its check box, or its texts.
void ClickRow(CWnd* dialog, int listId, int row, bool onCheckBox) {
    CRect r;
    List(dialog, listId)->GetWindowRect(&r);
    // The widget under the centre of the list is the tree's viewport, so its parent is the tree. A
    // different widget in that place makes the cast give null, and the assertion then ends the
    // click.
    auto* tree = qobject_cast<QTreeWidget*>(QApplication::widgetAt(r.CenterPoint().x, r.CenterPoint().y)->parentWidget());
    ASSERT_NE(tree, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualItemRect(tree->topLevelItem(row));
    // Without this feature the style sees an item with no check box and has no proper rectangle
    // for one.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    // The style is asked for the position, since the place and size of the box depend on it.
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    // The rectangles are relative to the viewport while xdotool needs screen coordinates. The
    // centre of the row lies on its texts, so clicking there moves the focus without ticking the
    // box.
    const QPoint at = tree->viewport()->mapToGlobal(onCheckBox ? box.center() : option.rect.center());
    Xdotool("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
}

// Series of single-frame images, in cine order.
struct CTwoSeries {
    // Gives five frames: 0 to 2 belong to "Head", 3 and 4 to "Chest". Image numbers start again at
    // 1 in each series, so they differ from the positions in the cine.
    CTwoSeries() {
        const std::pair<const wchar_t*, int> made[] = {{L"Head", 3}, {L"Chest", 2}};
        for (const auto& [description, count] : made) {
            auto s = std::make_unique<CDSeries>();
            s->SetDescription(description);
            for (int n = 1; n <= count; ++n) {
                auto image = NTest::GreyImage({n, n, n, n}, 8, false, PI_MONOCHROME2, nullptr, 2);
                image->SetImageNumber(n);
                // The context takes the bare pointer before the image is moved into the series.
                // The move transfers ownership and leaves the image at the same address.
                frames.Add(new CVImageContext(image.get(), 0, static_cast<IVContextLoader*>(nullptr)));
                s->AddImageAtEnd(std::move(image), CGUID());
            }
            series.push_back(std::move(s));
        }
    }
    // Owns the images that frames refers to. Members are destroyed in reverse order, so the
    // contexts held by frames are released before the images.
    std::vector<std::unique_ptr<CDSeries>> series;
    RGR<CVImageContext> frames;
};

class TagCineOnX : public NTest::CModalOnX {
protected:
    // Each step waits for its condition, then acts; a stalled dialog is
    // left through the cine's last resort (all frames selected, then OK).
    struct SStep {
        // Polled at each tick while the dialog is visible; it should look without changing
        // anything.
        std::function<bool()> ready;
        // Runs once, with the dialog's window, as soon as its condition holds.
        std::function<void(CWnd*)> act;
    };
    // DoModal blocks until the dialog closes, so the steps run from a timer inside its event loop,
    // at most one per tick. A step can thus see what the input of the step before has caused.
    INT_PTR RunModal(CVCineContext* cine, std::vector<SStep> steps) {
        CUIDlgTagCineImages dialog(cine, nullptr);
        std::size_t next = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        QObject::connect(&m_timer, &QTimer::timeout, [&] {
            CWnd* shown = TagCineDialog();
            if (!shown) return;
            if (std::chrono::steady_clock::now() > deadline) {
                m_timer.stop();
                ADD_FAILURE() << "the dialog stalled at step " << next;
                // OK is refused while no frame is selected, so all are selected before it is sent.
                // Otherwise a stalled test could leave the dialog open for good.
                for (int i = 0; i < cine->GetFrameCount(); ++i) cine->SelectFrame(i, true);
                // Posted, so that the timer callback returns before the dialog begins to close.
                shown->PostMessage(WM_COMMAND, IDOK);
                return;
            }
            if (next >= steps.size() || !steps[next].ready()) return;
            // The index moves on before the step runs, so the same step cannot start twice.
            steps[next++].act(shown);
        });
        m_timer.start(100);
        const INT_PTR result = dialog.DoModal();
        m_timer.stop();
        // The callback refers to local variables of this function and has to be gone before they
        // are.
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        // Also catches a dialog that closed too early, with steps still waiting.
        EXPECT_EQ(next, steps.size()) << "steps done";
        return result;
    }

    // Shared by the cines of a test and, as a member of the fixture, alive longer than the local
    // references to them.
    NTest::CBufferViewport m_viewport;
};

TEST_F(TagCineOnX, SeriesRowFollowsItsImagesAndNothingClosesWhileNoFramePlays) {
    CTwoSeries two;
    ref_ptr<CVCineContext> cine(new CVCineContext(&m_viewport));
    cine->Init(two.frames, nullptr);
    ASSERT_TRUE(cine->IsCineMultiSeries());
    // Frames 1 to 4 are switched off and frame 0 stays, so "Head" has one checked image and
    // "Chest" none.
    for (int frame : {1, 2, 3, 4}) cine->SelectFrame(frame, false); // "Head" keeps its first image only
    using B = std::vector<bool>;
    using S = std::vector<std::string>;
    // Kept from the first step, because the conditions take no argument and later steps compare
    // the dialog with it.
    CWnd* d = nullptr;
    const INT_PTR result = RunModal(cine.get(), {
        {[] { return true; },
         [&](CWnd* shown) {
             d = shown;
             EXPECT_TRUE(List(d, kSeriesList)->IsWindowVisible());
             // One playing image is enough for a series row to be checked.
             EXPECT_EQ(Checks(d, kSeriesList), B({true, false}));
             EXPECT_EQ(List(d, kSeriesList)->GetItemText(1, 1).ToUtf8(), "Chest");
             EXPECT_EQ(Headings(d, kImageList), S({"Image", "Image No.", "Acquisition", "Slice Location"}))
                 << "single-frame images: no frame column";
             // The "Image" column shows the one-based position in the cine, padded to three
             // characters: frame 2 reads "  3".
             EXPECT_EQ(List(d, kImageList)->GetItemText(2, 0).ToUtf8(), "  3");
             EXPECT_EQ(List(d, kImageList)->GetItemText(2, 2).ToUtf8(), "-") << "no acquisition number";
             EXPECT_EQ(Checks(d, kImageList), B({true, false, false}));
             EXPECT_TRUE(d->GetDlgItem(IDOK)->IsWindowEnabled());
             ClickRow(d, kImageList, 0, true); // the series' last checked image
         }},
        {[&] { return !List(d, kImageList)->GetCheck(0); },
         [&](CWnd*) {
             EXPECT_EQ(Checks(d, kSeriesList), B({false, false})) << "its row follows";
             EXPECT_TRUE(SelectedFrames(*cine).empty());
             EXPECT_FALSE(d->GetDlgItem(IDOK)->IsWindowEnabled());
             Xdotool("key Escape");
         }},
        {[] { return true; },
         [&](CWnd*) {
             // One tick has passed since the key was sent, so a dialog that accepted Escape would
             // no longer be found here. The assertion leaves this step alone, not the whole test.
             ASSERT_EQ(TagCineDialog(), d) << "Escape is refused while no frame plays";
             ClickRow(d, kImageList, 2, true);
         }},
        {[&] { return List(d, kImageList)->GetCheck(2) != FALSE; },
         [&](CWnd*) {
             // Ticking one image checks the row without selecting the others: frame 2 plays, 0 and
             // 1 stay off.
             EXPECT_EQ(Checks(d, kSeriesList), B({true, false})) << "the first checked image checks its row";
             EXPECT_EQ(SelectedFrames(*cine), std::vector<int>({2}));
             EXPECT_TRUE(d->GetDlgItem(IDOK)->IsWindowEnabled());
             ClickRow(d, kSeriesList, 1, true); // all of "Chest"
         }},
        {[&] { return Checks(d, kSeriesList) == B({true, true}); },
         [&](CWnd*) {
             // Ticking the row adds both images of "Chest", frames 3 and 4, to frame 2 of "Head".
             EXPECT_EQ(SelectedFrames(*cine), std::vector<int>({2, 3, 4}));
             EXPECT_EQ(Checks(d, kImageList), B({false, false, true})) << "a tick leaves the listed series";
             // A click on the texts, not the box, moves the focus to "Chest". The next step waits
             // until the image list has shrunk from three rows to two.
             ClickRow(d, kSeriesList, 1, false);
         }},
        {[&] { return List(d, kImageList)->GetItemCount() == 2; },
         [&](CWnd*) {
             // The numbering runs on across the series: the first image of "Chest" is frame 3,
             // shown as 4.
             EXPECT_EQ(List(d, kImageList)->GetItemText(0, 0).ToUtf8(), "  4") << "the focused row's images are listed";
             EXPECT_EQ(Checks(d, kImageList), B({true, true}));
             Xdotool("key Return");
         }},
    });
    EXPECT_EQ(result, IDOK);
    // The selection has to survive the closing of the dialog unchanged.
    EXPECT_EQ(SelectedFrames(*cine), std::vector<int>({2, 3, 4}));
}

// Runs the dialog twice over a single series and closes it with OK in its one step.
TEST_F(TagCineOnX, OneSeriesShowsOnlyTheImageListAndTheFrameColumnWhereAnImageHasFrames) {
    const struct {
        const char* what;
        int frames; // of the one image; 0: three single-frame images of one series
        std::vector<std::string> headings;
    } cases[] = {
        {"one single-frame series", 0, {"Image", "Image No.", "Acquisition", "Slice Location"}},
        {"the frames of one image", 2, {"Image", "Image No.", "Frame", "Acquisition", "Slice Location"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built for both cases, although the second does not use its frames; in the first it owns
        // the images.
        CTwoSeries two;
        RGR<CVImageContext> frames;
        std::unique_ptr<CDImage> multi;
        if (c.frames == 0) {
            // The first three frames are those of "Head", so the cine holds one series.
            for (int i = 0; i < 3; ++i) frames.Add(two.frames[i]);
        } else {
            multi = NTest::GreyImage({1, 2, 3, 4}, 8, false, PI_MONOCHROME2, nullptr, 2);
            RG<CFileStore> stores;
            // The single frame's pixel data is added once per frame, giving an image of two
            // identical frames. Their content does not matter here, just their number.
            for (int f = 0; f < c.frames; ++f) stores.Add(multi->GetEncodedPixelData(0));
            multi->SetEncodedPixelData(multi->GetEncodedMetaPixelData(), stores, NDcm::uidTSExplicitLittleEndian);
            ASSERT_EQ(multi->GetFrameCount(), c.frames);
            // The contexts share one image and differ in the frame index, which is what brings up
            // the "Frame" column.
            for (int f = 0; f < c.frames; ++f)
                frames.Add(new CVImageContext(multi.get(), f, static_cast<IVContextLoader*>(nullptr)));
        }
        ref_ptr<CVCineContext> cine(new CVCineContext(&m_viewport));
        cine->Init(frames, nullptr);
        const INT_PTR result = RunModal(cine.get(), {{[] { return true; }, [&](CWnd* d) {
                                                          EXPECT_FALSE(List(d, kSeriesList)->IsWindowVisible());
                                                          CRect series, images;
                                                          List(d, kSeriesList)->GetWindowRect(&series);
                                                          List(d, kImageList)->GetWindowRect(&images);
                                                          // The hidden series list still reports its
                                                          // rectangle, so the two positions can be compared.
                                                          EXPECT_EQ(images.top, series.top)
                                                              << "the image list takes the series list's place";
                                                          EXPECT_EQ(Headings(d, kImageList), c.headings);
                                                          EXPECT_EQ(List(d, kImageList)->GetItemCount(),
                                                                    frames.GetSize());
                                                          // Posted and not sent, since this runs in a timer
                                                          // callback inside the dialog's own event loop.
                                                          d->PostMessage(WM_COMMAND, IDOK);
                                                      }}});
        EXPECT_EQ(result, IDOK);
    }
}

} // namespace
