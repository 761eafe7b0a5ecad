// Opens the CT series that storeopen_make saved from the study store and
// paints its first image, as a whole program: the store's load of the
// study, a desktop on the first monitor with a viewing area, a layout of
// one viewport hung with the series, the application's message loop. Once
// the viewport has painted the image it prints the monotonic clock
// ("painted <ns>", see firstpaint_common.h) and ends; compare.py measures
// from its exec to that line. open_dcmtk.cpp is the peer.
//   storeopen_lumivue <folder of storeopen_make>
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/messages.h"
#include "basecraft/schemacache.h"
#include "basecraft/winappbase.h"
#include "benchdesk.h"
#include "caseshelf/loadstrategy.h"
#include "codec/codecfactory.h"
#include "firstpaint/firstpaint_common.h"
#include "layoutrules/layout.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/viewing/viewportmsgs.h"
#include "platform/nls.h"
#include "platform/platformmodule.h"
#include "platform/ui/qtbackend.h"
#include "storeopen/storeopen_common.h"
#include "tagstream/startdefinitions.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using NBench::CBenchDeskTop;
using NBench::CBenchViewingArea;

// Ends the program's loop at the first paint of a viewport that shows an
// image; what a hanging sends while it shows the image is no paint.
class CFirstPaint : public TIObserver<CUIMsgViewportUpdated> {
public:
    CFirstPaint() { CUIMsgViewportUpdated::AttachObserver(this); }
    ~CFirstPaint() { CUIMsgViewportUpdated::DetachObserver(this); }
    void OnNotify(const CUIMsgViewportUpdated&) override {
        if (showing || painted) return;
        painted = true;
        NFirstPaint::ReportPainted();
        CWinApp::PostQuitMessage(0);
    }
    bool showing = false;
    bool painted = false;
};

const wchar_t* const kLayout = L"[L LayoutName(\"open\") SplitNone [S No(1) SplitNone [V No(1) V] S] L]";

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: storeopen_lumivue <folder of storeopen_make>\n");
        return 2;
    }
    NStoreOpen::Phase("main");
    const std::string base = argv[1];
    ::setenv("LUMIVUE_ROOT", NStoreOpen::RootFolder(base).c_str(), 1);
    CGKey::SetUseRegistry(true);
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36");
    NMessageImpl::InitMsg();
    // The application's loop: idle time goes to what waits for it.
    CGWinAppBase app(L"Lumivue store open");
    if (!NUi::InstallQtBackend(&app)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    // As the workstation's main does: the series titles show dates, and the
    // modules, the toolkit's tables, the schemas and the codecs load meanwhile.
    NPlat::StartLocaleFormats();
    NUi::StartFontCaches();
    NPlat::StartFirstModules();
    NDcm::StartDefinitionTables();
    CGXMLSchemaCache::StartLoading();
    CCodecFactory::StartLoading();
    NStoreOpen::Phase("window layer");
    std::unique_ptr<CDPatient> patient =
        NCaseShelf::CLoadStrategy(CString::FromUtf8(NStoreOpen::StudyFolder(base)), false, false).LoadAll();
    if (!patient || patient->GetStudyCount() != 1) {
        std::fprintf(stderr, "the study did not load\n");
        return 1;
    }
    NStoreOpen::Phase("study loaded");
    CGKey key;
    key.OpenApp(L"Desk", true);
    auto* desk = new CBenchDeskTop;
    desk->CreatePopup(key, key, key, L"Lumivue", nullptr);
    CUIMonitorMgr::Instance()->UpdateAll(true);
    NStoreOpen::Phase("desktop");
    auto* area = new CBenchViewingArea;
    RG<CWnd*> parents;
    for (int i = 0; i < desk->GetDeskTopWndCount(); ++i) parents.Add(desk->GetDeskTopWnd(i));
    CFirstPaint paint;
    if (!area->Create(desk, parents) || !area->SetStudyList(RG<CDStudy*>{patient->GetStudy(0)})) {
        std::fprintf(stderr, "the viewing area did not take the study\n");
        return 1;
    }
    NStoreOpen::Phase("stacks");
    ref_ptr<CVLayout> layout(new CVLayout(CString(kLayout), CCtlMonitorConfig{1, 1}));
    paint.showing = true;
    const bool hung = layout->IsValid() && area->ApplyHangingProtocol(layout.get(), nullptr);
    paint.showing = false;
    if (!hung) {
        std::fprintf(stderr, "the layout did not hang\n");
        return 1;
    }
    NStoreOpen::Phase("hung");
    app.Run();
    if (!paint.painted) return 1;
    // The measure ends at the paint; the windows and the study go with the process.
    std::fflush(stdout);
    std::_Exit(0);
}
