// A container of the thumbnail index control on a real display, as a
// viewing area is one: it knows the control only by its ProgID and drives
// it through IDispatch and its events.
//   register MODULE / unregister MODULE: runs the module's export, as an
//     installer does; after unregistering, tries to create the control.
//   show PICTURES TMX: creates the control by its ProgID in a window, adds two
//     studies of three series and answers every RequestThumbnail with the
//     packed DIB of the image (PICTURES/NAME.dib, NAME the image UID before
//     its first dot; NAME.FRAME.dib for the frames of a multi-frame image).
//     Its texts come from the TMX file in German, its thumbnails are at
//     least 66 pixels. Prints its client size, each request, the cell of
//     the image "wide.1" and that of "ct.1" (again on the key P); Escape ends.
#include "container.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using NPIHost::Call;
using NPIHost::Long;
using NPIHost::Print;

constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_P = 0x50;

class CHostWnd : public CFrameWnd {
public:
    CHostWnd(std::string pictures, std::string tmx) : m_pictures(std::move(pictures)), m_tmx(std::move(tmx)) {}
    bool Embed();
    void Release() {
        m_control = nullptr;
        m_embedded.Release();
    }

protected:
    void OnSize(UINT type, int cx, int cy) {
        CFrameWnd::OnSize(type, cx, cy);
        m_embedded.Place(CRect(0, 0, cx, cy));
    }
    void OnKeyDown(UINT key, UINT, UINT) {
        if (key == VK_ESCAPE) CWinApp::PostQuitMessage(0);
        if (key == VK_P) PrintFirstCell();
    }
    DECLARE_MESSAGE_MAP()

private:
    void Answer(const NPIHost::SEvent& e);
    void PrintFirstCell() {
        Print("first cell " + NPIHost::Show(Call(m_control, kDispGetAreaRect, {CComVariant(L"ct.1"), Long(9)})));
    }
    std::vector<BYTE> Picture(const std::string& image, int frame) const;

    std::string m_pictures;
    std::string m_tmx;
    NPIHost::CEmbeddedControl m_embedded;
    IDispatch* m_control = nullptr;
};

BEGIN_MESSAGE_MAP(CHostWnd, CFrameWnd)
ON_WM_SIZE()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

std::vector<BYTE> CHostWnd::Picture(const std::string& image, int frame) const {
    const std::string name = image.substr(0, image.find('.'));
    std::ifstream in(m_pictures + "/" + name + ".dib", std::ios::binary);
    std::ifstream framed(m_pictures + "/" + name + "." + std::to_string(frame) + ".dib", std::ios::binary);
    std::ifstream& file = framed ? framed : in;
    return std::vector<BYTE>(std::istreambuf_iterator<char>(file), {});
}

void CHostWnd::Answer(const NPIHost::SEvent& e) {
    if (e.id != kEventRequestThumbnail) return;
    Print("request " + e.args[0] + " " + e.args[1] + " " + e.args[2] + " " + e.args[3] + " " + e.args[4]);
    const std::string uids = e.args[0];
    const std::string image = uids.substr(uids.rfind(';') + 1);
    const int frame = std::stoi(e.args[1]);
    const std::vector<BYTE> bytes = Picture(image, frame);
    const CComVariant taken = Call(m_control, kDispSetThumbnail,
                                   {CComVariant(CString::FromUtf8(image).GetString()), Long(frame),
                                    NPIHost::Array(bytes), Long(std::stoi(e.args[4]))});
    if (NPIHost::Show(taken) != "true") Print("refused " + image);
}

bool CHostWnd::Embed() {
    CRect client;
    GetClientRect(&client);
    if (!m_embedded.Create(m_hWnd, client, [this](const NPIHost::SEvent& e) { Answer(e); })) return false;
    m_control = m_embedded.control;

    auto text = [](const wchar_t* t) { return CComVariant(t); };
    Call(m_control, kDispSetLocaleId, {text(L"de-de")});
    if (NPIHost::Show(Call(m_control, kDispLoadLocaleDb, {text(CString::FromUtf8(m_tmx).GetString())})) != "true")
        Print("the translation file did not load");
    Call(m_control, kDispSetOption, {Long(109), Long(66)});
    const struct {
        const wchar_t *study, *studyText;
        struct {
            const wchar_t *uid, *text, *images;
            LONG frames;
        } series[3];
    } studies[] = {
        {L"1.2.826.1",
         L"CT Thorax",
         {{L"1.2.826.1.1", L"Axial", L"ct.1\\ct.2\\ct.3", 1},
          {L"1.2.826.1.2", L"Colour", L"rgb.1\\rgb.2", 1},
          {L"1.2.826.1.3", L"Wide", L"wide.1", 1}}},
        {L"1.2.826.2",
         L"MR Head",
         {{L"1.2.826.2.1", L"Sagittal", L"mr.1\\mr.2", 1},
          {L"1.2.826.2.2", L"Dose", L"rt.1", 3},
          {L"1.2.826.2.3", L"Colour", L"rgb.3", 1}}},
    };
    for (const auto& s : studies) {
        Call(m_control, kDispAddStudy, {text(s.study), text(s.studyText)});
        for (const auto& series : s.series) {
            Call(m_control, kDispAddSeries, {text(s.study), text(series.uid), text(series.text)});
            Call(m_control, kDispAddImages,
                 {text(series.uid), text(series.images), Long(series.frames), text(L""), text(L"")});
        }
    }
    Call(m_control, kDispUpdate);
    Print("client " + std::to_string(client.Width()) + " " + std::to_string(client.Height()));
    Print("wide cell " + NPIHost::Show(Call(m_control, kDispGetAreaRect, {text(L"wide.1"), Long(9)})));
    PrintFirstCell();
    return true;
}

int Show(const char* pictures, const char* tmx) {
    return NPIHost::RunContainer<CHostWnd>(L"Lumivue thumbnail index host", L"Thumbnail index host",
                                           CRect(0, 0, 420, 520), [&] { return new CHostWnd(pictures, tmx); });
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    if (const int code = NPIHost::RunRegistration(mode, argv[2]); code >= 0) return code;
    if (mode == "show" && argc == 4) return Show(argv[2], argv[3]);
    return 2;
}
