// The local database service as a program of its own, for the study-list
// tests:
//   studylistservicepeer <pipe>   serves the local database protocol on the
//                                 pipe until it is killed.
// An add-data request of a store folder indexes the study of the Part 10
// files in it (the first one readable, in name order), and the study's folder is named from then on. A study's
// write lock goes to the first session that asks and stays with it until
// that session releases it, also after the session ended, as a lock of a
// workstation that went away does; everyone else is refused and told the
// holder's user, computer and lock time. Each release asked for is written
// to standard error. With LV_STUDYLIST_READ_BESIDE_WRITE set in its
// environment the service answers a write lock that someone else holds as a
// service with shared reads does: granted as a read lock (result 1), the
// holder told, nothing recorded.
// New images of a study that a session holds locked, or of an origin that
// a session locked, arrive as the service stores them: an add-data request
// of a folder of such images, with the sender as "<AE title>@<host>" in
// place of the database folder, keeps the study's folder and tells every
// client (event 0x1000A) the files of the folder in name order with their
// SOP instance UIDs (read from each file, else the part of its name after
// the first "."), as the store names what it was sent. Origin locks are
// granted to every session.
#include "locktime.h"
#include "platform/ospath.h"
#include "svcbridge/database/dbevents.h"
#include "svcbridge/database/tests/localserverdouble.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SHeld {
    int session = 0;
    CString user, computer, since;
};

struct SStore {
    std::mutex lock;
    std::map<std::wstring, CString> folders;
    std::map<std::wstring, SHeld> locks;
    // The origins locked, as "<AE title>@<host>" in lower case.
    std::set<std::wstring> origins;
    std::atomic<int> sessions{0};
};

SStore& Store() {
    static SStore store;
    return store;
}

bool ReadUids(const std::filesystem::path& path, CString* study, CString* instance) {
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    NDcm::PART10INFO info;
    NDcm::CSet set;
    if (!strm.Open(CString::FromUtf8(path.string())) || !strm.ReadPart10Header(&info, nullptr) ||
        !strm.ReadSet(&set, 0xFFFFFFFF))
        return false;
    *study = set.GetString(NDcm::tagStudyInstanceUID);
    if (instance) *instance = set.GetString(NDcm::tagSOPInstanceUID);
    return !study->IsEmpty();
}

bool ReadStudyUid(const std::filesystem::path& path, CString* uid) { return ReadUids(path, uid, nullptr); }

// The listener, for the sessions' broadcasts.
std::atomic<NLocalServerTest::CListener*> g_listener{nullptr};

