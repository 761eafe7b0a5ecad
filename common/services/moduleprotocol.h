// The protocol between the main program and its modules: one minimal
// interface, IGUnknown, through which host and modules exchange services by
// integer id. Declared once here, because the main program and every module
// library link Common; the numbers and the slot order are the contract, so
// neither may change.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <memory>
#include <vector>

class CAutoWriteLock;
class CDImage;
class CDPatient;
class CGUID;
class IRisBase;
template <class T>
class RGR;
class CGKey;
class CMenu;
class CWnd;
class CUIDeskTop;
class CUIViewport;
class CUIWndMove;
class CLVDeskTop;
class CLVTooltabs;
class ILVComApplicationEventDispatcher;
struct AFX_CMDHANDLERINFO;

// Service ids of the registry; both sides use the numbers.
enum EQueryInterface : int {
    QI_NONE = 0,
    QI_INTERFACE_MGR = 1,
    QI_MODULE_INFO = 2,
    QI_EVENT_DISPATCHER = 3,
    QI_SYSTEM_INFO = 4,
    QI_SET_SYSTEM_INFO = 5,
    QI_REPORTS_FACTORY = 6,
    QI_VIEW_DATA_MANAGEMENT = 7,
    QI_COM_SEL_COMMAND_HANDLER = 13,
    QI_COM_VIEW_COMMAND_HANDLER = 14,
    QI_VIEWING = 15,
    QI_PLUGIN_MODULE = 16,
    QI_COM_VIEW_COMMAND_HANDLER_2 = 17,
    QI_COM_INTEGRATION_COMMAND_HANDLER = 18,
    QI_MAIN_OBJECT = 20,
    QI_COM_VERDO_COMMAND_HANDLER = 21,
};

// The data that may accompany a popup-menu request; each kind of menu
// knows what it hands over.
class IMenuData_01 {
public:
    virtual ~IMenuData_01() = default;
};

// Where a popup menu is built; the handlers and the exclusions key on it.
enum EMenuOrigin : int { MENU_ORIGIN_DESKTOP = 1, MENU_ORIGIN_VIEWPORT = 2, MENU_ORIGIN_QUEUEGRID = 4 };

class IGUnknown {
public:
    // The registry never deletes a service through it.
    virtual ~IGUnknown() = default;
    // The service registered under the id, or null.
    virtual IGUnknown* QueryInterface(EQueryInterface id) = 0;
};

// The host's module list (id 2): each module's keys and work directory by
// the module's index in that list.
class ILVModuleInfo_01 : public IGUnknown {
public:
    virtual CGKey& GetKeyModu(int moduleId) = 0;
    virtual CGKey& GetKeyUser(int moduleId) = 0;
    virtual CString GetDirWork(int moduleId) = 0;
};

// What each module registers with the event dispatcher; no base and no
// destructor, as the handlers are module singletons.
class ILVEventHandler_01 {
public:
    virtual int GetModuleOrigin() = 0;
    virtual bool OnInitPopupMenu(int moduleOrigin, int menuOrigin, CMenu* menu, IMenuData_01* data,
                                 bool applyExclusions) = 0;
    virtual void OnDeskTopCreated(int moduleOrigin, CLVDeskTop* desktop) = 0;
    virtual bool CanChange(int moduleOrigin, CLVDeskTop* desktop, bool flag, int value) = 0;
    virtual void OnDeskTopDestroyed(int moduleOrigin, CLVDeskTop* desktop) = 0;
    virtual void AddTooltabs(int moduleOrigin, CLVTooltabs* tooltabs) = 0;
    virtual bool OnCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) = 0;

protected:
    ~ILVEventHandler_01() = default;
};

class ILVEventHandler_02 : public ILVEventHandler_01 {
public:
    virtual bool OnQuery(int what, bool flag) = 0;

protected:
    ~ILVEventHandler_02() = default;
};

// The host's event dispatcher (id 3): fans desktop, menu, tool-tab and
// command events out to every registered module handler.
class ILVEventDispatcher_01 : public IGUnknown {
public:
    virtual void OnInitPopupMenu(int moduleOrigin, int menuOrigin, CMenu* menu, IMenuData_01* data,
                                 bool applyExclusions) = 0;
    virtual void OnDeskTopCreated(int moduleOrigin, CLVDeskTop* desktop) = 0;
    virtual bool QueryExtendedHandlers(int what, bool flag) = 0;
    virtual bool CanChange(int moduleOrigin, CLVDeskTop* desktop, bool flag, int value) = 0;
    virtual void OnDeskTopDestroyed(int moduleOrigin, CLVDeskTop* desktop) = 0;
    virtual void AddTooltabs(int moduleOrigin, CLVTooltabs* tooltabs) = 0;
    virtual bool OnCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) = 0;
    virtual void RegisterEventHandler(ILVEventHandler_01* handler) = 0;
    virtual void UnregisterEventHandler(ILVEventHandler_01* handler) = 0;
};

