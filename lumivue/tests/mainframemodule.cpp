// A start module for the program's tests: it gives the workstation its main
// window (id 20), a plain frame titled "Lumivue test frame" that comes to
// the front when a second start asks for it. With LV_TEST_FRAME_CLOSES set
// the frame is asked to close as soon as it is made, while the start still
// goes on.
#include "lumivue/app/mainobject.h"

#include "basecraft/eventlog.h"
#include "paneforge/framework/uiwinapp.h"
#include "platform/ui/frame.h"

#include <cstdlib>

namespace {

class CTestFrame : public CFrameWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != 0 && message == CUIWinApp::s_dwMessageForeground) {
            ShowWindow(SW_SHOWNORMAL);
            BringWindowToTop();
            // For the test: the request reached the window.
            NGEventLog::Log(NGEventLog::Information, 0, NGEventLog::CMessage(L"Test frame brought to the front"));
            return 1;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};

class CMainObject : public ILVMainObject {
public:
    IGUnknown* QueryInterface(EQueryInterface id) override { return id == QI_MAIN_OBJECT ? this : nullptr; }
    CWnd* GetMainWindow() override {
        auto* frame = new CTestFrame;
        if (!frame->Create(nullptr, L"Lumivue test frame", WS_OVERLAPPEDWINDOW, CRect(100, 100, 900, 700))) return nullptr;
        frame->ShowWindow(SW_SHOWNORMAL);
        if (std::getenv("LV_TEST_FRAME_CLOSES")) frame->PostMessage(WM_CLOSE);
        return frame;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) int InitLVModule(int, IGUnknown* host, bool*) {
    static CMainObject object;
    auto* setter = dynamic_cast<ILVSystemInfo_01*>(host->QueryInterface(QI_SYSTEM_INFO));
    return setter && setter->RegisterInterface(QI_MAIN_OBJECT, &object) ? 1 : 0;
}
