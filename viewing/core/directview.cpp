#include "viewing/core/directview.h"

#include "basecraft/cmdprocessor/cmdprocessor.h"
#include "basecraft/cmdprocessor/cmdqueue.h"
#include "basecraft/eventlog.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/qrclient.h"
#include "svcbridge/protocolutils.h"
#include "svcbridge/timedmutex.h"

#include <chrono>
#include <mutex>

namespace {

constexpr int kConnectTimeoutMs = 10000;
constexpr auto kChoiceTimeout = std::chrono::milliseconds(10000);

constexpr int kLogNoConnectionService = 32262, kLogNoTransmissionParameters = 32263, kLogNoOriginList = 32258,
              kLogNoOrigin = 32259, kLogNoFallbackOrigin = 32260, kLogFallbackUnreachable = 32487;

// Serialises the choice of the query/retrieve client between imports.
NSvcBridge::CTimedMutex& ChoiceLock() {
    static NSvcBridge::CTimedMutex lock;
    return lock;
}

} // namespace

namespace NDirectView {

CGCmdProcessor& Processor() {
    static CGCmdProcessor processor(L"DirectViewImport", L"DV", COINIT_MULTITHREADED, nullptr, false);
    return processor;
}

bool ConnectToConnectionService(ref_ptr<CSCN_CIClient>* connection) {
    const CString pipe = CSCN_CIClient::ReadPipeName();
    *connection = ref_ptr<CSCN_CIClient>(new CSCN_CIClient());
    if ((*connection)->Open(CSProtocol::typeNamedPipe, pipe.GetString(), kConnectTimeoutMs) == 1) return true;
    NGEventLog::LogIf(NGEventLog::Error, kLogNoConnectionService,
                      NGEventLog::CMessage(L"Could not connect to Connection Service"));
    return false;
}

bool GetTransmissionParameters(CSDBImport* import, ref_ptr<CSCN_CIClient> connection) {
    CSCNTransmitParam param;
    const bool read = connection && connection->GetTransmissionParam(&param);
    if (connection) connection->Close();
    if (!read) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoTransmissionParameters,
                          NGEventLog::CMessage(L"Could not get transmission parameters"));
        return false;
    }
    // The request's order: seven texts, two numbers, two texts, two numbers.
    import->m_texts = {param.m_text1, param.m_text2, param.m_text3, param.m_text4, param.m_text5,
                       param.m_text6, param.m_text7, param.m_text8, param.m_text9};
    import->m_numbers = {2, 3, param.m_number4, 0};
    // The service's first text is the workstation's own AE title, which
    // receives what the origin moves.
    import->m_receivingAETitle = param.m_text1;
    import->m_transferMode = import->m_numbers[3];
    return true;
}

bool FindOrigin(CString* host, unsigned long* port, const CString& aeTitle, CSCN_CIClient* connection,
                CString* originAETitle) {
    if (aeTitle.IsEmpty()) return false;
    RG<CGUID> uids;
    RG<CString> names, texts2, texts3, aeTitles;
    if (!connection || !connection->GetOriginList(&uids, &names, &texts2, &texts3, &aeTitles)) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoOriginList,
                          NGEventLog::CMessage(L"Could not retrieve valid connection parameters"));
        return false;
    }
    CGUID origin;
    for (int i = 0; i < aeTitles.GetSize(); ++i) {
        if (aeTitles[i].CompareNoCase(aeTitle.GetString()) != 0) continue;
        if (i < uids.GetSize()) origin = uids[i];
        break;
    }
    CSCNOrigin record;
    if (origin.IsValid() && connection->GetOrigin(origin, &record)) {
        *host = record.m_hostName;
        *port = record.m_port;
        if (originAETitle) *originAETitle = record.m_aeTitle.IsEmpty() ? aeTitle : record.m_aeTitle;
        return true;
    }
    NGEventLog::LogIf(NGEventLog::Information, kLogNoOrigin, [&] {
        return NGEventLog::CMessage(L"No origin with AE Title '%1' found in origin table") << aeTitle;
    });
    return false;
}

ref_ptr<CSDB_QR_Client> GetRetrieveClient(ref_ptr<CSDB_QR_Client> studyClient, const CString& fallbackAETitle,
                                          CSCN_CIClient* connection) {
    std::unique_lock<NSvcBridge::CTimedMutex> choice(ChoiceLock(), kChoiceTimeout);
    if (!choice.owns_lock()) return {};
    if (!fallbackAETitle.IsEmpty()) {
        CString host;
        CString called;
        unsigned long port = 0;
        if (FindOrigin(&host, &port, fallbackAETitle, connection, &called)) {
            ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client(CString(), nullptr));
            // The origin's own spelling: the node compares called titles exactly.
            if (client->OpenDICOMConnection(called, host, port, NSProtocolUtils::GetOwnAETitle()))
                return client;
            NGEventLog::LogIf(NGEventLog::Error, kLogFallbackUnreachable, [&] {
                return NGEventLog::CMessage(L"Import failed: failed to connect to fallback retrieve AE title: %1. "
                                            L"Using remote origin instead")
                       << fallbackAETitle;
            });
        } else {
            NGEventLog::LogIf(NGEventLog::Error, kLogNoFallbackOrigin, [&] {
                return NGEventLog::CMessage(L"Import failed: origin for fallback retrieve AE title does not exist: "
                                            L"%1. Using remote origin instead")
                       << fallbackAETitle;
            });
        }
    }
    return studyClient;
}

} // namespace NDirectView
