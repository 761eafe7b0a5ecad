// The send queue and its workers in a process of their own, for the tests
// that kill it:
//   cnsend_driver QUEUE submit HOST PORT CALLED_AE RETRIES INTERVAL FILE...
//     stores one job (calling AE title LVSEND) and prints its UID;
//   cnsend_driver QUEUE run WORKFOLDER [--until-idle]
//     sends due jobs until killed, or until no job is pending;
//   cnsend_driver QUEUE dump
//     prints "job UID STATE TRIES" and, below it, "object INDEX STATE STATUS
//     FAILURES SOPINSTANCE" for every job.
#include "svcbridge/connection/service/send/sendengine.h"
#include "tagstream/strm.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace NCnSend;

int Submit(CSendQueue* queue, int argc, char** argv) {
    if (argc < 9) return 2;
    SJob job;
    job.m_name = L"driver";
    job.m_destination.m_host = CString::FromUtf8(argv[3]);
    job.m_destination.m_port = static_cast<unsigned>(std::atoi(argv[4]));
    job.m_destination.m_calledAe = CString::FromUtf8(argv[5]);
    job.m_destination.m_callingAe = L"LVSEND";
    job.m_destination.m_retries = static_cast<unsigned>(std::atoi(argv[6]));
    job.m_destination.m_retryInterval = static_cast<unsigned>(std::atoi(argv[7]));
    for (int i = 8; i < argc; ++i) {
        SObject object;
        object.m_path = CString::FromUtf8(argv[i]);
        NDcm::CStrm strm(NDcm::CStrm::modeRead);
        NDcm::PART10INFO info;
        if (strm.Open(object.m_path) && strm.ReadPart10Header(&info, nullptr)) {
            object.m_sopClass = info.m_sopClassUID;
            object.m_sopInstance = info.m_sopInstanceUID;
        }
        job.m_objects.push_back(object);
    }
    const CGUID uid = queue->Submit(job);
    std::printf("%s\n", uid.ToString().ToUtf8().c_str());
    return uid.IsValid() ? 0 : 1;
}

int Run(CSendQueue* queue, int argc, char** argv) {
    if (argc < 4) return 2;
    const bool untilIdle = argc > 4 && std::string(argv[4]) == "--until-idle";
    CSendEngine engine(queue, CString::FromUtf8(argv[3]));
    engine.Start();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int pending = 0;
        queue->Count(CNSvc_TT_Pending, &pending, nullptr);
        if (untilIdle && pending == 0) return 0;
    }
}

int Dump(const CSendQueue& queue) {
    for (CNSvc_TransmTblType table : {CNSvc_TT_Pending, CNSvc_TT_Completed})
        for (const SJob& job : queue.Jobs(table, true)) {
            std::printf("job %s %d %u\n", job.m_uid.ToString().ToUtf8().c_str(), job.m_state, job.m_tries);
            for (std::size_t i = 0; i < job.m_objects.size(); ++i) {
                const SObject& o = job.m_objects[i];
                std::printf("object %zu %d %d %u %s\n", i, o.m_state, o.m_status, o.m_failures,
                            o.m_sopInstance.ToString().ToUtf8().c_str());
            }
        }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    SQueueStart start;
    CSendQueue queue(CString::FromUtf8(argv[1]), &start);
    const std::string command = argv[2];
    if (command == "submit") return Submit(&queue, argc, argv);
    if (command == "run") {
        std::fprintf(stderr, "queue opened: %d running jobs queued again\n", start.m_requeued);
        return Run(&queue, argc, argv);
    }
    if (command == "dump") return Dump(queue);
    return 2;
}
