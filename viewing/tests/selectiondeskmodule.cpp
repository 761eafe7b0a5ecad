// A module for the viewer's tests in the running program: a data-selection
// desktop (module origin 3) of the kind a worklist module shows, given as
// the workstation's main window (id 20), so that automation clients view
// from it as from the worklist. Lines on standard input are run on the
// user-interface thread, each answered by a line "<line> ok" or "<line>
// failed" in the file that LV_SELECTION_ANSWERS names:
//   "stat <study UID>" views that study of the local store from this
//   desktop through the viewer's service, as a worklist's View does while a
//   viewer is open (an urgent exam in a second viewer desktop);
//   "modal <caption>" shows a message box of that caption over the active
//   desktop's window and answers once it is closed, as a module's question
//   to the user does.
#include "lumivue/app/mainobject.h"

#include "basecraft/gkey.h"
#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/services/moduleprotocol.h"
#include "orderlink/risstudy.h"
#include "orderlink/rlocation.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/monitorwnd.h"
#include "paneforge/framework/permissiondb.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/tests/selectiondesk.h"
#include "widgetry/messageboxes.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

ILVSystemInfo_01* g_system = nullptr;

using NTest::CSelectionDesk;

CSelectionDesk* g_desk = nullptr;

// A study of the workstation's store, as a study list names it.
class CStoreStudy : public CRRisStudy, public IRLocation {
public:
    bool IsLocation(int kind, bool) override { return kind == 1; }
};

bool ViewFromHere(const std::string& uid) {
    auto* setter = g_system ? dynamic_cast<ILVSetSystemInfo_01*>(g_system->QueryInterface(QI_SET_SYSTEM_INFO)) : nullptr;
    auto* viewing = g_system ? dynamic_cast<ILVViewing*>(g_system->QueryInterface(QI_VIEWING)) : nullptr;
    if (!setter || !viewing || !g_desk) return false;
    setter->SetActiveDeskTop(g_desk);
    ref_ptr<CStoreStudy> study(new CStoreStudy);
    auto* set = new NDcm::CSet;
    set->InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(uid));
    study->SetDcmSet(set);
    RGR<IRisBase> selection;
    selection.Add(study.get());
    return viewing->View(selection, nullptr, nullptr);
}

class CMsgLine : public CGMsgBase {
public:
    explicit CMsgLine(std::string line) : m_line(std::move(line)) {}
    void Send() override {
        std::unique_ptr<CMsgLine> self(this);
        std::istringstream words(m_line);
        std::string verb, argument;
        words >> verb >> argument;
        bool ok = false;
        if (verb == "stat") {
            ok = ViewFromHere(argument);
        } else if (verb == "modal") {
            CUIDeskTop* desktop = g_system ? g_system->GetActiveDeskTop() : nullptr;
            NUIWndUtils::MessageBoxI18N(L"Please wait", CString::FromUtf8(argument), 0,
                                        desktop ? desktop->GetWindow() : nullptr, false);
            ok = true;
        }
        if (const char* file = std::getenv("LV_SELECTION_ANSWERS"))
            if (FILE* answers = std::fopen(file, "a")) {
                std::fprintf(answers, "%s %s\n", m_line.c_str(), ok ? "ok" : "failed");
                std::fclose(answers);
            }
    }

private:
    std::string m_line;
};

class CMainObject : public ILVMainObject {
public:
    IGUnknown* QueryInterface(EQueryInterface id) override { return id == QI_MAIN_OBJECT ? this : nullptr; }
    CWnd* GetMainWindow() override {
        CGKey key;
        if (!key.OpenApp(L"SelectionDesk", true)) return nullptr;
        g_desk = new CSelectionDesk;
        if (!g_desk->CreatePopup(key, L"Lumivue", nullptr)) return nullptr;
        std::thread([] {
            for (std::string line; std::getline(std::cin, line);) (new CMsgLine(line))->Post();
        }).detach();
        return CUIMonitorMgr::Instance()->GetMainMonitorWnd();
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) int InitLVModule(int, IGUnknown* host, bool*) {
    static CMainObject object;
    g_system = dynamic_cast<ILVSystemInfo_01*>(host->QueryInterface(QI_SYSTEM_INFO));
    return g_system && g_system->RegisterInterface(QI_MAIN_OBJECT, &object) ? 1 : 0;
}
