// A print service double in a process of its own: it keeps destinations,
// jobs, log entries and pool names in memory and counts its handler calls.
//   psservicepeer <pipe> <log file>   serves until it is killed
// Destinations named "FAIL7", "FAIL0" and "NOCODE" are refused with the
// last error 7, 0, and none set. GetOngoing answers the handler calls made
// before it, the number of jobs, the job's short number and -5; for the
// UID "calls" just the calls.
#include "platform/lasterror.h"
#include "svcbridge/clientmgrbase.h"
#include "svcbridge/print/psconvert.h"
#include "svcbridge/print/psserver.h"
#include "testsupport/logcapture.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct STables {
    std::mutex lock;
    int calls = 0;
    std::vector<CSPSDest> dests;
    std::vector<CSPSQueue> jobs;
    std::vector<CSPSLog> log;
    RG<CString> pools;
};

STables& Tables() {
    static STables tables;
    return tables;
}

template <class T>
void CopyInto(const std::vector<T>& from, RGQ<T>* to) {
    for (const T& item : from) to->Add(std::make_unique<T>(item));
}

class CPrintDouble : public CSPS_Server {
public:
    bool GetDestS(RGQ<CSPSDest>* dests) override {
        auto lock = Call();
        CopyInto(Tables().dests, dests);
        return true;
    }
    bool GetDest(const RG<CGUID>& uids, RGQ<CSPSDest>* dests) override {
        auto lock = Call();
        for (const CGUID& uid : uids)
            for (const CSPSDest& dest : Tables().dests)
                if (dest.m_uid == uid.ToString()) dests->Add(std::make_unique<CSPSDest>(dest));
        return true;
    }
    bool UpdateDest(const RGQ<CSPSDest>& dests) override {
        auto lock = Call();
        for (int i = 0; i < dests.GetSize(); ++i) {
            const CString name = dests[i]->m_text1;
            if (name == L"FAIL7" || name == L"FAIL0") NPlat::SetLastError(name == L"FAIL7" ? 7 : 0);
            if (name == L"FAIL7" || name == L"FAIL0" || name == L"NOCODE") return false;
        }
        for (int i = 0; i < dests.GetSize(); ++i) {
            std::erase_if(Tables().dests, [&](const CSPSDest& d) { return d.m_uid == dests[i]->m_uid; });
            Tables().dests.push_back(*dests[i]);
        }
        return true;
    }
    bool DelDest(CGUID uid) override {
        auto lock = Call();
        if (!std::erase_if(Tables().dests, [&](const CSPSDest& d) { return d.m_uid == uid.ToString(); })) {
            NPlat::SetLastError(2);
            return false;
        }
        return true;
    }
    bool AddQueue(const RGQ<CSPSQueue>& jobs) override {
        auto lock = Call();
        for (int i = 0; i < jobs.GetSize(); ++i) {
            const CSPSQueue& job = *jobs[i];
            Tables().jobs.push_back(job);
            // Every job leaves a log entry of its own.
            CSPSLog entry;
            entry.m_uid = job.m_uid + L".log";
            entry.m_uid2 = job.m_uid;
            entry.m_list1 = job.m_list1;
            entry.m_longText = job.m_longText;
            entry.m_flag2 = job.m_flag2;
            entry.m_number1 = job.m_number2;
            entry.m_number2 = job.m_number1;
            entry.m_time1 = job.m_time1;
            entry.m_number5 = job.m_number5;
            entry.m_text5 = job.m_text5;
            Tables().log.push_back(entry);
        }
        return true;
    }
    bool GetQueue(CGUID uid, RGQ<CSPSQueue>* jobs) override {
        auto lock = Call();
        for (const CSPSQueue& job : Tables().jobs)
            if (job.m_uid2 == uid.ToString()) jobs->Add(std::make_unique<CSPSQueue>(job));
        return true;
    }
    bool UpdateQueueState(const RGQ<CSPSQueueChange>& changes) override {
        auto lock = Call();
        for (int i = 0; i < changes.GetSize(); ++i)
            for (CSPSQueue& job : Tables().jobs)
                if (job.m_uid == changes[i]->m_uid) {
                    job.m_number1 = changes[i]->m_number1;
                    job.m_number3 = changes[i]->m_number2;
                }
        return true;
    }
    bool GetLog(RGQ<CSPSLog>* log) override {
        auto lock = Call();
        CopyInto(Tables().log, log);
        return true;
    }
    bool DelLog(const RG<CGUID>& uids) override {
        auto lock = Call();
        for (const CGUID& uid : uids)
            std::erase_if(Tables().log, [&](const CSPSLog& e) { return e.m_uid == uid.ToString(); });
        return true;
    }
    bool GetPool(RG<CString>* pools) override {
        auto lock = Call();
        pools->Copy(Tables().pools);
        return true;
    }
    bool UpdatePool(const RG<CString>& pools) override {
        auto lock = Call();
        Tables().pools.Copy(pools);
        return true;
    }
    bool GetOngoingS(RG<CGUID>* jobs) override {
        auto lock = Call();
        for (const CSPSQueue& job : Tables().jobs) jobs->Add(CGUID(job.m_uid));
        return true;
    }
    bool GetOngoing(CGUID uid, CSPSOngoingJob* job) override {
        auto lock = Call();
        for (const CSPSQueue& queued : Tables().jobs)
            if (queued.m_uid == uid.ToString()) {
                job->m_number1 = Tables().calls - 1;
                job->m_number2 = static_cast<int>(Tables().jobs.size());
                job->m_number3 = queued.m_number2;
                job->m_number4 = -5;
                return true;
            }
        if (uid.ToString() == L"calls") {
            job->m_number1 = Tables().calls - 1;
            return true;
        }
        NPlat::SetLastError(1168);
        return false;
    }

private:
    std::unique_lock<std::mutex> Call() {
        std::unique_lock<std::mutex> lock(Tables().lock);
        ++Tables().calls;
        return lock;
    }
};

class CPrintDoubleListener : public CSClientMgrBase {
public:
    explicit CPrintDoubleListener(const CString& pipe) : CSClientMgrBase(pipe) {}

protected:
    CSProtocol* CreateProtocol() override { return new CPrintDouble(); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <pipe> <log file>\n", argv[0]);
        return 2;
    }
    NTest::CLogCapture log(argv[2]);
    ref_ptr<CPrintDoubleListener> listener(new CPrintDoubleListener(CString::FromUtf8(argv[1])));
    if (!listener->CreateThreadEx(nullptr, false)) return 3;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