// The automation module's Application events, which its clients hear when
// modules are entered, the program is activated or left, or a desktop
// window changes its state.
class ILVComApplicationEventDispatcher {
public:
    virtual void UserEnteredModule(int moduleOrigin) = 0;
    virtual void ToTop() = 0;
    virtual void ToBack() = 0;
    // 0 normal, 1 minimised, 2 maximised.
    virtual void WindowStateChanged(int state) = 0;
    // Whether some client received the event.
    virtual bool UserClickedExit() = 0;
    virtual void ComEnteredModule(int moduleOrigin) = 0;

protected:
    ~ILVComApplicationEventDispatcher() = default;
};

// ---- The reporting module's services ----------------------------------------

class CDDicomIOD;
class CDStudy;
class CUIChildWndEx;
class CRect;
class CSDB_Local_Client;
namespace NDcm {
class CSet;
}
template <class T>
class RG;

// A reporter: the report windows of one client, embedded in the client's
// windows or shown modally, filled with the reports of studies. Window
// indexes count from 0, -1 is the last window; the client may be null.
class IReportingWnd {
public:
    virtual ~IReportingWnd() = default;
    virtual bool SetStudyReport(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client* client, int window) = 0;
    virtual bool AddStudyReport(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client* client, int window,
                                int position) = 0;
    // Appends the study of every report, window by window.
    virtual bool GetStudies(RG<CDStudy*>* studies) = 0;
    virtual bool OnObjectAdded(CDDicomIOD* object) = 0;
    virtual bool RemoveReport(int window, int report) = 0;
    virtual bool RemoveCurrentReport(int window) = 0;
    virtual bool RemoveAllReports() = 0;
    virtual bool BeginEmbedded() = 0;
    // The reporter owns the window it answers; the client places it in its
    // own window and rescales it, so it is answered as the child window it is.
    virtual CUIChildWndEx* CreateReportWindow(CWnd* parent, const CRect& rect) = 0;
    virtual bool EndEmbedded() = 0;
    virtual bool IsReady() = 0;
    virtual bool StoreStudyReport(CDStudy* study) = 0;
    virtual bool CheckStudyReport(CDStudy* study) = 0;
    virtual bool SetActiveStudy(CDStudy* study) = 0;
    virtual int GetStudyReportState(CDStudy* study) = 0;
    virtual bool CanLeaveStudyReport(CDStudy* study) = 0;
    virtual bool MoveReports(int fromWindow, int toWindow) = 0;
    virtual bool MoveStudyReport(CDStudy* study, int toWindow) = 0;
};

// The reporting module's factory (id 6).
class IReportsFactory : public IGUnknown {
public:
    // A reporter the caller owns; null when none can be made.
    virtual IReportingWnd* GetReporter() = 0;
    // Whether reporting is offered to the module of that origin.
    virtual bool IsReportingAvailable(int moduleOrigin) = 0;
};

// A plug-in module of the host (id 16): the layout card of the viewer's
// desktops shows one window of it.
class ILVPluginModule : public IGUnknown {
public:
    // A window (with the anchoring mix-in) in the parent, owned by the
    // caller; null when the module has none to show.
    virtual std::unique_ptr<CUIWndMove> CreatePluginWindow(CWnd* parent) = 0;
};

// The viewer's data management (id 7): a loaded patient shown in the
// active viewer desktop.
class IViewDataManagement_01 : public IGUnknown {
public:
    // The patient must hold exactly one study; false when it cannot be shown.
    virtual bool AddPatient(std::unique_ptr<CDPatient> patient) = 0;
};

// One object the viewer shows: its study, and its series and instance when
// only part of the study is viewed (empty UIDs otherwise).
class IViewedItem {
public:
    virtual ~IViewedItem() = default;
    virtual CGUID GetStudyUID() const = 0;
    virtual CGUID GetSeriesUID() const = 0;
    virtual CGUID GetSOPClassUID() const = 0;
    virtual CGUID GetSOPInstanceUID() const = 0;
};