class CStudyListSession : public NLocalServerTest::CRecordingServer {
public:
    CStudyListSession()
        : CRecordingServer(std::make_shared<NLocalServerTest::SServerState>()), m_id(++Store().sessions) {}

protected:
    bool AddData(CString path, const RG<CGUID>&, CString folder, bool, CGUID* added) override {
        CString study;
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(NPlat::OsPath(path), error))
            if (entry.is_regular_file() && entry.path().filename() != "DICOMDIR") files.push_back(entry.path());
        // The study of the first file, in name order, that can be read.
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            if (ReadStudyUid(file, &study)) break;
        if (study.IsEmpty()) return false;
        const int at = folder.Find(L'@');
        if (at >= 0 && (IsLocked(study) || IsOriginLocked(folder))) {
            TellNewImages(folder.Left(at), folder.Mid(at + 1), CGUID(study), std::move(files));
            *added = CGUID(study);
            return true;
        }
        std::lock_guard guard(Store().lock);
        Store().folders[study.GetString()] = path;
        *added = CGUID(study);
        return true;
    }
    bool GetFilename(CGUID study, CString* folder) override {
        std::lock_guard guard(Store().lock);
        const auto found = Store().folders.find(study.ToString().GetString());
        if (found == Store().folders.end()) return false;
        *folder = found->second;
        return true;
    }
    bool GetWriteLock(CGUID study, CString, CString user, CString computer, EDB_LockType type, EDB_LockResult* result,
                      bool* granted, EDBError* error, CString* holderUser, CString* holderComputer, CString* time,
                      CString*) override {
        std::lock_guard guard(Store().lock);
        auto found = Store().locks.find(study.ToString().GetString());
        if (found == Store().locks.end())
            found = Store().locks.emplace(study.ToString().GetString(), SHeld{m_id, user, computer, NCommonTest::LockTimeNow()}).first;
        *granted = found->second.session == m_id;
        *result = *granted ? static_cast<EDB_LockResult>(type) : EDB_LockResult{0};
        *error = *granted ? kDBErrorNone : EDBError{3};
        if (!*granted && std::getenv("LV_STUDYLIST_READ_BESIDE_WRITE")) {
            *granted = true;
            *result = EDB_LockResult{1};
            *error = kDBErrorNone;
        }
        *holderUser = found->second.user;
        *holderComputer = found->second.computer;
        *time = found->second.since;
        return true;
    }
    bool ReleaseWriteLock(CGUID study) override {
        std::lock_guard guard(Store().lock);
        const auto found = Store().locks.find(study.ToString().GetString());
        const bool held = found != Store().locks.end() && found->second.session == m_id;
        if (held) Store().locks.erase(found);
        // Every release asked for, so that a test sees a lock given back twice.
        std::fprintf(stderr, "release %s by session %d%s\n", study.ToString().ToUtf8().c_str(), m_id,
                     held ? "" : " (not held)");
        std::fflush(stderr);
        return true;
    }

    // Remembered, so that the images of a locked origin are announced.
    bool SetOriginLock(CString aeTitle, CString hostName, bool take, CString, CString, CString, bool* granted,
                       EDBError*, CString*, CString*, CString*) override {
        CString origin = aeTitle + L"@" + hostName;
        origin.MakeLower();
        std::lock_guard guard(Store().lock);
        if (take)
            Store().origins.insert(origin.GetString());
        else
            Store().origins.erase(origin.GetString());
        *granted = true;
        return true;
    }

private:
    static bool IsOriginLocked(CString origin) {
        origin.MakeLower();
        std::lock_guard guard(Store().lock);
        return Store().origins.count(origin.GetString()) > 0;
    }
    static bool IsLocked(const CString& study) {
        std::lock_guard guard(Store().lock);
        return Store().locks.count(study.GetString()) > 0;
    }
    static void TellNewImages(const CString& aeTitle, const CString& host, const CGUID& study,
                              std::vector<std::filesystem::path> files) {
        RG<CGUID> uids;
        RG<CString> names;
        CGUID series;
        for (const auto& file : files) {
            CString ignored, instance;
            if (!ReadUids(file, &ignored, &instance)) {
                const std::string name = file.filename().string();
                const auto dot = name.find('.');
                instance = CString::FromUtf8(dot == std::string::npos ? name : name.substr(dot + 1));
            }
            uids.Add(CGUID(instance));
            names.Add(CString::FromUtf8(file.string()));
        }
        const CSDB_EventNewImageLockedStudy2 event(aeTitle, host, study, series, uids, names);
        RG<unsigned char> block;
        event.GetData(&block);
        if (NLocalServerTest::CListener* listener = g_listener.load())
            listener->SendEventToAllClients(OSTREL_EVENT_DB_NEW_IMAGE_LOCKED_STUDY, block.GetData(), block.GetSize(),
                                            nullptr);
    }

    const int m_id;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <pipe>\n", argv[0]);
        return 2;
    }
    ref_ptr<NLocalServerTest::CListener> listener(
        new NLocalServerTest::CListener(CString::FromUtf8(argv[1]), [] { return new CStudyListSession; }));
    g_listener = listener.get();
    if (!listener->CreateThreadEx(nullptr, false)) return 3;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
