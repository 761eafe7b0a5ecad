#include "svcbridge/connection/cnserver.h"

#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"
#include "fieldkit/littleendian.h"
#include "fieldkit/uidlist.h"
#include "platform/lasterror.h"
#include "svcbridge/connection/cnconvert.h"
#include "svcbridge/connection/importdata.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/generated/cnmessages.h"
#include "svcbridge/serverreplies.h"
#include "tagstream/set.h"

#include <cstring>
#include <sstream>
#include <string>

namespace {

using NSvcBridge::ReadRequest;
using NSvcBridge::ReturnBlock;
using NSvcBridge::WriteReply;

using NGEventLog::CMessage;

constexpr unsigned long kRefused = 1;

bool Is(const OSTREL_ID* block, const char* code, std::uint32_t version) {
    return std::memcmp(block->code, code, 4) == 0 && block->GetVersion() == version;
}

unsigned long FailureCode() {
    const unsigned long code = NPlat::GetLastError();
    return code != 0 ? code : CSCN_CIServer::kGeneralFailure;
}

// Entry i of a list, empty past its end.
CString EntryAt(const RG<CString>& list, int i) { return i < list.GetSize() ? list[i] : CString(); }

template <class T>
void AddTexts(CD_OSTREL_VM<T>* field, const RG<CString>& texts, int count) {
    for (int i = 0; i < count; ++i) field->Add(std::make_unique<T>(EntryAt(texts, i)));
}

// The list replies of destinations and origins: the UIDs and the first
// list in the older version, all four lists in the newer. Fields names the
// text lists of each reply class in order.
template <class Old, class New, class Operation, class OldFirst, class L1, class L2, class L3, class L4>
bool AnswerList(const OSTREL_ID* request, OSTREL_ID** reply, Operation operation, OldFirst Old::*oldFirst,
                L1 New::*list1, L2 New::*list2, L3 New::*list3, L4 New::*list4) {
    RG<CGUID> uids;
    RG<CString> texts[4];
    if (!operation(&uids, &texts[0], &texts[1], &texts[2], &texts[3])) return false;
    const int count = uids.GetSize();
    if (request->GetVersion() == Old::kVersion) {
        Old message;
        ConvertFromRgUid(&message.m_uids, uids);
        AddTexts(&(message.*oldFirst), texts[0], count);
        return WriteReply(message, reply);
    }
    New message;
    ConvertFromRgUid(&message.m_uids, uids);
    AddTexts(&(message.*list1), texts[0], count);
    AddTexts(&(message.*list2), texts[1], count);
    AddTexts(&(message.*list3), texts[2], count);
    AddTexts(&(message.*list4), texts[3], count);
    return WriteReply(message, reply);
}

std::wstring HeadText(const OSTREL_ID& head) {
    std::wostringstream text;
    text << head;
    return text.str();
}

} // namespace

CSCN_CIServer::CSCN_CIServer() : CSProtocol(false, kProtocolName) {}

bool CSCN_CIServer::OnMsg(OSTREL_ID* request, OSTREL_ID** reply) {
    char code[5] = {};
    std::memcpy(code, request->code, 4);
    try {
        return OnMsgX(request, reply);
    } catch (...) {
        NGException::DumpCatchAll(
            (CString(L"exception in call to connection service: ") + CString::FromLatin1(std::string_view(code, 4)))
                .GetString(),
            L".\\connection\\protocolcn", 1390);
    }
    // The transport needs an answer to every request.
    OstrelFreeBlock(*reply);
    *reply = ReturnBlock(kGeneralFailure);
    return false;
}