// The viewer (id 15), as the main program and the other modules reach it.
class ILVViewing : public IGUnknown {
public:
    // From a data-selection desktop only: the given patients and locks
    // (taken out of their lists, which end empty) or else the selection
    // loaded, shown in a new viewer desktop and hung.
    virtual bool View(const RGR<IRisBase>& selection, std::vector<std::unique_ptr<CDPatient>>* patients,
                      std::vector<std::unique_ptr<CAutoWriteLock>>* locks) = 0;
    // The selection shown in the active viewer desktop in place of what it
    // shows (those studies left first), as the worklist's View does; false
    // without a viewer desktop or when nothing was loaded.
    virtual bool ViewInDesktop(const RGR<IRisBase>& /*selection*/) { return false; }
    // The image (and frame) made current in the active viewing area; false for none.
    virtual bool SelectImage(const CDImage* image, int frame) = 0;
    // The user's "PriorView", read once.
    virtual bool IsPriorViewEnabled() = 0;
    // What the viewport shows, as a new series "Secondary Capture" of its
    // study, added to what the viewer desktop shows; false when refused.
    virtual bool AddSecondaryCapture(CUIViewport* viewport) = 0;
    // The tree merged into what the active viewer desktop shows; taken over
    // in every case. False without a viewer desktop or when the merge fails.
    virtual bool AddPatient(std::unique_ptr<CDPatient> patient) = 0;
    // The window of the viewer's desktop, or null when there is none.
    virtual CWnd* GetWindow() = 0;
    // What the active viewer desktop shows, appended; the caller owns them.
    virtual void GetViewedItems(std::vector<std::unique_ptr<IViewedItem>>* items) = 0;
    // The viewed patient whose first study has that UID; not owned, null when none.
    virtual CDPatient* FindPatient(const CGUID& studyUID) = 0;
    // Whether a Direct View import of the active viewer desktop still runs.
    virtual bool IsBusy() = 0;
};

// ------------------------------------------------------------------------------

// The automation module's state as the automation objects and the modules
// see it; absent when the program runs without automation.
class ICOMApp {
public:
    virtual int GetLockCount() = 0;
    virtual int Unlock() = 0;
    virtual void SetUIThreadId(unsigned threadId) = 0;
    virtual void SetServerMode(bool serverMode) = 0;
    virtual bool GetServerMode() = 0;
    virtual void SetSignalExit(bool signalExit) = 0;
    virtual bool GetSignalExit() = 0;
    // The new nesting depth.
    virtual int CountEvent(bool enter) = 0;
    virtual bool IsInEvent() = 0;
    virtual void SetEventDispatcher(ILVComApplicationEventDispatcher* dispatcher) = 0;
    virtual ILVComApplicationEventDispatcher* GetEventDispatcher() = 0;
    virtual void SetFlagsLocked(bool locked) = 0;

protected:
    ~ICOMApp() = default;
};

// The product the program presents itself as: its name, two further
// texts (the about box's caption uses the third) and the id of its
// picture among the program's own bitmaps.
class ILVProductDescription {
public:
    virtual CString GetName() = 0;
    virtual CString GetSecondText() = 0;
    virtual CString GetThirdText() = 0;
    virtual unsigned int GetBitmapId() = 0;

protected:
    ~ILVProductDescription() = default;
};

// The system information (id 4): facts about the running program, the
// active desktop, and the registry through which modules register their
// own services.
class ILVSystemInfo_01 : public IGUnknown {
public:
    virtual bool IsMultiMonitor() = 0;
    virtual CUIDeskTop* GetActiveDeskTop() = 0;
    virtual bool IsAdministrator() = 0;
    virtual ICOMApp* GetCOMApp() = 0;
    // False when the id is taken; the first service keeps it.
    virtual bool RegisterInterface(EQueryInterface id, IGUnknown* service) = 0;
    virtual bool UnregisterInterface(EQueryInterface id) = 0;
    // Never null; it lives as long as the program.
    virtual ILVProductDescription* GetProductDescription() = 0;
};

// The setter side of the same object (id 5).
class ILVSetSystemInfo_01 : public IGUnknown {
public:
    // Hides the compose-job window of the old desktop, shows the new one's.
    virtual void SetActiveDeskTop(CUIDeskTop* desktop) = 0;
    virtual ILVSetSystemInfo_01* SetCOMApp(ICOMApp* app) = 0;
};

// The entry every module library exports as "InitLVModule", and Common's
// InitCommon: 1 when the module is ready. upgraded may be null.
using PFN_InitLVModule = int (*)(int moduleId, IGUnknown* host, bool* upgraded);
