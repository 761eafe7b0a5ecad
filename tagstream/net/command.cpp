#include "tagstream/net/command.h"

#include "basecraft/eventlog.h"
#include "tagstream/net/assoc.h"
#include "tagstream/tags.h"
#include "tagstream/tagusage.h"

#include <ostream>

using NGEventLog::CMessage;

namespace NDcm {

const CString STR_AVAILABLE_ONLINE = L"ONLINE";
const CString STR_AVAILABLE_NEARLINE = L"NEARLINE";
const CString STR_AVAILABLE_OFFLINE = L"OFFLINE";

namespace {

CString Hex(unsigned value, int digits) {
    CString text;
    text.Format(L"%0*X", digits, value);
    return text;
}

bool HasPriority(EMsg msg) { return msg == msgCStore || msg == msgCFind || msg == msgCMove || msg == msgCGet; }

} // namespace

CCommand::~CCommand() = default;

void CCommand::Reset() {
    m_set.RemoveAll();
    m_msg = msgNone;
    m_request = false;
    m_status = CStatus();
    m_statusRead = false;
}

void CCommand::TakeCommandField() {
    unsigned field = 0;
    m_set.GetValue(tagCommandField, &field);
    m_msg = EMsg(field & 0x7FFF);
    m_request = (field & 0x8000) == 0;
}

CTag CCommand::GetTagSopClass() const {
    if (m_msg == msgCCancel) return CTag();
    const bool requested = m_request && m_msg >= msgNGet && m_msg != msgNCreate;
    return requested ? tagRequestedSOPClassUID : tagAffectedSOPClassUID;
}

CTag CCommand::GetTagSopInstance() const {
    if (m_msg == msgCCancel) return CTag();
    const bool requested = m_request && m_msg >= msgNGet && m_msg != msgNCreate;
    return requested ? tagRequestedSOPInstanceUID : tagAffectedSOPInstanceUID;
}

CGUID CCommand::GetUIDSopClass() const {
    const CTag tag = GetTagSopClass();
    return tag.IsUndefined() ? CGUID() : m_set.GetUID(tag);
}

CGUID CCommand::GetUIDSopInstance() const {
    const CTag tag = GetTagSopInstance();
    return tag.IsUndefined() ? CGUID() : m_set.GetUID(tag);
}

void CCommand::SetUIDSopInstance(const CGUID& uid) {
    const CTag tag = GetTagSopInstance();
    if (!tag.IsUndefined()) m_set.InsertValue(tag, uid);
}

int CCommand::GetMessageIndex() const {
    unsigned index = 0;
    m_set.GetValue(m_request && m_msg != msgCCancel ? tagMessageID : tagMessageIDBeingRespondedTo, &index);
    return int(index);
}

bool CCommand::HasData() const {
    unsigned type = kNoDataSet;
    m_set.GetValue(tagCommandDataSetType, &type);
    return type != kNoDataSet;
}

const CStatus& CCommand::GetStatus() const {
    if (!m_request && !m_statusRead) {
        m_status.ReadFromSet(m_set);
        m_statusRead = true;
    }
    return m_status;
}

void CCommand::SetStatus(const CStatus& status) {
    m_status = status;
    if (!m_request) {
        m_status.InsertIntoSet(&m_set);
        m_statusRead = true;
    }
}

void CCommand::SetProcessingFailure(const CString& comment) {
    CStatus status = m_status;
    status.SetValue(0x0110, comment);
    SetStatus(status);
}

bool CCommand::IsValid(CStatus* status, IDcmAssoc* assoc) const {
    *status = CStatus();
    if (m_msg != msgNone) {
        if (!m_request) return true;
        if (const CTagUsage* usage = GetCommandUsage(m_msg)) return m_set.IsValid(status, usage, false, nullptr, assoc);
        NGEventLog::LogIf(NGEventLog::Error, 10449, [&] {
            return CMessage(L"%1: value: %2%3: unrecognized operation")
                   << tagCommandField.ToString() << Hex(m_msg, 4) << L"";
        });
        status->SetValue(0x0211, CString());
        return false;
    }
    if (m_set.FindValue(tagCommandField)) {
        NGEventLog::LogIf(NGEventLog::Error, 10448, [&] {
            return CMessage(L"%1: value: 0x%2%3: unrecognized operation")
                   << tagCommandField.ToString() << Hex(m_msg, 4) << L"";
        });
        status->SetValue(0x0211, CString());
    } else {
        NGEventLog::LogIf(NGEventLog::Error, 10447, [&] {
            return CMessage(L"%1: missing attribute (command field)") << tagCommandField.ToString();
        });
        status->SetValue(0x0120, CString());
    }
    return false;
}

CCommandRQ::CCommandRQ(EMsg msg, const CGUID& sopClass, const CGUID& sopInstance, EPriority priority)
    : CCommand(msg, true) {
    m_set.InsertValue(tagCommandGroupLength, 0u);
    if (sopClass.IsValid()) m_set.InsertValue(GetTagSopClass(), sopClass);
    m_set.InsertValue(tagCommandField, unsigned(msg));
    if (HasPriority(msg)) m_set.InsertValue(tagPriority, unsigned(priority));
    if (sopInstance.IsValid()) m_set.InsertValue(GetTagSopInstance(), sopInstance);
}

bool CCommandRQ::Validate(IDcmAssoc* assoc) { return IsValid(&m_status, assoc); }

bool CCommandRQ::SendResponse(IDcmAssoc* assoc, const CSet* data) {
    CCommandRSP rsp(m_msg);
    rsp.GetSet().InsertValue(tagCommandDataSetType, 0u);
    if (const CTagUsage* usage = GetCommandUsage(m_msg | 0x8000)) {
        for (const CTagUsage* entry = usage; !entry->tag.IsUndefined(); ++entry) {
            if (rsp.GetSet().FindValue(entry->tag)) continue;
            if (const CValue* value = m_set.FindValue(entry->requestTag))
                rsp.GetSet().InsertValueFromSet(entry->tag, *value, &m_set);
        }
    } else {
        // An operation this side does not know is answered all the same, on
        // the context it came on, with what any response carries.
        if (const CValue* value = m_set.FindValue(tagAffectedSOPClassUID))
            rsp.GetSet().InsertValueFromSet(tagAffectedSOPClassUID, *value, &m_set);
        if (const CValue* value = m_set.FindValue(tagMessageID))
            rsp.GetSet().InsertValueFromSet(tagMessageIDBeingRespondedTo, *value, &m_set);
    }
    rsp.SetStatus(m_status);
    return assoc->SendCommand(&rsp, data && !data->IsEmpty() ? data : nullptr, true, CGUID());
}

bool CCommandRQ::SendCancel(IDcmAssoc* assoc) {
    CCommandRQ cancel(msgCCancel, CGUID(), CGUID());
    cancel.m_set.InsertValue(tagMessageIDBeingRespondedTo, unsigned(GetMessageIndex()));
    return assoc->SendCommand(&cancel, nullptr, true, GetUIDSopClass());
}

CCommandRSP::CCommandRSP(EMsg msg) : CCommand(msg, false) {
    m_set.InsertValue(tagCommandGroupLength, 0u);
    m_set.InsertValue(tagCommandField, unsigned(msg | 0x8000));
}

bool CCommandRSP::IsValid(const CCommandRQ& rq, IDcmAssoc* assoc) const {
    CStatus status;
    if (!IsValid(&status, assoc)) return false;
    const CTagUsage* usage = GetCommandUsage(m_msg | 0x8000);
    if (!usage) {
        NGEventLog::LogIf(NGEventLog::Error, 10450, [&] {
            return CMessage(L"%1: value: 0x%2%3: unrecognized operation")
                   << tagCommandField.ToString() << Hex(unsigned(m_msg | 0x8000), 8) << L"";
        });
        return false;
    }
    if (m_msg != rq.GetMsg()) {
        NGEventLog::LogIf(NGEventLog::Error, 10451, CMessage(L"response command field does not agree with request"));
        return false;
    }
    if (!m_set.IsValid(&status, usage, false, &rq.GetSet(), assoc)) return false;
    if (rq.GetMessageIndex() != GetMessageIndex()) {
        NGEventLog::LogIf(NGEventLog::Error, 10452, CMessage(L"message index field does not agree with request"));
        return false;
    }
    return true;
}

} // namespace NDcm

std::wostream& operator<<(std::wostream& os, NDcm::EMsg msg) {
    using namespace NDcm;
    switch (msg) {
    case msgCStore: return os << L"C_STORE";
    case msgCGet: return os << L"C_GET";
    case msgCFind: return os << L"C_FIND";
    case msgCMove: return os << L"C_MOVE";
    case msgCEcho: return os << L"C_ECHO";
    case msgNEventReport: return os << L"N_EVENT_REPORT";
    case msgNGet: return os << L"N_GET";
    case msgNSet: return os << L"N_SET";
    case msgNAction: return os << L"N_ACTION";
    case msgNCreate: return os << L"N_CREATE";
    case msgNDelete: return os << L"N_DELETE";
    default: {
        CString text;
        text.Format(L"unknown command field: %04XH", unsigned(msg));
        return os << text.GetString();
    }
    }
}

std::wostream& operator<<(std::wostream& os, const NDcm::CCommand& command) {
    os << command.GetMsg() << (command.IsRequest() ? L" request" : L" response") << L", index: "
       << command.GetMessageIndex() << L", status: ";
    NDcm::Dump(os, command.GetStatus());
    return os;
}
