// CViewing_DB_Client: the viewer's own client of the local database
// service, made for the first viewer desktop opened while Direct View is
// on. It listens to the service's events and turns each announcement of
// new images of a locked study into a load command on its "StudyLoader"
// processor; the user-interface side of a finished load (adding the new
// images to the desktop and showing the progress) is AddLoadedPatient.
#pragma once

#include "svcbridge/database/qrclient.h"

#include <atomic>
#include <memory>
#include <mutex>

class CDPatient;
class CGCmdProcessor;
class CSDB_EventNewImageLockedStudy2;
class CUIDeskTop;
class CViewedPatients;

class CViewing_DB_Client : public CSDB_QR_Client {
public:
    // The pipe when "DatabaseClientInterface" is not set.
    static constexpr const wchar_t* kDefaultPipe = L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface";

    CViewing_DB_Client();

    // Remembers the desktop and opens the pipe unless it is open; false
    // (logged) when the service cannot be reached.
    bool Connect(CUIDeskTop* desktop);
    CUIDeskTop* GetDeskTop() const { return m_desktop.load(); }
    // Whether the desktop is set up and takes new images.
    void SetDeskTopReady(bool ready) { m_ready = ready; }
    bool IsDeskTopReady() const { return m_ready.load(); }
    // Direct View is on, the desktop is ready and the loader exists.
    bool IsActive() const;
    // The loader has a command queued or running.
    bool IsProcessing() const;
    bool IsTerminated() const { return m_terminated.load(); }
    // Closes the pipe, cancels the loader's commands and ends the loader;
    // a command waiting for the user-interface thread ends with it.
    void Terminate() override;

    // Queues the loading of the event's files; false when there is no
    // desktop or no loader to take it.
    bool QueueNewImages(const CSDB_EventNewImageLockedStudy2& event);
    // On the user-interface thread: the tree of a finished load merged into
    // the desktop's studies, the desktop brought up to date and the load
    // progress shown; without the desktop's viewed patients it is freed.
    void AddLoadedPatient(std::unique_ptr<CDPatient> patient);
    // The instances an unfinished Direct View import of the study expects
    // in all; 0 when none is pending.
    static int GetExpectedCount(const CViewedPatients& record, const CGUID& studyUID);

    // The pipe a "DatabaseClientInterface" value names: "\\host\path"
    // keeps its host, anything else is a path on this computer.
    static CString MakePipeName(const CString& value);

protected:
    // Terminates first.
    ~CViewing_DB_Client() override;
    // Only the new-image event of a locked study is handled; the event is
    // always consumed.
    bool OnEventEx(unsigned long id, void* data, unsigned long size) override;

private:
    // The tree added through the viewing service and the desktop refreshed.
    void ShowPatient(std::unique_ptr<CDPatient> patient, CViewedPatients* record);

    std::atomic<CUIDeskTop*> m_desktop{nullptr}; // not owned
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_terminated{false};
    // Guards the loader pointer against its end while an event queues.
    mutable std::mutex m_loaderLock;
    std::unique_ptr<CGCmdProcessor> m_loader;
    std::atomic<bool> m_hasLoader{false};
};
