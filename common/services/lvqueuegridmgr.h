// The worklist-control manager: the process-wide registry of worklist
// controls, which knows the control the user works in now and the default
// one, republishes the active control's events, routes its context menus
// to every module and feeds the thumbnail index of the active desktop.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/terminatemgr.h"

#include <vector>

class CSDB_Local_Client;
class CUIQueueGrid;
struct CUIWLEvent;

// What the manager publishes: the control an event concerns (not owned;
// null when the event concerns none).
class CLVQueueGridEvent {
public:
    explicit CLVQueueGridEvent(CUIQueueGrid* ctrl) : m_ctrl(ctrl) {}
    CLVQueueGridEvent(const CLVQueueGridEvent&) = default;
    CLVQueueGridEvent& operator=(const CLVQueueGridEvent&) = default;

    CUIQueueGrid* GetCtrl() const { return m_ctrl; }

private:
    CUIQueueGrid* m_ctrl;
};

class ILVQueueGridMgr : public TSubject<CLVQueueGridEvent>, public TIObserver<CUIWLEvent> {
public:
    virtual ~ILVQueueGridMgr() = default;
    // Null activates the default control. Always true.
    virtual bool SetActive(CUIQueueGrid* ctrl) = 0;
    // No reference added.
    virtual CUIQueueGrid* GetActive() = 0;
    // Stores the default (null clears it) and activates it.
    virtual bool SetDefault(CUIQueueGrid* ctrl) = 0;
    virtual CUIQueueGrid* GetDefault() = 0;
    virtual void ResetViews() = 0;
    virtual void ResetQueries() = 0;
    // Once per control; null is ignored.
    virtual void Register(CUIQueueGrid* ctrl) = 0;
    // Leaves the active and default controls to the control's owner.
    virtual void Unregister(CUIQueueGrid* ctrl) = 0;
};

class CLVQueueGridMgr : public ILVQueueGridMgr, public CGTerminateable {
public:
    CLVQueueGridMgr();
    ~CLVQueueGridMgr() override;
    CLVQueueGridMgr(const CLVQueueGridMgr&) = delete;
    CLVQueueGridMgr& operator=(const CLVQueueGridMgr&) = delete;

    bool SetActive(CUIQueueGrid* ctrl) override;
    CUIQueueGrid* GetActive() override { return m_active.get(); }
    bool SetDefault(CUIQueueGrid* ctrl) override;
    CUIQueueGrid* GetDefault() override { return m_default.get(); }
    void ResetViews() override;
    void ResetQueries() override;
    void Register(CUIQueueGrid* ctrl) override;
    void Unregister(CUIQueueGrid* ctrl) override;
    // Events of the active control only.
    void OnNotify(const CUIWLEvent& event) override;
    // Lets go of the active and default controls and the shared client; the
    // registered controls stay until their owners unregister them.
    void Terminate() override;

    // The registered controls in registration order.
    const std::vector<ref_ptr<CUIQueueGrid>>& GetControls() const { return m_controls; }

    // The shared database client's slot; the list facade serialises access.
    ref_ptr<CSDB_Local_Client>& LocalClientSlot() { return m_localClient; }

private:
    void Publish(CUIQueueGrid* ctrl) { NotifyObservers(CLVQueueGridEvent(ctrl)); }
    // Hands the active control to the thumbnail indexes of the active desktop.
    void FeedThumbnailIndexes();

    ref_ptr<CUIQueueGrid> m_active;
    ref_ptr<CUIQueueGrid> m_default;
    ref_ptr<CSDB_Local_Client> m_localClient;
    std::vector<ref_ptr<CUIQueueGrid>> m_controls;
};
