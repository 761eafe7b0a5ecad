// Test support for viewing areas: a small viewing area whose factories make
// viewing-area windows with seven real buttons, plain series areas and
// viewports that count their popup menus, over a desktop of the desk
// fixture; a CT slice of pydicom's test files as a study.
#pragma once

#include "desk_fixture.h"

#include "basecraft/guidgen.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"
#include "platform/ui/controls.h"

#include <memory>
#include <string>
#include <vector>

namespace NTest {

inline const std::string kPydicomTestFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

class CTestViewport : public CUIViewport {
public:
    int popups = 0;
    CPoint popupAt;
    bool allowCine = false;
    using CUIViewport::GetState;
    bool IsCineAllowed() const override { return allowCine; }

protected:
    void DisplayPopupMenu(CPoint point) override {
        ++popups;
        popupAt = point;
    }
};

// Seven buttons, command ids 2000 to 2006, as a module's window makes them.
class CTestAreaWnd : public CUIViewingAreaWnd {
public:
    void CreateButtons() override {
        for (int i = 0; i < BUTTON_COUNT; ++i) {
            auto button = std::make_unique<CButton>();
            button->Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, 2000 + i);
            m_buttons.Add(button.get());
            m_owned.push_back(std::move(button));
        }
        CUIViewingAreaWnd::CreateButtons();
    }
    CWnd* GetButton(int index) const { return m_buttons[index]; }

private:
    std::vector<std::unique_ptr<CButton>> m_owned;
};

class CTestViewingArea : public CUIViewingArea {
public:
    std::unique_ptr<CUIViewingAreaWnd> CreateViewingAreaWnd(CWnd*, CUIViewingArea*) override {
        return std::make_unique<CTestAreaWnd>();
    }
    std::unique_ptr<CUISeriesArea> CreateSeriesArea(CString) override { return std::make_unique<CUISeriesArea>(); }
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override {
        return std::make_unique<CTestViewport>();
    }
};

// The desktop's windows as the area's parents.
inline RG<CWnd*> ParentsOf(CUIDeskTop* desk) {
    RG<CWnd*> parents;
    for (int i = 0; i < desk->GetDeskTopWndCount(); ++i) parents.Add(desk->GetDeskTopWnd(i));
    return parents;
}

// One of pydicom's test files as a study of its own.
inline std::unique_ptr<CDStudy> FileStudy(const std::string& file) {
    auto study = std::make_unique<CDStudy>();
    EXPECT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(kPydicomTestFiles + file))));
    return study;
}
inline std::unique_ptr<CDStudy> CtStudy() { return FileStudy("CT_small.dcm"); }

inline CDImage* FirstImage(CDStudy* study) { return study->GetSeries(0)->GetImage(0); }

// The picture as the viewport paints its context now.
inline std::vector<unsigned char> PaintedPixels(CVImageContext* context, CUIViewport* viewport) {
    CVSurface* surface = context->GetSurface();
    if (!surface) return {};
    surface->Invalidate();
    viewport->SendMessage(WM_PAINT);
    CVSurface::CDataPtr data(surface);
    const std::size_t size = static_cast<std::size_t>(surface->GetStride()) *
                             static_cast<std::size_t>(surface->GetSizeDIB().cy);
    return {data.Get(), data.Get() + size};
}

} // namespace NTest