bool CSCN_CIServer::OnMsgX(OSTREL_ID* request, OSTREL_ID** reply) {
    bool result = false;
    bool known = true;
    NPlat::SetLastError(kRefused);
    *reply = nullptr;

    if (Is(request, "CGTP", 0x20000)) {
        CSCNTransmitParam param;
        if (GetTransmissionParam(&param)) {
            CDMOD_RetTransmParam_01 message;
            NSvcBridge::ToMessage(param, &message);
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "CTLG", 0x20000)) {
        RG<CGUID> jobs;
        if (GetOngoingTransmList(&jobs)) {
            CDMOD_RetOngTransmList_01 message;
            ConvertFromRgUid(&message.m_uids, jobs);
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "CTRG", 0x20000)) {
        CDMOD_GetOngTransmission_01 in;
        CSCNTransmitEventInfo info;
        if (ReadRequest(&in, request) && GetOngoingTransmission(ToUID(in.m_uid), &info)) {
            CDMOD_RetOngTransmission_01 message;
            info.FillReply(&message);
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "CGOS", 0x20000)) {
        CDMOD_GetOngReceiveSeq_01 in;
        RGQ<CSCNReceiveEventInfo> receives;
        if (ReadRequest(&in, request) && GetOngoingReceiveSeq(&receives)) {
            CDMOD_RetOngReceiveSeq_01 message;
            for (int i = 0; i < receives.GetSize(); ++i) {
                auto item = std::make_unique<CDSEQ_OngReceiveSeq_01>();
                receives[i]->FillItem(item.get());
                message.m_receives.Add(std::move(item));
            }
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "CSTR", 0x20000)) {
        CDMOD_StopTransmReceive_01 in;
        if (ReadRequest(&in, request))
            result = StopTransmReceive(CNSvc_ActivityType(in.m_activityType.GetValue()), ToUID(in.m_uid));
    } else if (Is(request, "CMDe", 0x20002)) {
        CDMOD_ModDestination_03 in;
        if (ReadRequest(&in, request)) {
            CSCNDestination destination;
            NSvcBridge::FromMessage(in, &destination);
            result = ModifyDestination(destination);
        }
    } else if (Is(request, "CGDL", 0x20000) || Is(request, "CGDL", 0x20001)) {
        result = AnswerList<CDMOD_RetDestList_01, CDMOD_RetDestList_02>(
            request, reply, [this](auto... lists) { return GetDestinationList(lists...); },
            &CDMOD_RetDestList_01::m_names, &CDMOD_RetDestList_02::m_names, &CDMOD_RetDestList_02::m_texts2,
            &CDMOD_RetDestList_02::m_texts3, &CDMOD_RetDestList_02::m_texts4);
    } else if (Is(request, "CGDe", 0x20000)) {
        CDMOD_GetDestination_01 in;
        CSCNDestination destination;
        if (ReadRequest(&in, request) && GetDestination(ToUID(in.m_uid), &destination)) {
            CDMOD_ModDestination_03 message;
            NSvcBridge::ToMessage(destination, &message);
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "CMOr", 0x20002)) {
        CDMOD_ModOrigin_03 in;
        if (ReadRequest(&in, request)) {
            CSCNOrigin origin;
            NSvcBridge::FromMessage(in, &origin);
            result = ModifyOrigin(origin);
        }
    } else if (Is(request, "CGOL", 0x20000) || Is(request, "CGOL", 0x20001)) {
        result = AnswerList<CDMOD_RetOrigList_01, CDMOD_RetOrigList_02>(
            request, reply, [this](auto... lists) { return GetOriginList(lists...); }, &CDMOD_RetOrigList_01::m_texts1,
            &CDMOD_RetOrigList_02::m_texts1, &CDMOD_RetOrigList_02::m_texts2, &CDMOD_RetOrigList_02::m_texts3,
            &CDMOD_RetOrigList_02::m_aeTitles);
    } else if (Is(request, "CGOr", 0x20000)) {
        CDMOD_GetOrigin_01 in;
        CSCNOrigin origin;
        if (ReadRequest(&in, request) && GetOrigin(ToUID(in.m_uid), &origin)) {
            CDMOD_ModOrigin_03 message;
            NSvcBridge::ToMessage(origin, &message);
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "CMTr", 0x20002)) {
        CDMOD_ModTransmission_03 in;
        if (ReadRequest(&in, request)) {
            CSCNTransmission transmission;
            NSvcBridge::FromMessage(in, &transmission);
            result = ModifyTransmission(transmission);
        }
    } else if (Is(request, "CGTL", 0x20000)) {
        CDMOD_GetTranList_01 in;
        RG<CGUID> uids;
        RG<CString> names;
        if (ReadRequest(&in, request) &&
            GetTransmissionList(CNSvc_TransmTblType(in.m_table.GetValue()), &uids, &names)) {
            CDMOD_RetTranList_01 message;
            ConvertFromRgUid(&message.m_uids, uids);
            AddTexts(&message.m_names, names, names.GetSize());
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "CGTr", 0x20000)) {
        CDMOD_GetTransmission_01 in;
        CSCNTransmission transmission;
        if (ReadRequest(&in, request) &&
            GetTransmission(CNSvc_TransmTblType(in.m_table.GetValue()), ToUID(in.m_uid), &transmission)) {
            CDMOD_ModTransmission_03 message;
            NSvcBridge::ToMessage(transmission, &message);
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "CGTS", 0x20000)) {
        CDMOD_GetTranSeq_01 in;
        RGQ<CSCNTransmissionShort> rows;
        if (ReadRequest(&in, request) && GetTransmissionSeq(CNSvc_TransmTblType(in.m_table.GetValue()), &rows)) {
            CDMOD_RetTranSeq_01 message;
            for (int i = 0; i < rows.GetSize(); ++i) {
                auto item = std::make_unique<CDSEQ_TransmissionSeq_02>();
                NSvcBridge::ToMessage(*rows[i], item.get());
                message.m_transmissions.Add(std::move(item));
            }
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "CGST", 0x20000)) {
        int count1 = 0, count2 = 0;
        // The table type is taken from its slot; a block too short to hold it is refused.
        if (request->GetLength() >= CDMOD_GetTranStatus_01::kFixedSize &&
            GetTransmissionStatus(CNSvc_TransmTblType(static_cast<int>(
                                      NFieldKit::GetU32(reinterpret_cast<const unsigned char*>(request) + 12))),
                                  &count1, &count2)) {
            CDMOD_RetTranStatus_01 message;
            message.m_number1 = static_cast<unsigned>(count1);
            message.m_number2 = static_cast<unsigned>(count2);
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "CMRe", 0x20000)) {
        CDMOD_ModReceive_01 in;
        if (ReadRequest(&in, request)) {
            CSCNReceive receive;
            NSvcBridge::FromMessage(in, &receive);
            result = ModifyReceive(receive);
        }
    } else if (Is(request, "CGRL", 0x20000)) {
        RG<CGUID> uids;
        RG<CString> names;
        if (GetReceiveList(&uids, &names)) {
            CDMOD_RetRecvList_01 message;
            ConvertFromRgUid(&message.m_uids, uids);
            AddTexts(&message.m_names, names, uids.GetSize());
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "CGRe", 0x20000)) {
        CDMOD_GetReceive_01 in;
        CSCNReceive receive;
        if (ReadRequest(&in, request) && GetReceive(ToUID(in.m_uid), &receive)) {
            CDMOD_ModReceive_01 message;
            NSvcBridge::ToMessage(receive, &message);
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "CGRS", 0x20000)) {
        CDMOD_GetRcvSeq_01 in;
        RGQ<CSCNReceiveShort> rows;
        if (ReadRequest(&in, request) && GetReceiveSeq(&rows)) {
            CDMOD_RetRcvSeq_01 message;
            for (int i = 0; i < rows.GetSize(); ++i) {
                auto item = std::make_unique<CDSEQ_ReceiveSeq_01>();
                NSvcBridge::ToMessage(*rows[i], item.get());
                message.m_receives.Add(std::move(item));
            }
            result = WriteReply(message, reply);
        }
    } else if (Is(request, "UATM", 0x20000)) {
        result = UpdateForwardiaMgr();
    } else if (Is(request, "IMPD", 0x4000)) {
        CDMOD_ImportData_01 in;
        NDcm::CSet identifier;
        if (!ReadRequest(&in, request)) {
            // answered with the refusal below
        } else if (!NSvcBridge::ReadDcmSetFromOB(in.m_data, &identifier)) {
            // An import with part of its identifier would fetch the wrong data.
            NGEventLog::LogIf(NGEventLog::Error, 11186, [] { return CMessage(L"failed to read data set"); });
            NPlat::SetLastError(kRefused);
        } else {
            const NDcm::CStatus status =
                ImportData(in.m_aeTitle.GetText(), in.m_hostName.GetText(), in.m_port.GetValue(), in.m_text.GetText(),
                           NDcm::CCommandRQ::EPriority(in.m_priority.GetValue()), identifier, ToUID(in.m_uid));
            const unsigned long value = static_cast<unsigned long>(status.GetValue()) & 0xFFFFu;
            result = value == 0x0000 || value == 0xFE00;
            NPlat::SetLastError(value);
            // A cancel is told apart from a success.
            if (!(*reply = ReturnBlock(value))) result = false;
            return result;
        }
    } else {
        known = false;
    }

    if (!known) {
        NGEventLog::LogIf(NGEventLog::Error, 11029,
                          [&] { return CMessage(L"Unknown messages: %1") << CString(HeadText(*request)); });
        NPlat::SetLastError(kRefused);
    }
    if (!*reply) *reply = ReturnBlock(result ? 0 : FailureCode());
    return result;
}
