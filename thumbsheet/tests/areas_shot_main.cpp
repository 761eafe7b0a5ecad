// A window that shows the thumbnail index's areas on a real display for
// the grab test: headers (a study's, a series', one running upward),
// series and frame summaries, a group of single-frame cells with their
// marks, a caption and empty places, a multi-frame group of 7 cells in 3
// columns, a horizontal group with unused rows, and a Japanese series
// header drawn with font merging on and off beside the same text drawn in
// Noto Sans CJK JP. A left press on a header presses it; its release
// prints the command the header sends. Escape ends the program.
// Arguments: the TMX file and a folder of packed DIBs (ct, mr, mr32, rgb
// and rt.0 to rt.6, each with the extension .dib).
#include "areafake.h"
#include "probeapp.h"

#include "thumbsheet/areas/button.h"
#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/framegroup.h"
#include "thumbsheet/areas/summary.h"

#include "platform/ui/dc.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT VK_ESCAPE = 0x1B;
const wchar_t* const kJapanese = L"\u80f8\u90e8\u30ec\u30f3\u30c8\u30b2\u30f3"; // chest X-ray

// A root that prints the commands its areas send.
class CPrintingRoot : public CRootArea {
public:
    using CRootArea::CRootArea;
    void OnCommand(UINT id) override {
        std::printf("command %u\n", id);
        std::fflush(stdout);
    }
};

void PrintRect(const char* name, const RECT& r) {
    std::printf("%s %d %d %d %d\n", name, static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                static_cast<int>(r.bottom));
}

class CAreasProbe : public CFrameWnd {
public:
    // False, with a message, when a picture is missing or refused.
    bool Build(const std::string& pictures);

protected:
    void OnPaint();
    void OnLButtonDown(UINT, CPoint point);
    void OnMouseMove(UINT, CPoint point);
    void OnLButtonUp(UINT, CPoint point);
    void OnKeyDown(UINT key, UINT, UINT) {
        if (key == VK_ESCAPE) CWinApp::PostQuitMessage(0);
    }
    DECLARE_MESSAGE_MAP()

private:
    template <class T, class... A>
    T* Add(CPIArea* parent, A&&... args) {
        return static_cast<T*>(parent->AddChild(std::make_unique<T>(parent, std::forward<A>(args)...)));
    }
    bool Picture(CPIFrameRec* frame, const std::string& file);
    void BuildVertical();
    void BuildHorizontal();
    CPIArea* Hit(CPoint point);

    // Hosts and records outlive the areas that show them.
    CFakeHost m_vertical, m_horizontal;
    CPIStudyRec m_study{L"1.2.3", L"CT Thorax"};
    std::string m_log;
    CPrintingRoot m_rootV{&m_vertical, &m_log}, m_rootH{&m_horizontal, &m_log};
    // The Japanese header painted with font merging off.
    CPrintingRoot m_rootUnmerged{&m_vertical, &m_log};
    CRect m_noto; // where the same text is drawn in the CJK face itself
    CPIArea* m_pressed = nullptr;
};

BEGIN_MESSAGE_MAP(CAreasProbe, CFrameWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

bool CAreasProbe::Picture(CPIFrameRec* frame, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
        using Bytes = std::istreambuf_iterator<char>;
        frame->SetThumbnail(std::make_unique<std::vector<BYTE>>(Bytes(in), Bytes()));
        if (frame->HasPicture()) return true;
    }
    std::fprintf(stderr, "the picture %s is missing or refused\n", file.c_str());
    return false;
}

