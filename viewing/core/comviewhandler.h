// CComViewCommandHandler: the viewer's one object for automation clients:
// the commands of the main program's Viewing object (what is viewed, going
// back, previous and next, View, Query and GetInfo), the last-error text of
// the Viewing and Viewport objects, and the fan-out of the viewer's events
// to every Viewing object that advised it.
#pragma once

#include "basecraft/locks.h"
#include "basecraft/refobject.h"
#include "common/services/lvcomcommandhandler.h"
#include "common/services/lvcomhandlers.h"
#include "platform/cstring.h"

#include <memory>
#include <vector>

class CSpecialCommand;
class CUIDeskTop;
class CVLayout;
class IRisList;

class CComViewCommandHandler : public ILVComViewCommandHandler,
                               public ILVComViewEventDispatcher,
                               public CLVComCommandHandler,
                               public CGLockableObject {
public:
    // The automation save behaviours.
    enum ESaveBehavior : int { SaveNone = 0, SaveDialog = 1, SaveAll = 2 };

    // Made on the first call under a static lock; lives as long as the library.
    static CComViewCommandHandler* Instance();
    ~CComViewCommandHandler() override;
    CComViewCommandHandler(const CComViewCommandHandler&) = delete;
    CComViewCommandHandler& operator=(const CComViewCommandHandler&) = delete;

    // Itself for the viewer's automation id (14), else null.
    IGUnknown* QueryInterface(EQueryInterface id) override;

    // ---- commands (no lock: they run on the user-interface thread) ----
    HRESULT GetCurrentlyViewedItems(VARIANT* uids) override;
    HRESULT GoBack(LONG saveBehavior, BSTR studyStatus) override;
    HRESULT View(VARIANT uids, BSTR hangingProtocol, LONG saveBehavior, BSTR studyStatus) override;
    HRESULT PreviousItem(BSTR hangingProtocol, LONG saveBehavior, BSTR studyStatus) override;
    HRESULT NextItem(BSTR hangingProtocol, LONG saveBehavior, BSTR studyStatus) override;
    HRESULT Query(BSTR level, VARIANT tags, VARIANT values, VARIANT* uids) override;
    HRESULT GetInfo(BSTR uids, VARIANT tags, VARIANT* info) override;
    // False for a sink already advised (Advise) or unknown (Unadvise);
    // Unadvise lets go of the kept view list in every case.
    bool Advise(ILVComViewEventDispatcher* sink) override;
    bool Unadvise(ILVComViewEventDispatcher* sink) override;

    // ---- events, under the lock, to every sink in order ----
    // The automation module counts each as an event while the sinks run.
    void UserNavigated() override;
    // True when some sink answered true; every sink is asked.
    bool UserClickedNext() override;
    bool UserClickedPrev() override;
    bool UserClickedBack() override;
    void StudyChanged(SLVComStudyChange change) override;
    void ComNavigated() override;

    // Read without the lock by the navigation code.
    bool HasEventSinks() const { return !m_sinks.empty(); }
    IRisList* GetKeptViewList() const { return m_viewList.get(); }

    // The special command that automation arguments ask for: the given
    // status, or "(keep statuses)" when none is given or nothing is saved.
    static std::unique_ptr<CSpecialCommand> MakeSpecialCommand(LONG saveBehavior, const CString& status);

private:
    CComViewCommandHandler();

    // The checks: S_OK to go on, S_FALSE while a modal dialog is up, else a failure.
    HRESULT CheckViewer(const CString& method);
    HRESULT CheckView();
    HRESULT Move(bool next, BSTR hangingProtocol, LONG saveBehavior, BSTR studyStatus);
    // E_UNEXPECTED with the text of the exception in flight.
    HRESULT FailOnException();
    // Fans an answering event out; nested in the automation module's count.
    bool Fire(bool (*event)(ILVComViewEventDispatcher&));

    ref_ptr<IRisList> m_viewList;
    std::vector<ILVComViewEventDispatcher*> m_sinks;
};

namespace NComView {

// An automation string argument; null is empty.
CString BstrText(BSTR text);

// The hanging protocol of that name (letter case aside): the active viewing
// area's automated ones first, then the default ones; null for an empty or
// unknown name.
ref_ptr<CVLayout> FindHangingProtocol(const CString& name);

} // namespace NComView
