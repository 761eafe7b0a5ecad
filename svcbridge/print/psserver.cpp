#include "svcbridge/print/psserver.h"

#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"
#include "fieldkit/uidlist.h"
#include "platform/lasterror.h"
#include "svcbridge/generated/psmessages.h"
#include "svcbridge/print/psconvert.h"
#include "svcbridge/serverreplies.h"

#include <cstring>
#include <sstream>
#include <string>

namespace {

using NSvcBridge::ReadRequest;
using NSvcBridge::ReturnBlock;
using NSvcBridge::WriteReply;

template <class M>
bool IsPrintRequest(const OSTREL_ID* block) {
    return std::memcmp(block->code, M::kCode, 4) == 0 && block->GetVersion() == M::kVersion;
}

unsigned long PrintFailureCode() {
    const unsigned long code = NPlat::GetLastError();
    return code != 0 ? code : CSPS_Server::kGeneralFailure;
}

} // namespace

CSPS_Server::CSPS_Server() : CSProtocol(false, kProtocolName) {}

bool CSPS_Server::OnMsg(OSTREL_ID* request, OSTREL_ID** reply) {
    NPlat::SetLastError(kRefused);
    *reply = nullptr;
    bool done = false;
    try {
        done = Dispatch(request, reply);
    } catch (...) {
        char code[5] = {};
        std::memcpy(code, request->code, 4);
        NGException::DumpCatchAll(
            (CString(L"exception in call to print service: ") + CString::FromLatin1(std::string_view(code, 4)))
                .GetString(),
            L".\\print\\psserver", 1);
        OstrelFreeBlock(*reply);
        *reply = nullptr;
        NPlat::SetLastError(kGeneralFailure);
        done = false;
    }
    // Every request gets exactly one answer.
    if (!*reply) *reply = ReturnBlock(done ? 0 : PrintFailureCode());
    return done;
}

bool CSPS_Server::Dispatch(const OSTREL_ID* request, OSTREL_ID** reply) {
    if (IsPrintRequest<CDMOD_PSReqDestS_02>(request)) {
        CDMOD_PSReqDestS_02 in;
        RGQ<CSPSDest> dests;
        if (!ReadRequest(&in, request) || !GetDestS(&dests)) return false;
        CDMOD_PSRetDestS_02 answer;
        NSvcBridge::ToWire(dests, &answer.m_dests);
        return WriteReply(answer, reply);
    }
    if (IsPrintRequest<CDMOD_PSReqDest_02>(request)) {
        CDMOD_PSReqDest_02 in;
        if (!ReadRequest(&in, request)) return false;
        RG<CGUID> uids;
        ConvertToRgUid(&uids, in.m_uids);
        RGQ<CSPSDest> dests;
        if (!GetDest(uids, &dests)) return false;
        CDMOD_PSRetDest_02 answer;
        NSvcBridge::ToWire(dests, &answer.m_dests);
        return WriteReply(answer, reply);
    }
    if (IsPrintRequest<CDMOD_PSDelDest_01>(request)) {
        CDMOD_PSDelDest_01 in;
        return ReadRequest(&in, request) && DelDest(ToUID(in.m_uid));
    }
    if (IsPrintRequest<CDMOD_PSUpdateDest_02>(request)) {
        CDMOD_PSUpdateDest_02 in;
        if (!ReadRequest(&in, request)) return false;
        RGQ<CSPSDest> dests;
        NSvcBridge::FromWire(in.m_dests, &dests);
        return UpdateDest(dests);
    }
    if (IsPrintRequest<CDMOD_PSAddQueue_04>(request)) {
        CDMOD_PSAddQueue_04 in;
        if (!ReadRequest(&in, request)) return false;
        RGQ<CSPSQueue> jobs;
        NSvcBridge::FromWire(in.m_jobs, &jobs);
        return AddQueue(jobs);
    }
    if (IsPrintRequest<CDMOD_PSReqQueue_03>(request)) {
        CDMOD_PSReqQueue_03 in;
        RGQ<CSPSQueue> jobs;
        if (!ReadRequest(&in, request) || !GetQueue(ToUID(in.m_uid), &jobs)) return false;
        CDMOD_PSRetQueue_04 answer;
        NSvcBridge::ToWire(jobs, &answer.m_jobs);
        return WriteReply(answer, reply);
    }
    if (IsPrintRequest<CDMOD_PSUpdateQueueState_02>(request)) {
        CDMOD_PSUpdateQueueState_02 in;
        if (!ReadRequest(&in, request)) return false;
        RGQ<CSPSQueueChange> changes;
        NSvcBridge::FromWire(in.m_changes, &changes);
        return UpdateQueueState(changes);
    }
    if (IsPrintRequest<CDMOD_PSReqLog_03>(request)) {
        CDMOD_PSReqLog_03 in;
        RGQ<CSPSLog> log;
        if (!ReadRequest(&in, request) || !GetLog(&log)) return false;
        CDMOD_PSRetLog_03 answer;
        NSvcBridge::ToWire(log, &answer.m_entries);
        return WriteReply(answer, reply);
    }
    if (IsPrintRequest<CDMOD_PSUpdatePool_01>(request)) {
        CDMOD_PSUpdatePool_01 in;
        if (!ReadRequest(&in, request)) return false;
        RG<CString> pools;
        NSvcBridge::FromWire(in.m_pools, &pools);
        return UpdatePool(pools);
    }
    if (IsPrintRequest<CDMOD_PSReqPool_01>(request)) {
        CDMOD_PSReqPool_01 in;
        RG<CString> pools;
        if (!ReadRequest(&in, request) || !GetPool(&pools)) return false;
        CDMOD_PSRetPool_01 answer;
        NSvcBridge::ToWire(pools, &answer.m_pools);
        return WriteReply(answer, reply);
    }
    if (IsPrintRequest<CDMOD_PSDelLog_01>(request)) {
        CDMOD_PSDelLog_01 in;
        if (!ReadRequest(&in, request)) return false;
        RG<CGUID> uids;
        ConvertToRgUid(&uids, in.m_uids);
        return DelLog(uids);
    }
    if (IsPrintRequest<CDMOD_PSReqOngoingS_01>(request)) {
        CDMOD_PSReqOngoingS_01 in;
        RG<CGUID> jobs;
        if (!ReadRequest(&in, request) || !GetOngoingS(&jobs)) return false;
        CDMOD_PSRetOngoingS_01 answer;
        ConvertFromRgUid(&answer.m_uids, jobs);
        return WriteReply(answer, reply);
    }
    if (IsPrintRequest<CDMOD_PSReqOngoing_01>(request)) {
        CDMOD_PSReqOngoing_01 in;
        CSPSOngoingJob job;
        if (!ReadRequest(&in, request) || !GetOngoing(ToUID(in.m_uid), &job)) return false;
        CDMOD_PSRetOngoing_01 answer;
        answer.m_number1 = job.m_number1;
        answer.m_number2 = job.m_number2;
        answer.m_number3 = job.m_number3;
        answer.m_number4 = job.m_number4;
        return WriteReply(answer, reply);
    }
    NGEventLog::LogIf(NGEventLog::Error, 11322, [&] {
        std::wostringstream head;
        head << *request;
        return NGEventLog::CMessage(L"Unknown message: %1") << CString(head.str());
    });
    NPlat::SetLastError(kRefused);
    return false;
}