bool CAreasProbe::Build(const std::string& pictures) {
    m_vertical.window = m_horizontal.window = this;
    m_horizontal.vertical = false;
    m_horizontal.MakeFonts();
    m_study.AddSeries(L"1.2.3.1", L"Series 1\r\nAxial 5 mm");
    m_study.AddSeries(L"1.2.3.2", L"Scout");
    m_study.AddSeries(L"1.2.3.3", L"Series 3\r\nCoronal");
    CPISeriesRec* axial = m_study.GetSeries(0);
    const char* const singles[] = {"ct", "mr", "mr32", "rgb", nullptr};
    const wchar_t* const captions[] = {L"CT 1", L"", L"", L"RGB colour", L"No picture"};
    for (int i = 0; i < 5; ++i) {
        CPIImageRec* image = axial->AddImage(CString(L"1.2.3.1." + std::to_wstring(i)), 1, L"", captions[i]);
        if (singles[i] && !Picture(image->GetFrame(0), pictures + "/" + singles[i] + ".dib")) return false;
    }
    CPIImageRec* multi = axial->AddImage(L"1.2.3.1.9", 7, L"", L"");
    for (int i = 0; i < 7; ++i)
        if (!Picture(multi->GetFrame(i), pictures + "/rt." + std::to_string(i) + ".dib")) return false;
    // Marks: a highlighted frame (solid), a selected image (dashed).
    axial->GetImage(0)->GetFrame(0)->SetHighlighted(true);
    axial->GetImage(1)->SetSelected(true);
    multi->GetFrame(2)->SetHighlighted(true);
    CPISeriesRec* scout = m_study.GetSeries(1);
    for (int i = 0; i < 7; ++i) scout->AddImage(CString(L"1.2.3.2." + std::to_wstring(i)), 1, L"", L"");
    scout->SetDisplayMode(kModeFirstMiddleLast);
    scout->GetImage(4)->GetFrame(0)->SetHighlighted(true);
    CPISeriesRec* coronal = m_study.GetSeries(2);
    for (int i = 0; i < 5; ++i) {
        CPIImageRec* image = coronal->AddImage(CString(L"1.2.3.3." + std::to_wstring(i)), 1, L"", L"");
        if (i < 2 && !Picture(image->GetFrame(0), pictures + (i ? "/mr.dib" : "/rgb.dib"))) return false;
    }
    BuildVertical();
    BuildHorizontal();
    std::fflush(stdout);
    return true;
}

void CAreasProbe::BuildVertical() {
    m_rootV.SetRect(CRect(0, 0, 340, 420));
    CPISeriesRec* axial = m_study.GetSeries(0);
    int y = 4;
    auto* study = Add<CPIHeader>(&m_rootV, m_study.GetDescription(), CPIHeader::kStudy);
    study->SetCount(m_study.GetSeriesCount());
    study->PlaceTop(CRect(4, y, 324, 0));
    y = study->GetRect().bottom + 2;
    auto* series = Add<CPIHeader>(&m_rootV, axial->GetDescription(), CPIHeader::kSeries);
    series->SetCount(axial->GetImageCount());
    series->PlaceTop(CRect(4, y, 324, 0));
    PrintRect("series header", series->GetRect());
    y = series->GetRect().bottom + 2;

    CPISeriesRec* scout = m_study.GetSeries(1);
    auto* summary = Add<CPISummarySeries>(&m_rootV, scout->GetDisplayMode());
    std::vector<CPIImageRec*> images;
    for (int i = 0; i < scout->GetImageCount(); ++i) images.push_back(scout->GetImage(i));
    summary->SetItems(images);
    summary->LayoutVertical(CRect(4, y, 324, 0));
    y = summary->GetRect().bottom + 2;

    auto* singles = Add<CPIAreaFrameGroup>(&m_rootV, nullptr);
    for (int i = 0; i < 5; ++i) singles->AddFrameCell(axial->GetImage(i)->GetFrame(0));
    singles->LayoutVertical(CRect(4, y, 324, y + singles->MeasureHeight(320, 70)), 70);
    y = singles->GetRect().bottom + 2;

    CPIImageRec* multi = axial->GetImage(5);
    auto* group = Add<CPIAreaFrameGroup>(&m_rootV, multi);
    std::vector<CPIFrameRec*> frames;
    for (int i = 0; i < 7; ++i) frames.push_back(multi->GetFrame(i));
    group->AddSummary()->SetItems(frames);
    for (CPIFrameRec* frame : frames) group->AddFrameCell(frame);
    group->LayoutVertical(CRect(4, y, 154, y + group->MeasureHeight(150, 50)), 50);

    auto* merged = Add<CPIHeader>(&m_rootV, kJapanese, CPIHeader::kSeries);
    merged->PlaceTop(CRect(170, y, 324, 0));
    PrintRect("japanese merged", merged->GetRect());
    auto* unmerged = Add<CPIHeader>(&m_rootUnmerged, kJapanese, CPIHeader::kSeries);
    unmerged->PlaceTop(CRect(170, merged->GetRect().bottom + 4, 324, 0));
    PrintRect("japanese unmerged", unmerged->GetRect());
    const CRect& u = unmerged->GetRect();
    // Taller than a header: the CJK face's own line is.
    m_noto = CRect(u.left, u.bottom + 4, u.right, u.bottom + 34);
    PrintRect("japanese noto", m_noto);
    m_rootUnmerged.SetRect(m_rootV.GetRect());
}

