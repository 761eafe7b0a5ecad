// NCnService::CStoreReceiver: the connection service's storage SCP. It
// listens on the transmission parameters' port, accepts associations called
// with its own AE title from the origins (calling AE title and, where the
// origin names one, host; an origin's AE title from another host is
// refused; other peers only when the settings accept unknown origins),
// every storage SOP class in the transfer syntaxes the toolkit reads, and
// keeps each association as a receive job. An object is written into its
// study's folder of the store (the folder the database service knows for
// the study, else "<store>/<Study Instance UID>", named
// "<SOP Instance UID>.dcm") and answered only once it lies there whole; the
// studies an association filled are given to the database service (add)
// after it ends. The folders an association fills are noted first in
// "<spool>/pending", so that those of an association cut short by a kill
// are given to the database service at the next start.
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

    // Gives the database service the folders noted by an earlier run.
    void AddPendingFolders();
    // Listens on the port; false, logged, when it cannot.
    bool Listen(unsigned port);

    const SStoreTarget& Target() const { return m_target; }
    CReceiveTable* Receives() const { return m_receives; }
    // A new name in the spool folder.
    CString NewSpoolName();
    // Adds each folder to the database service; false when one failed.
    bool AddFolders(const std::vector<CString>& folders);
    // An ended association: the folders it filled, the note that lists
    // them, the studies it sent and the origin it came from.
    struct SEnded {
        std::vector<CString> folders;
        std::string note;
        std::vector<CGUID> studies;
        CGUID origin;
    };
    // Hands an ended association's folders to the adding thread, which adds
    // each folder that associations ended meanwhile once (a study sent in
    // one association per object is indexed far fewer times than it has
    // objects), then removes their notes and tells each study received; a
    // note stays when an add failed.
    void AddLater(SEnded ended);
    // Told, on the adding thread, each study an association sent once the
    // database service added it, with the sender's origin (empty for an
    // unknown peer); set before Listen. Not for the studies of an
    // association that a kill cut short.
    using FStudyReceived = std::function<void(const CGUID& study, const CGUID& origin)>;
    void SetStudyReceived(FStudyReceived received) { m_studyReceived = std::move(received); }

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
    bool m_ending = false;
    std::thread m_adder;
};

} // namespace NCnService
