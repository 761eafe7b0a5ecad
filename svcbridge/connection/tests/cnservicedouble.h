// The test double of the connection service program: a listener whose
// sessions serve the connection protocol from in-memory tables shared by
// all sessions of the process. A transmission to a destination with a port
// is sent with DCMTK's storescu, file by file, reported to every client by
// Started, Progress and Ended events; an import is run with movescu and the
// client's identifier as its query file, except for the called AE titles
// "CANCEL" (0xFE00), "FAIL" (0xA700) and "SLOW" (0 after a short time-out has passed); stopping the import's job kills
// its movescu, and the import then ends 0xFE00.
// "UATM" pushes progress events of 100 running transmissions.
// A transmission that arrives without a UID gets one and "new" in its
// text 17. GetTransmissionStatus answers the number of operations called so far and
// the number of transmissions stored.
#pragma once

#include "fieldkit/uidlist.h"
#include "platform/lasterror.h"
#include "svcbridge/clientmgrbase.h"
#include "svcbridge/connection/cnserver.h"
#include "svcbridge/database/dcmbytes.h"
#include "svcbridge/tests/childprocess.h"
#include "tagstream/set.h"
#include "tagstream/tag.h"
#include "testsupport/deadline.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace NCnTest {

// The study that transmissions send.
inline std::vector<std::string>& StudyFiles() {
    static std::vector<std::string> files;
    return files;
}

// Rounds of progress events that "UATM" sends for each of its 100 jobs.
inline std::atomic<int>& BurstRounds() {
    static std::atomic<int> rounds{10};
    return rounds;
}

struct STables {
    std::mutex lock;
    std::vector<CSCNDestination> destinations;
    std::vector<CSCNOrigin> origins;
    std::vector<CSCNTransmission> transmissions;
    std::vector<CSCNReceive> receives;
    std::vector<CSCNTransmitEventInfo> running;
    CSClientMgrBase* listener = nullptr;
    int calls = 0;
    int uidCounter = 0;
    // The running imports by job UID: movescu's process (-1 before it
    // starts) and whether the job was stopped.
    struct SImport {
        pid_t pid = -1;
        bool stopped = false;
    };
    std::map<std::wstring, SImport> imports;
};

inline STables& Tables() {
    static STables tables;
    return tables;
}

inline CGUID NewUid() {
    return CGUID(CString::FromUtf8("1.2.826.0.1.3680043.2.1125.9." + std::to_string(++Tables().uidCounter)));
}

inline void Broadcast(const CSCNTransmitEventInfo& info) {
    RG<unsigned char> block;
    info.GetEventData(&block);
    if (CSClientMgrBase* listener = Tables().listener)
        listener->SendEventToAllClients(CSCNTransmitEventInfo::kEventId, block.GetData(),
                                        static_cast<unsigned long>(block.GetSize()), nullptr);
}

// Sends the study to the destination of the transmission, file by file.
inline void Send(CSCNTransmission transmission, CSCNDestination destination) {
    CSCNTransmitEventInfo info;
    info.SetJobUID(transmission.m_uid);
    info.SetName(destination.m_text1);
    info.SetStartTime(transmission.m_submissionTime);
    info.SetStatus(CNSvc_AJ_Sending);
    info.SetMode(CSCNTransmitEventInfo::Started);
    Broadcast(info);
    const auto& files = StudyFiles();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string command = "storescu -aet LUMIVUE -aec " + destination.m_text3.ToUtf8() + " " +
                                    destination.m_text4.ToUtf8() + " " + std::to_string(destination.m_number10) + " '" +
                                    files[i] + "' >/dev/null 2>&1";
        // A file that could not be sent leaves the job in its closing state.
        if (std::system(command.c_str()) != 0) info.SetStatus(CNSvc_AJ_Closing);
        info.SetMode(CSCNTransmitEventInfo::Progress);
        info.SetCompletion(static_cast<int>((i + 1) * 100 / files.size()));
        Broadcast(info);
    }
    info.SetMode(CSCNTransmitEventInfo::Ended);
    Broadcast(info);
}

