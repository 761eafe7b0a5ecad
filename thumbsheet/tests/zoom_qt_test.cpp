// The zoom window's drawing and its own picture, with the Qt backend
// offscreen: the picture fitted into the client area, one request per cell
// shown, only the shown frame's picture taken, and a cell that goes while
// the window is open forgotten.
#include "areafake.h"
#include "picturefake.h"
#include "qtfixture.h"

#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/zoom.h"

#include <gtest/gtest.h>

namespace {

// The control's part: an area that goes is also forgotten by the zoom window.
struct CZoomHost : CFakeHost {
    CPIZoomWnd* zoomWnd = nullptr;
    void ForgetArea(CPIArea* area) override {
        CFakeHost::ForgetArea(area);
        if (zoomWnd) zoomWnd->ForgetArea(area);
    }
};

class PIZoomQt : public PIQt {
protected:
    PIZoomQt() {
        study.AddSeries(L"se", L"");
        study.FindSeries(L"se")->AddImage(L"im", 3, L"2,4,6", L"");
        host.zoomWnd = &zoom;
    }
    void TearDown() override {
        root.RemoveAllChildren();
        host.zoomWnd = nullptr;
    }
    CPIAreaFrame* Cell(int frame) {
        auto cell = std::make_unique<CPIAreaFrame>(&root, study.FindImage(L"im")->GetFrame(frame));
        return static_cast<CPIAreaFrame*>(root.AddChild(std::move(cell)));
    }
    int Requests() const {
        int n = 0;
        for (std::size_t at = 0; (at = host.events.find(",1) ", at)) != std::string::npos; ++at) ++n;
        return n;
    }

    CZoomHost host;
    CPIZoomWnd zoom{&host};
    std::string log;
    CRootArea root{&host, &log};
    CPIStudyRec study{L"st", L""};
};

} // namespace

TEST_F(PIZoomQt, PictureIsFittedIntoTheClientArea) {
    zoom.SetArea(Cell(0));
    ASSERT_TRUE(zoom.SetZoomPicture(L"im", 2, Picture(512, 256)));
    CPISurface s(200, 200, RGB(0, 255, 0));
    zoom.Draw(&s.dc, CRect(0, 0, 200, 200));
    // 200 x 100 at (1, 51); its last column falls outside the client area.
    EXPECT_EQ(s.InkBounds(CRect(0, 0, 200, 200), RGB(0, 0, 0)), CRect(1, 51, 200, 151));
    EXPECT_EQ(s.dc.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(Requests(), 0);
}

TEST_F(PIZoomQt, EachCellShownAsksOnceForItsPicture) {
    CPIAreaFrame* a = Cell(0);
    CPIAreaFrame* b = Cell(1);
    CPISurface s(100, 80, RGB(0, 255, 0));
    for (CPIAreaFrame* cell : {a, b, a}) {
        zoom.SetArea(cell);
        zoom.Draw(&s.dc, CRect(0, 0, 100, 80));
        zoom.Draw(&s.dc, CRect(0, 0, 100, 80));
    }
    EXPECT_EQ(Requests(), 3) << host.events;
    EXPECT_NE(host.events.find("request(st;se;im,2,100:80,1)"), std::string::npos) << host.events;
    EXPECT_NE(host.events.find("request(st;se;im,4,100:80,1)"), std::string::npos) << host.events;
}

TEST_F(PIZoomQt, OnlyThePictureOfTheShownFrameIsTaken) {
    EXPECT_FALSE(zoom.SetZoomPicture(L"im", 2, Picture(4, 4))) << "no cell shown";
    zoom.SetArea(Cell(1));
    CPISurface s(50, 50, RGB(0, 255, 0));
    zoom.Draw(&s.dc, CRect(0, 0, 50, 50));
    ASSERT_TRUE(zoom.IsRequested());
    const struct {
        const char* what;
        const wchar_t* uid;
        int frame;
        std::unique_ptr<std::vector<BYTE>> bytes;
    } refused[] = {
        {"another frame number", L"im", 2, Picture(4, 4)},
        {"the position, not the number", L"im", 1, Picture(4, 4)},
        {"a UID differing in case", L"IM", 4, Picture(4, 4)},
        {"bytes that are no picture", L"im", 4, std::make_unique<std::vector<BYTE>>(41, BYTE{1})},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(zoom.SetZoomPicture(c.uid, c.frame, std::make_unique<std::vector<BYTE>>(*c.bytes))) << c.what;
        EXPECT_TRUE(zoom.IsRequested()) << c.what;
    }
    EXPECT_TRUE(zoom.SetZoomPicture(L"im", 4, Picture(4, 4)));
    EXPECT_FALSE(zoom.IsRequested());
}

// The tree is rebuilt while the window is open: the cell it showed goes.
TEST_F(PIZoomQt, ACellThatGoesIsForgotten) {
    zoom.SetArea(Cell(0));
    root.RemoveAllChildren();
    EXPECT_EQ(zoom.GetArea(), nullptr);
    EXPECT_FALSE(zoom.SetZoomPicture(L"im", 2, Picture(4, 4)));
    CPISurface s(50, 50, RGB(0, 255, 0));
    zoom.Draw(&s.dc, CRect(0, 0, 50, 50));
    EXPECT_EQ(s.dc.GetPixel(10, 10), RGB(0, 255, 0)) << "nothing shown, nothing asked";
    EXPECT_EQ(Requests(), 0);
}
