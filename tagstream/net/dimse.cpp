// DIMSE messages over an association: the choice of the presentation
// context of a message, commands and data sets sent from a set, from an
// encoded file or through a stream that the caller fills, commands and data
// sets received (optionally spooled to a file), and one request with its
// response.
#include "tagstream/net/association.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidts.h"
#include "platform/exception.h"
#include "tagstream/dump.h"
#include "tagstream/net/assocfile.h"
#include "tagstream/net/command.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/strmimpl.h"
#include "tagstream/tags.h"

#include <algorithm>
#include <sstream>

using NGEventLog::CMessage;

namespace NDcm {
namespace {

// A peer may announce any maximum; this side never writes PDUs larger than
// this, nor keeps a buffer sized by the peer beyond it.
constexpr int kMaxWritePdu = 1 << 20;

template <class T>
CString Text(const T& value) {
    std::wostringstream os;
    os << value;
    return CString(os.str());
}

const CGUID& AcceptedSyntax(const CItemPresCtxt& item) {
    static const CGUID none;
    const RG<CGUID>& syntaxes = item.Context().m_transferSyntaxes;
    return syntaxes.GetSize() > 0 ? syntaxes[0] : none;
}

bool IsAccepted(const CItemPresCtxt& item) { return item.GetResult() == CPresCtxt::acceptance; }

} // namespace

CString CAssoc::GetAddressText() {
    int port = 0;
    const CString host = GetPeerHostName(&port);
    CString text;
    text.Format(L"dicom://%s:%d/%s", host.GetString(), port, m_peerAE.GetString());
    return text;
}

CDump* CAssoc::GetFeedbackDump() const { return m_feedback ? m_feedback->GetDump() : nullptr; }

const CPresCtxt* CAssoc::GetSelectedPresCtxt() const { return m_selected ? &m_selected->Context() : nullptr; }

// ---- presentation context selection ------------------------------------------------

bool CAssoc::SelectPresCtxt(int presCtxtId) {
    if (m_selected && m_selected->GetId() == presCtxtId) return true;
    CItemPresCtxt* item = m_pdu.FindById(presCtxtId);
    if (!item) {
        NGEventLog::LogIf(NGEventLog::Error, 10280,
                          [&] { return CMessage(L"%1: presentation context was not found") << presCtxtId; });
        return false;
    }
    if (!IsAccepted(*item)) {
        NGEventLog::LogIf(NGEventLog::Error, 10281, [&] {
            return CMessage(L"%1: presentation context was not accepted") << Text(item->Context());
        });
        return false;
    }
    m_selected = item;
    return true;
}

bool CAssoc::SelectPresCtxt(const CGUID& sopClass) {
    if (m_selected && m_selected->Context().m_abstractSyntax == sopClass) return true;
    // A requester may propose one SOP class in several contexts (one per
    // transfer syntax): the first of them that was accepted is taken.
    CItemPresCtxt* refused = nullptr;
    for (int i = 0; i < m_pdu.GetPresCtxtCount(); ++i) {
        CItemPresCtxt* item = m_pdu.GetPresCtxtItem(i);
        if (!item || item->Context().m_abstractSyntax != sopClass) continue;
        if (IsAccepted(*item)) {
            m_selected = item;
            return true;
        }
        if (!refused) refused = item;
    }
    if (refused)
        NGEventLog::LogIf(NGEventLog::Error, 10283, [&] {
            return CMessage(L"%1: presentation context was not accepted") << Text(refused->Context());
        });
    else
        NGEventLog::LogIf(NGEventLog::Error, 10282, [&] {
            return CMessage(L"%1: presentation context for SOP class not found") << sopClass.ToString();
        });
    return false;
}

bool CAssoc::SelectPresCtxt(const CGUID& sopClass, const RG<CGUID>& transferSyntaxes) {
    if (transferSyntaxes.GetSize() == 0) return false;
    if (m_selected && m_selected->Context().m_abstractSyntax == sopClass &&
        AcceptedSyntax(*m_selected) == transferSyntaxes[0])
        return true;
    for (int t = 0; t < transferSyntaxes.GetSize(); ++t) {
        for (int i = 0; i < m_pdu.GetPresCtxtCount(); ++i) {
            CItemPresCtxt* item = m_pdu.GetPresCtxtItem(i);
            if (item && IsAccepted(*item) && item->Context().m_abstractSyntax == sopClass &&
                AcceptedSyntax(*item) == transferSyntaxes[t]) {
                m_selected = item;
                return true;
            }
        }
    }
    return false;
}

// ---- sending -----------------------------------------------------------------------

bool CAssoc::EnsureWriter() {
    if (m_writer) return true;
    int length = m_peerMaxPdu == 0 ? 16378 : m_peerMaxPdu;
    if (length < kMinPeerMaxPdu) {
        NGEventLog::LogIf(NGEventLog::Error, 10297, [&] {
            return CMessage(L"maximum PDU length is too small, received: %1 should be at least: %2")
                   << length << kMinPeerMaxPdu;
        });
        return false;
    }
    m_writer = std::make_shared<CAssocFileWrite>(this, std::min(length, kMaxWritePdu));
    return true;
}

std::unique_ptr<CStrm> CAssoc::OpenWriteStream(bool isCommand) {
    m_writer->BeginMessage(m_selected->GetId(), isCommand);
    auto strm = std::make_unique<CStrm>(CStrm::modeWrite, m_writer, GetFeedbackDump());
    strm->SetTransferSyntax(isCommand ? uidTSImplicitLittleEndian : AcceptedSyntax(*m_selected));
    return strm;
}

bool CAssoc::Flush(std::unique_ptr<CStrm> strm, bool flush) {
    if (!strm || !m_writer) return false;
    try {
        m_writer->EndMessage();
        if (flush) m_writer->SendBuffer(false);
    } catch (CException* e) {
        const CString text = NStrm::TakeText(e);
        NGEventLog::LogIf(NGEventLog::Error, 13209,
                          [&] { return CMessage(L"error flushing association data: %1") << text; });
        return false;
    }
    if (m_feedback) m_feedback->OnMessageSent(this, m_selected ? AcceptedSyntax(*m_selected) : CGUID(), false);
    return true;
}

bool CAssoc::SendMessagePart(const CSet* set, const std::shared_ptr<CFile>& file, bool isCommand, bool flush) {
    if (!m_selected) {
        NGEventLog::LogIf(NGEventLog::Error, 10298, CMessage(L"no valid presentation context was selected"));
        return false;
    }
    if (!EnsureWriter()) return false;
    try {
        std::unique_ptr<CStrm> strm = OpenWriteStream(isCommand);
        if (set) {
            if (!strm->WriteSet(*set)) return false;
        } else {
            strm->WriteFileX(file);
        }
        return Flush(std::move(strm), flush);
    } catch (CException* e) {
        const CString text = NStrm::TakeText(e);
        NGEventLog::LogIf(NGEventLog::Error, 10299, [&] { return CMessage(L"%1") << text; });
        return false;
    }
}

bool CAssoc::SendCommandSet(CCommand* command, bool hasData, bool flush, CGUID sopClass) {
    CSet& set = command->GetSet();
    set.InsertValue(tagCommandDataSetType, hasData ? 0x0102u : kNoDataSet);
    if (command->IsRequest() && command->GetMsg() != msgCCancel && !set.FindValue(tagMessageID)) {
        if (++m_messageId > 0xFFFF) m_messageId = 1;
        set.InsertValue(tagMessageID, unsigned(m_messageId));
    }
    if (!sopClass.IsValid()) sopClass = command->GetUIDSopClass();
    // Without a SOP class (a response to a command this side does not
    // know) the message stays on the context of the request.
    if (sopClass.IsValid() ? !SelectPresCtxt(sopClass) : !m_selected) {
        NGEventLog::LogIf(NGEventLog::Error, 10288,
                          [&] { return CMessage(L"%1: could not select abstract syntax") << sopClass.ToString(); });
        command->SetProcessingFailure(L"could not select abstract syntax");
        return false;
    }
    if (!SendMessagePart(&set, nullptr, true, flush && !hasData)) {
        command->SetProcessingFailure(L"failed to send command");
        NGEventLog::LogIf(NGEventLog::Error, 10289, [&] { return CMessage(L"failed to send %1") << Text(*command); });
        return false;
    }
    return true;
}

void CAssoc::AbortIncompleteMessage(CCommand* command) {
    // The peer has the command and perhaps a part of the data set: whatever
    // it would read as the data set's end is not the end, so the association
    // goes, and the part with it.
    command->SetProcessingFailure(L"failed to send command data");
    NGEventLog::LogIf(NGEventLog::Error, 10290, [&] { return CMessage(L"failed to send %1") << Text(*command); });
    Abort();
}

bool CAssoc::SendCommand(CCommand* command, const CSet* data, bool flush, const CGUID& sopClass) {
    const bool hasData = data && !data->IsEmpty();
    if (!SendCommandSet(command, hasData, flush, sopClass)) return false;
    if (!hasData || SendMessagePart(data, nullptr, false, flush)) return true;
    AbortIncompleteMessage(command);
    return false;
}

bool CAssoc::SendCommandFile(CCommand* command, std::shared_ptr<CFile> encodedData, const CGUID& transferSyntax,
                             bool flush, const CGUID& sopClass) {
    const bool hasData = encodedData != nullptr;
    CGUID abstractSyntax = sopClass.IsValid() ? sopClass : command->GetUIDSopClass();
    // Bytes go out as they are: only a context that accepted their
    // transfer syntax can carry them.
    if (hasData && !SelectPresCtxt(abstractSyntax, RG<CGUID>{transferSyntax})) {
        NGEventLog::LogIf(NGEventLog::Error, 10365, [&] {
            return CMessage(L"%1: no presentation context accepted the transfer syntax %2")
                   << abstractSyntax.ToString() << transferSyntax.ToString();
        });
        command->SetProcessingFailure(L"transfer syntax of the data set not accepted");
        return false;
    }
    if (!SendCommandSet(command, hasData, flush, abstractSyntax)) return false;
    if (!hasData || SendMessagePart(nullptr, encodedData, false, flush)) return true;
    AbortIncompleteMessage(command);
    return false;
}

std::unique_ptr<CStrm> CAssoc::BeginDataSet(CCommand* command) {
    if (!SendCommandSet(command, true, false, CGUID()) || !EnsureWriter()) return nullptr;
    return OpenWriteStream(false);
}

// ---- receiving ---------------------------------------------------------------------

bool CAssoc::ReceiveData(CSet* set, bool isCommand, std::shared_ptr<CFile> fileStore) {
    if (!IsEstablished()) {
        NGEventLog::LogIf(NGEventLog::Error, 10286,
                          [&] { return CMessage(L"%1: association not ready for data transfer") << GetAddressText(); });
        return false;
    }
    if (!m_reader->SkipToPdv(isCommand) || m_reader->IsMessageEnd()) return false;
    if (!SelectPresCtxt(m_reader->GetPresCtxtId())) {
        // Data on a context that was never agreed cannot be read: nothing
        // else the peer sends can be trusted to line up either.
        m_machine.ProtocolError(abortUnexpectedPdu);
        return false;
    }
    const bool spooling = fileStore != nullptr;
    m_reader->SetFileStore(std::move(fileStore));
    bool read = false;
    {
        CAssocStrmRead strm(m_reader, GetFeedbackDump());
        strm.SetTransferSyntax(isCommand ? uidTSImplicitLittleEndian : AcceptedSyntax(*m_selected));
        if (set) {
            const CString charset = isCommand ? CString() : set->GetString(tagSpecificCharacterSet);
            set->RemoveAll();
            if (!charset.IsEmpty()) set->InsertValue(tagSpecificCharacterSet, charset);
            // A set is only whole when the message ended with it: an end of
            // the bytes between two elements is no end of the message.
            read = strm.ReadSet(set, 0xFFFFFFFF) && m_reader->IsMessageEnd();
        } else {
            read = strm.SeekToEnd();
        }
    }
    m_reader->SetFileStore(nullptr);
    read = read && !(spooling && m_reader->HasSpoolFailed());
    if (!read && !m_reader->IsMessageEnd()) {
        // The rest of a message not read would be taken for the next one.
        try {
            m_reader->Seek(0, CFile::end);
        } catch (CException* e) {
            e->Delete();
        }
    }
    // A command set that does not decode leaves nothing to answer: the
    // association ends at once instead of in a release the peer may not
    // expect.
    if (!read && isCommand && m_machine.GetState() == staEstablished) m_machine.ProtocolError(abortUnrecognizedPdu);
    if (read && m_feedback && (!set || !set->IsEmpty())) {
        const CSet none;
        m_feedback->OnDataSetReceived(this, AcceptedSyntax(*m_selected), set ? *set : none);
    }
    return read;
}

bool CAssoc::ReceiveCommand(CCommand* command) {
    command->Reset();
    if (!ReceiveData(&command->GetSet(), true, nullptr) || command->GetSet().IsEmpty()) return false;
    command->TakeCommandField();
    return true;
}

bool CAssoc::ReceiveDataSet(CSet* set, std::shared_ptr<CFile> fileStore) {
    try {
        return ReceiveData(set, false, std::move(fileStore));
    } catch (CException* e) {
        const CString text = NStrm::TakeText(e);
        NGEventLog::LogIf(NGEventLog::Error, 10287, [&] { return CMessage(L"%1") << text; });
        return false;
    }
}

// ---- one request and its response --------------------------------------------------

bool CAssoc::PerformRequest(CCommandRSP* rsp, CSet* rspData, CCommandRQ* rq, const CSet* rqData,
                            const CGUID& sopClass) {
    CCommandRSP localResponse;
    if (!rsp) rsp = &localResponse;
    const CString uid = (sopClass.IsValid() ? sopClass : rq->GetUIDSopClass()).ToString();
    const CString msg = Text(rq->GetMsg());
    if (!SendCommand(rq, rqData, true, sopClass)) {
        NGEventLog::LogIf(NGEventLog::Error, 10291,
                          [&] { return CMessage(L"%1: failed to send %2-RQ") << uid << msg; });
        return false;
    }
    if (!ReceiveCommand(rsp)) {
        NGEventLog::LogIf(NGEventLog::Error, 10292,
                          [&] { return CMessage(L"%1: failed to receive %2-RSP") << uid << msg; });
        return false;
    }
    const bool hasData = rsp->HasData();
    if (hasData) {
        CSet localData;
        if (!ReceiveDataSet(rspData ? rspData : &localData, nullptr)) {
            NGEventLog::LogIf(NGEventLog::Error, 10293,
                              [&] { return CMessage(L"%1: %2-RSP: failed to receive data set") << uid << msg; });
            return false;
        }
    }
    if (rsp->GetStatus().GetValue() != 0) {
        NGEventLog::LogIf(NGEventLog::Error, 10294,
                          [&] { return CMessage(L"%1: %2-RSP: status: %3") << uid << msg << Text(rsp->GetStatus()); });
        return false;
    }
    if (!rspData && hasData) {
        NGEventLog::LogIf(NGEventLog::Error, 10296,
                          [&] { return CMessage(L"%1: %2-RSP: unexpected data set") << uid << msg; });
    } else if (rspData && !hasData) {
        rspData->RemoveAll();
        NGEventLog::LogIf(NGEventLog::Error, 10295,
                          [&] { return CMessage(L"%1: %2-RSP: missing data set") << uid << msg; });
    }
    return true;
}

} // namespace NDcm
