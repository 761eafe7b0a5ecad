// The Qt backend's side of the web browser: the browser itself lives in the
// web module (Qt WebEngine), loaded with the first browser window, so that
// no other program maps it.
#include "platform/platformmodule.h"
#include "platform/ui/qt/qtinternal.h"
#include "platform/ui/wnd.h"

namespace NUi {

using WebPeerFactory = IWndPeer* (*)(CWnd* wnd, QWidget* parent);

std::unique_ptr<IWndPeer> MakeWebBrowserPeer(CWnd* wnd, QWidget* parent) {
    auto make =
        reinterpret_cast<WebPeerFactory>(NPlat::PlatformModuleEntry("libLvPlatformWeb.so", "LvCreateWebBrowserPeer"));
    if (!make) return nullptr;
    return std::unique_ptr<IWndPeer>(make(wnd, parent));
}

} // namespace NUi