class CServiceDouble : public CSCN_CIServer {
public:
    bool GetTransmissionParam(CSCNTransmitParam* param) override {
        Count().unlock();
        param->m_text1 = L"LUMIVUE";
        param->m_text7 = L"param-7";
        param->m_number4 = 13;
        return true;
    }
    bool GetOngoingTransmList(RG<CGUID>* jobs) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        for (const auto& info : Tables().running) jobs->Add(info.GetJobUID());
        return true;
    }
    bool GetOngoingTransmission(CGUID job, CSCNTransmitEventInfo* info) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        for (const auto& entry : Tables().running)
            if (entry.GetJobUID() == job) return *info = entry, true;
        return Fail(2);
    }
    bool GetOngoingReceiveSeq(RGQ<CSCNReceiveEventInfo>* receives) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        auto info = std::make_unique<CSCNReceiveEventInfo>(CSCNReceiveEventInfo::Started, CGUID(), 0);
        info->SetJobUID(CGUID(L"1.2.3.9"));
        info->SetSendingSystemName(L"CT01");
        info->SetJobCount(2);
        receives->Add(std::move(info));
        return true;
    }
    bool StopTransmReceive(CNSvc_ActivityType, CGUID job) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        if (!job.IsValid()) return Fail(87);
        const auto running = Tables().imports.find(job.ToString().GetString());
        if (running != Tables().imports.end()) {
            running->second.stopped = true;
            if (running->second.pid > 0) ::kill(running->second.pid, SIGKILL);
        }
        return true;
    }
    bool ModifyDestination(const CSCNDestination& destination) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        if (destination.m_text1 == L"REFUSED") return Fail(0);
        Upsert(&Tables().destinations, destination);
        return true;
    }
    bool GetDestinationList(RG<CGUID>* uids, RG<CString>* names, RG<CString>* texts2, RG<CString>* texts3,
                            RG<CString>* texts4) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        for (const auto& d : Tables().destinations) {
            uids->Add(d.m_uid);
            names->Add(d.m_text1);
            texts2->Add(d.m_text2);
            texts3->Add(d.m_text3);
            texts4->Add(d.m_text4);
        }
        return true;
    }
    bool GetDestination(CGUID uid, CSCNDestination* destination) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        return Find(Tables().destinations, uid, destination);
    }
    bool ModifyOrigin(const CSCNOrigin& origin) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        Upsert(&Tables().origins, origin);
        return true;
    }
    bool GetOriginList(RG<CGUID>* uids, RG<CString>* texts1, RG<CString>* texts2, RG<CString>* texts3,
                       RG<CString>* aeTitles) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        for (const auto& o : Tables().origins) {
            uids->Add(o.m_uid);
            texts1->Add(o.m_name);
            texts2->Add(o.m_text2);
            texts3->Add(o.m_text3);
            aeTitles->Add(o.m_aeTitle);
        }
        return true;
    }
    bool GetOrigin(CGUID uid, CSCNOrigin* origin) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        return Find(Tables().origins, uid, origin);
    }
    bool ModifyTransmission(const CSCNTransmission& transmission) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        CSCNTransmission stored = transmission;
        // A job that came without its UID is marked as new.
        if (!stored.m_uid.IsValid()) stored.m_uid = NewUid(), stored.m_text17 = L"new";
        Upsert(&Tables().transmissions, stored);
        CSCNDestination destination;
        if (Find(Tables().destinations, stored.m_destinationUid, &destination) && destination.m_number10 != 0)
            std::thread(Send, stored, destination).detach();
        return true;
    }
    bool GetTransmissionList(CNSvc_TransmTblType table, RG<CGUID>* uids, RG<CString>* names) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        if (table != CNSvc_TT_Pending) return true;
        for (const auto& t : Tables().transmissions) {
            uids->Add(t.m_uid);
            names->Add(t.m_text1);
        }
        return true;
    }
    bool GetTransmission(CNSvc_TransmTblType, CGUID uid, CSCNTransmission* transmission) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        return Find(Tables().transmissions, uid, transmission);
    }
    bool GetTransmissionSeq(CNSvc_TransmTblType, RGQ<CSCNTransmissionShort>* rows) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        for (const auto& t : Tables().transmissions) {
            auto row = std::make_unique<CSCNTransmissionShort>();
            row->m_uid = t.m_uid.ToString();
            row->m_name = t.m_text1;
            row->m_startTime = t.m_submissionTime;
            row->m_status = t.m_jobStatus;
            rows->Add(std::move(row));
        }
        return true;
    }
    bool GetTransmissionStatus(CNSvc_TransmTblType, int* count1, int* count2) override {
        std::lock_guard guard(Tables().lock);
        *count1 = Tables().calls;
        *count2 = static_cast<int>(Tables().transmissions.size());
        return true;
    }
    bool ModifyReceive(const CSCNReceive& receive) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        if (receive.m_text1 == L"THROW") throw std::runtime_error("the receive table is broken");
        Upsert(&Tables().receives, receive);
        return true;
    }
    bool GetReceiveList(RG<CGUID>* uids, RG<CString>* names) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        for (const auto& r : Tables().receives) {
            uids->Add(r.m_uid);
            names->Add(r.m_text1);
        }
        return true;
    }
    bool GetReceive(CGUID uid, CSCNReceive* receive) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        return Find(Tables().receives, uid, receive);
    }
    bool GetReceiveSeq(RGQ<CSCNReceiveShort>* rows) override {
        std::lock_guard guard(Count(), std::adopt_lock);
        for (const auto& r : Tables().receives) {
            auto row = std::make_unique<CSCNReceiveShort>();
            row->m_uid = r.m_uid.ToString();
            row->m_name = r.m_text1;
            rows->Add(std::move(row));
        }
        return true;
    }
    // Progress of 100 running transmissions, BurstRounds() events each.
    bool UpdateForwardiaMgr() override {
        Count().unlock();
        const int rounds = BurstRounds();
        CSCNTransmitEventInfo info;
        info.SetMode(CSCNTransmitEventInfo::Progress);
        info.SetStatus(CNSvc_AJ_Sending);
        RG<unsigned char> block;
        for (int round = 0; round < rounds; ++round)
            for (int job = 0; job < 100; ++job) {
                info.SetJobUID(CGUID(CString::FromUtf8("1.2.826.0.1.3680043.2.1125.8." + std::to_string(job))));
                info.SetCompletion(round);
                info.GetEventData(&block);
                SendEvent(CSCNTransmitEventInfo::kEventId, block.GetData(),
                          static_cast<unsigned long>(block.GetSize()));
            }
        return true;
    }
    NDcm::CStatus ImportData(CString calledAeTitle, CString host, unsigned int port, CString receivingAeTitle,
                             NDcm::CCommandRQ::EPriority priority, const NDcm::CSet& identifier, CGUID job) override {
        {
            std::lock_guard guard(Count(), std::adopt_lock);
            // The import is kept as a receive: its study, receiving and
            // called AE, job, number of keys, priority and, once it ended,
            // its status in number 3 with number 6 set.
            CSCNReceive receive;
            receive.m_uid = NewUid();
            receive.m_text1 = identifier.GetString(NDcm::CTag(0x0020, 0x000D));
            receive.m_text2 = receivingAeTitle;
            receive.m_number2 = static_cast<std::uint32_t>(priority);
            receive.m_text3 = calledAeTitle;
            receive.m_text4 = job.ToString();
            receive.m_number1 = static_cast<std::uint32_t>(identifier.GetSize());
            Tables().receives.push_back(receive);
            // A stop may come as soon as the import is known.
            Tables().imports[job.ToString().GetString()];
        }
        NDcm::CStatus status;
        if (calledAeTitle == L"CANCEL") {
            status.SetValue(0xFE00, CString());
        } else if (calledAeTitle == L"FAIL") {
            status.SetValue(0xA700, CString());
        } else if (calledAeTitle == L"SLOW") {
            std::this_thread::sleep_for(std::chrono::milliseconds(NTest::kLateAnswerMs));
            status.SetValue(0, CString());
        } else {
            status.SetValue(Move(calledAeTitle, host, port, receivingAeTitle, identifier, job), CString());
        }
        std::lock_guard guard(Tables().lock);
        Tables().imports.erase(job.ToString().GetString());
        for (CSCNReceive& receive : Tables().receives)
            if (receive.m_text4 == job.ToString()) {
                receive.m_number3 = static_cast<std::uint32_t>(status.GetValue());
                receive.m_number6 = 1;
            }
        return status;
    }