void CAreasProbe::BuildHorizontal() {
    m_rootH.SetRect(CRect(340, 0, 560, 420));
    CPISeriesRec* coronal = m_study.GetSeries(2);
    const CRect strip(344, 4, 0, 244);
    auto* header = Add<CPIHeader>(&m_rootH, coronal->GetDescription(), CPIHeader::kSeries);
    header->SetCount(1);
    header->PlaceLeft(strip);
    int x = header->GetRect().right + 2;
    auto* summary = Add<CPISummarySeries>(&m_rootH, coronal->GetDisplayMode());
    std::vector<CPIImageRec*> images;
    for (int i = 0; i < coronal->GetImageCount(); ++i) images.push_back(coronal->GetImage(i));
    summary->SetItems(images);
    summary->LayoutHorizontal(CRect(x, strip.top, 0, strip.bottom));
    x = summary->GetRect().right + 2;
    // 5 cells in rows of 60 over 240 pixels: 2 columns, 3 rows used of 4,
    // one empty place at the end of the last.
    auto* group = Add<CPIAreaFrameGroup>(&m_rootH, nullptr);
    for (CPIImageRec* image : images) group->AddFrameCell(image->GetFrame(0));
    group->LayoutHorizontal(CRect(x, strip.top, x + group->MeasureWidth(strip.Height(), 60), strip.bottom), 60);
}

void CAreasProbe::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(40, 60, 90));
    const RECT& clip = dc.m_ps.rcPaint;
    m_rootV.PaintTree(&dc, clip);
    m_rootH.PaintTree(&dc, clip);
    NUi::SetFontMerging(false);
    m_rootUnmerged.PaintTree(&dc, clip);
    NUi::SetFontMerging(true);

    const CPIColorTable& colors = m_vertical.colors;
    dc.FillSolidRect(&m_noto, colors.GetColor(6));
    LOGFONTW lf = m_vertical.options.m_lfNormal;
    wcscpy(lf.lfFaceName, L"Noto Sans CJK JP");
    CFont noto;
    noto.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&noto);
    dc.SetTextColor(colors.GetColor(7));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(m_noto.left + 5, m_noto.top + 3, kJapanese);
    dc.SelectObject(old);
}

CPIArea* CAreasProbe::Hit(CPoint point) {
    if (CPIArea* area = m_rootV.HitTest(point.x, point.y)) return area;
    return m_rootH.HitTest(point.x, point.y);
}

void CAreasProbe::OnLButtonDown(UINT, CPoint point) {
    CPIArea* area = Hit(point);
    if (!area || area->GetType() != kAreaHeader) return;
    m_pressed = area;
    SetCapture();
    area->OnLButtonDown(kPIMouseLeft, point.x, point.y);
}

void CAreasProbe::OnMouseMove(UINT, CPoint point) {
    if (m_pressed) m_pressed->OnMouseMove(kPIMouseLeft, point.x, point.y);
}

void CAreasProbe::OnLButtonUp(UINT, CPoint point) {
    if (!m_pressed) return;
    CPIArea* area = m_pressed;
    m_pressed = nullptr;
    ReleaseCapture();
    area->OnLButtonUp(0, point.x, point.y);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    return RunProbe(L"Lumivue thumbnail areas", argv[1], L"de-de", [&]() -> CFrameWnd* {
        auto* window = new CAreasProbe;
        if (!window->Build(argv[2])) {
            delete window;
            return nullptr;
        }
        window->Create(nullptr, L"Thumbnail areas", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 560, 420));
        return window;
    });
}
