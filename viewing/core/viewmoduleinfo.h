// CViewModuleInfo: the viewer module's one object of module-wide state. On
// top of the module information of a viewing module it holds the user's 19
// viewer permissions, the Direct View and cutline settings read at start,
// one entry per open viewer desktop (the last one is the active desktop)
// with the viewed patients of that desktop, and the predefined text
// annotations.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rgq.h"
#include "basecraft/rgr.h"
#include "basecraft/terminatemgr.h"
#include "common/desktop/lvmoduleinfo.h"
#include "platform/cstring.h"

#include <atomic>
#include <bitset>
#include <memory>

class CMenu;
class CUIDeskTop;
class CUIPredefTextAnnotsMgr;
class CViewedPatients;
class CViewing_DB_Client;
class IRisBase;
class IRisStudy;

// One open viewer desktop: its viewed patients, the worklist items it was
// opened for with their studies, and the database event client that serves
// its Direct View imports (only the first desktop opened while Direct View
// is on has one).
class CDeskTopEntry {
public:
    // Connects the client (may be null) to the desktop.
    CDeskTopEntry(CUIDeskTop* desktop, std::unique_ptr<CViewedPatients> viewedPatients,
                  ref_ptr<CViewing_DB_Client> client);
    // Ends the client first, then the lists and the viewed patients.
    ~CDeskTopEntry();
    CDeskTopEntry(const CDeskTopEntry&) = delete;
    CDeskTopEntry& operator=(const CDeskTopEntry&) = delete;

    CUIDeskTop* GetDeskTop() const { return m_desktop; }
    CViewedPatients* GetViewedPatients() const { return m_viewedPatients.get(); }
    const ref_ptr<CViewing_DB_Client>& GetDBClient() const { return m_client; }
    RGR<IRisBase>& GetItems() { return m_items; }
    // Keeps the items and collects their studies again; an item whose
    // studies cannot be collected adds none.
    void SetItems(const RGR<IRisBase>& items);
    // The first study whose Study Instance UID is uid, or null.
    ref_ptr<IRisStudy> FindStudy(const CGUID& uid) const;

private:
    CUIDeskTop* m_desktop; // not owned
    std::unique_ptr<CViewedPatients> m_viewedPatients;
    RGR<IRisBase> m_items;
    RGR<IRisStudy> m_studies;
    ref_ptr<CViewing_DB_Client> m_client;
};

class CViewModuleInfo : public CLVModuleInfoView, public CGTerminateable {
public:
    // The viewer permissions by bit; bit 6 carries none.
    enum EPermission : int {
        ViewStudies = 0,
        Configure = 1,
        ConfigureFilters = 2,
        SaveChanges = 3,
        ExportToClipboard = 4,
        ExportToJPEG = 5,
        PrintToPaper = 7,
        StudyInfo = 8,
        ManageHangingProtocols = 9,
        CalibrateMonitors = 10,
        ImageMarking = 11,
        CineOperation = 12,
        Filtering = 13,
        AnnotMeas = 14,
        ViewSetBackStudyStatus = 15,
        ConfigStudyStatus = 16,
        ImportStudy = 17,
        ViewWorklistShowAll = 18,
        PermissionCount = 19,
    };

    // Made on the first call, from any thread; the terminate manager deletes it at exit.
    static CViewModuleInfo* Instance();
    ~CViewModuleInfo() override;
    CViewModuleInfo(const CViewModuleInfo&) = delete;
    CViewModuleInfo& operator=(const CViewModuleInfo&) = delete;

    // The module's keys and monitor groups, the Direct View settings, the
    // permissions, the annotation and cutline defaults, the LUT cache and
    // the predefined texts; false without the module information or
    // without the "ViewStudies" permission (the viewer then does not start).
    bool Init(int moduleId, IGUnknown* host);

    // False for a number outside 0..18.
    bool HasPermission(int permission) const;
    // Whether the viewer may move a study status back to an earlier one.
    bool CanSetBackStudyStatus() const;
    // All permissions withdrawn with revokeAll, else read again and those
    // revoked for the viewer since log-on withdrawn.
    void RefreshPermissions(bool revokeAll);

    // ---- viewer desktops, the last added being the active one ----
    void AddDeskTop(CUIDeskTop* desktop, std::unique_ptr<CViewedPatients> viewedPatients);
    void RemoveDeskTop(CUIDeskTop* desktop);
    CUIDeskTop* GetActiveDeskTop() const;
    int GetDeskTopCount() const { return m_deskTops.GetSize(); }
    // Null desktop: the active one's. Null when the desktop has no entry.
    CViewedPatients* GetViewedPatients(CUIDeskTop* desktop = nullptr) const;
    // With a desktop: whether it is the first one; with null: whether there is exactly one.
    bool IsMainDeskTop(CUIDeskTop* desktop) const;
    // Whether the desktop's viewed patients hold an origin lock.
    bool IsDeskTopBusy(CUIDeskTop* desktop) const;
    // Tells the desktop's database event client whether the desktop takes new images.
    void SetDeskTopBusy(CUIDeskTop* desktop, bool ready);
    ref_ptr<CViewing_DB_Client> GetDBClient() const;
    void SetActiveItems(const RGR<IRisBase>& items);
    // An empty list of the process when there is no desktop.
    RGR<IRisBase>& GetActiveItems();
    ref_ptr<IRisStudy> FindActiveStudy(const CGUID& studyUID) const;

    // ---- predefined text annotations ----
    std::unique_ptr<CMenu> CreatePredefTextAnnotsMenu() const;
    // The predefined texts the configuration edits; null before Init.
    CUIPredefTextAnnotsMgr* GetPredefTextAnnotsMgr() const { return m_predefTextAnnots.get(); }
    CString GetPredefTextAnnot(int commandId) const;

    // ---- settings read by Init ----
    bool IsDirectViewEnabled() const { return m_directViewEnabled; }
    bool IsPinImage() const { return m_pinImage; }
    const CString& GetRetrieveAETitle() const { return m_retrieveAETitle; }
    // "AutoCloseWorklistItem" of the module key, read at the first call
    // after Init and kept until the next Init.
    bool IsAutoCloseWorklistItem();

    void Terminate() override;

private:
    CViewModuleInfo();
    void ReadPermissions();
    CDeskTopEntry* FindEntry(CUIDeskTop* desktop) const;
    CDeskTopEntry* LastEntry() const;

    std::bitset<PermissionCount> m_permissions;
    RGQ<CDeskTopEntry> m_deskTops;
    std::unique_ptr<CUIPredefTextAnnotsMgr> m_predefTextAnnots;
    bool m_directViewEnabled = false;
    bool m_pinImage = false;
    CString m_retrieveAETitle;
    // -1 until read.
    std::atomic<int> m_autoCloseWorklistItem{-1};
};