private:
    // movescu with the identifier as its query file: 0 when it succeeded,
    // 0xFE00 when its job was stopped, else 0xA702.
    static int Move(const CString& calledAeTitle, const CString& host, unsigned port, const CString& receivingAeTitle,
                    const NDcm::CSet& identifier, const CGUID& job) {
        const std::wstring key = job.ToString().GetString();
        {
            std::lock_guard guard(Tables().lock);
            if (Tables().imports[key].stopped) return 0xFE00;
        }
        // An identifier without a level asks for a study.
        NDcm::CSet keys;
        keys.InsertSet(identifier);
        if (!keys.FindValue(NDcm::CTag(0x0008, 0x0052), &keys)) keys.InsertValue(NDcm::CTag(0x0008, 0x0052), L"STUDY");
        std::vector<unsigned char> bytes;
        if (!NSvcBridge::AppendSetBytes(keys, &bytes)) return 0xA702;
        const std::filesystem::path query =
            std::filesystem::temp_directory_path() /
            ("lv-import-" + std::to_string(::getpid()) + "-" + NewUid().ToString().ToUtf8() + ".dcm");
        std::ofstream(query, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const bool patientRoot = keys.GetString(NDcm::CTag(0x0008, 0x0052)) == L"PATIENT";
        const pid_t pid = NSessionTest::Spawn({"movescu", "-q", patientRoot ? "-P" : "-S", "-aet", "LUMIVUE", "-aec",
                                               calledAeTitle.ToUtf8(), "-aem", receivingAeTitle.ToUtf8(), host.ToUtf8(),
                                               std::to_string(port), query.string()});
        {
            std::lock_guard guard(Tables().lock);
            Tables().imports[key].pid = pid;
            if (Tables().imports[key].stopped && pid > 0) ::kill(pid, SIGKILL);
        }
        // Waited for without reaping, so that a stop never kills another
        // process under the same id.
        siginfo_t info{};
        const bool exited = pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0;
        bool stopped = false;
        {
            std::lock_guard guard(Tables().lock);
            stopped = Tables().imports[key].stopped;
            Tables().imports[key].pid = -1;
        }
        const int code = exited ? NSessionTest::ExitCode(pid) : -1;
        std::filesystem::remove(query);
        if (stopped) return 0xFE00;
        return code == 0 ? 0 : 0xA702;
    }

    // Counts the call and holds the tables.
    static std::mutex& Count() {
        Tables().lock.lock();
        ++Tables().calls;
        return Tables().lock;
    }
    static bool Fail(unsigned long code) {
        NPlat::SetLastError(code);
        return false;
    }
    template <class T>
    static void Upsert(std::vector<T>* table, T record) {
        if (!record.m_uid.IsValid()) record.m_uid = NewUid();
        for (T& entry : *table)
            if (entry.m_uid == record.m_uid) return void(entry = record);
        table->push_back(record);
    }
    template <class T>
    static bool Find(const std::vector<T>& table, const CGUID& uid, T* record) {
        for (const T& entry : table)
            if (entry.m_uid == uid) return *record = entry, true;
        return Fail(2);
    }
};

class CServiceDoubleListener : public CSClientMgrBase {
public:
    explicit CServiceDoubleListener(const CString& pipe) : CSClientMgrBase(pipe) {
        AddProtocol(L"Vestral", [] { return new CServiceDouble(); });
        Tables().listener = this;
    }

protected:
    CSProtocol* CreateProtocol() override { return new CServiceDouble(); }
};

} // namespace NCnTest
