// NCnService::CStoreReceiver: the connection service's storage SCP. It
// listens on the transmission parameters' port, accepts associations called
// with its own AE title from the origins (calling AE title and, where the
// origin names one, host; an origin's AE title from another host is
// refused; other peers only when the settings accept unknown origins),
// every storage SOP class in the transfer syntaxes the toolkit reads, and
// keeps each association as a receive job. An object is written into the
// association's folder below the spool ("<spool>/received/<job UID>",
// named "<SOP Instance UID>.dcm") and answered only once it lies there
// whole: written into a slot made ahead and synced with its mark
// (receiveslots.h), or synced and then named where the file system keeps no
// marks. After the association ends its objects become readable data files
// of the store (a new study folder with its DICOMDIR, or merged into the
// study's folder) and are indexed by the database service
// (receivedfolder.h); the folder goes only then, so that the objects of an
// association cut short by a kill, or not yet stored, are stored at the
// next start.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "svcbridge/connection/service/receivetable.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IDcmListener;
namespace NCnMove {
class COwnMoves;
}
namespace NDcm {
class CThrobSCP;
}

namespace NCnService {

struct SStoreTarget {
    // The database service's pipe and the store's folder.
    CString databasePipe;
    CString storeDir;
    // The service's own working folder (same file system as the store).
    CString spoolDir;
};

class CStoreReceiver {
public:
    CStoreReceiver(SStoreTarget target, CReceiveTable* receives);
    // Stops listening and ends the associations still served.
    ~CStoreReceiver();
    CStoreReceiver(const CStoreReceiver&) = delete;
    CStoreReceiver& operator=(const CStoreReceiver&) = delete;

    // Stores the objects an earlier run received and did not store.
    void AddPendingFolders();
    // Listens on the port; false, logged, when it cannot.
    bool Listen(unsigned port);

    const SStoreTarget& Target() const { return m_target; }
    CReceiveTable* Receives() const { return m_receives; }
    // A new name in the spool folder.
    CString NewSpoolName();
    // The folder of the associations' folders.
    CString ReceivedDir() const;
    // Stores each association's folder and removes it; false when one
    // stays for the next start.
    bool AddFolders(const std::vector<CString>& folders);
    // An ended association: its folder, the studies it sent and the origin
    // it came from.
    struct SEnded {
        CString folder;
        std::vector<CGUID> studies;
        CGUID origin;
    };
    // Hands an ended association's folder to the adding thread, which
    // stores the objects of the associations ended meanwhile together (a
    // study sent in one association per object is merged and indexed far
    // fewer times than it has objects), then tells each study received; the
    // folder stays when that failed.
    void AddLater(SEnded ended);
    // Told, on the adding thread, each study an association sent once the
    // database service added it, with the sender's origin (empty for an
    // unknown peer); set before Listen. Not for the studies of an
    // association that a kill cut short.
    using FStudyReceived = std::function<void(const CGUID& study, const CGUID& origin)>;
    void SetStudyReceived(FStudyReceived received) { m_studyReceived = std::move(received); }
    // The service's running moves to its own AE title: an association of
    // one of them syncs its objects behind while they arrive and waits for
    // them together at its end, in a folder marked until then ("<job
    // UID>.unsynced", dropped at the next start when a kill came first);
    // set before Listen.
    void SetOwnMoves(NCnMove::COwnMoves* own) { m_own = own; }
    NCnMove::COwnMoves* OwnMoves() const { return m_own; }

private:
    void Serve();
    void Add();

    SStoreTarget m_target;
    CReceiveTable* m_receives;
    std::unique_ptr<IDcmListener> m_listener;
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<ref_ptr<NDcm::CThrobSCP>> m_scps;
    std::atomic<unsigned> m_spoolCount{0};
    std::mutex m_addLock;
    std::condition_variable m_addWake;
    std::vector<SEnded> m_toAdd;
    FStudyReceived m_studyReceived;
    NCnMove::COwnMoves* m_own = nullptr;
    bool m_ending = false;
    std::thread m_adder;
};

} // namespace NCnService
