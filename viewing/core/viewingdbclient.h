// CViewing_DB_Client: the database event client of the first viewer
// desktop opened while Direct View is on. It follows the desktop it is
// connected to and whether that desktop takes newly stored images; it ends
// with the desktop's entry.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/terminatemgr.h"

class CUIDeskTop;

class CViewing_DB_Client : public CRefObject, public CGTerminateable {
public:
    CViewing_DB_Client();

    void Connect(CUIDeskTop* desktop) { m_desktop = desktop; }
    CUIDeskTop* GetDeskTop() const { return m_desktop; }
    void SetDeskTopReady(bool ready) { m_ready = ready; }
    bool IsDeskTopReady() const { return m_ready; }
    bool IsTerminated() const { return m_terminated; }
    // Forgets the desktop; the client takes no images from then on.
    void Terminate() override;

protected:
    ~CViewing_DB_Client() override;

private:
    CUIDeskTop* m_desktop = nullptr; // not owned
    bool m_ready = false;
    bool m_terminated = false;
};
