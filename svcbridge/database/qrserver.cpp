#include "svcbridge/database/qrserver.h"

#include "basecraft/eventlog.h"
#include "basecraft/memfile_sharedbuf.h"
#include "fieldkit/uidlist.h"
#include "platform/lasterror.h"
#include "svcbridge/connection/importdata.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/dcmbytes.h"
#include "svcbridge/database/eventfilter.h"
#include "svcbridge/database/querykeys.h"
#include "svcbridge/generated/dbmessages.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <cstring>
#include <sstream>

namespace {

constexpr NDcm::CTag kLevel{0x0008, 0x0052};
constexpr NDcm::CTag kEventMode{0x3109, 0x10EF};
constexpr unsigned long kInvalidFunction = 1;

class CNoFilter : public ISDB_QueryEventFilter {
public:
    void SetEventMode(const CString&) override {}
    void RegisterQuery(const NDcm::CSet&, const RGQ<NDcm::CSet>&, const CString&) override {}
};

CString HeadText(const OSTREL_ID* block) {
    std::wostringstream text;
    text << *block;
    return CString(text.str().c_str());
}

bool Is(const OSTREL_ID* block, const char* code, std::uint32_t version) {
    return std::memcmp(block->code, code, 4) == 0 && block->GetVersion() == version;
}

// Reads the whole block into the message; false for a block the message refuses.
template <class M>
bool ReadRequest(M* message, const OSTREL_ID* request, unsigned long length) {
    unsigned long available = length;
    return message->Read(request, &available, nullptr) != 0;
}

// The result sequence of a reply in a set: the private tag as it is.
NDcm::CTag ResultSequenceTag(unsigned version) {
    return version > 2 ? NDcm::CTag(0x3111, 0x11FF) : NDcm::CTag(0x3111, 0x00FF);
}

} // namespace

CSDB_QR_Server::CSDB_QR_Server(ISColumnStrategy* strategy)
    : CSProtocol(false, L"Database Service Protocol: QR"), m_strategy(strategy), m_filter(new CSDB_EventFilter(this)) {
    SetProtocolName(L"OSTREL-DBS-QR");
    SetProtocolVersionSelf(4);
}

CSDB_QR_Server::~CSDB_QR_Server() = default;

bool ISDB_QueryEventFilter::SendEvent(CSDB_QR_Server* session, unsigned long id, const void* data, unsigned long size) {
    return session->SendEventUnfiltered(id, data, size);
}

bool CSDB_QR_Server::SendEvent(unsigned long id, const void* data, unsigned long size) {
    return m_filter->SendEvent(this, id, data, size);
}

void CSDB_QR_Server::SetEventFilter(std::unique_ptr<ISDB_QueryEventFilter> filter) {
    m_filter = filter ? std::move(filter) : std::unique_ptr<ISDB_QueryEventFilter>(new CNoFilter);
}

bool CSDB_QR_Server::OnOpen() {
    const CString name = GetProtocolName();
    if (name != L"OSTREL-DBS-QR" && name != L"Vestral") SetLocal(true);
    return true;
}

void CSDB_QR_Server::OnReplyWritten() {
    if (!m_answeringQuery) return;
    m_answeringQuery = false;
    m_filter->EndQuery(this);
}

bool CSDB_QR_Server::WriteReply(const CDModule& message, OSTREL_ID** reply) {
    OSTREL_ID* block = nullptr;
    if (message.Write(&block) == 0) {
        OstrelFreeBlock(block);
        *reply = nullptr;
        return false;
    }
    *reply = block;
    return true;
}

bool CSDB_QR_Server::OnMsg(OSTREL_ID* request, OSTREL_ID** reply) {
    bool result = false;
    NPlat::SetLastError(kInvalidFunction);
    *reply = nullptr;
    m_replyFailed = false;
    const unsigned long length = request->GetLength();
    // A request that cannot be read is refused as an unknown one: its
    // operation never sees fields it did not send.
    bool unknown = false;
    if (Is(request, CDMOD_Open_01::kCode, CDMOD_Open_01::kVersion)) {
        result = ServeOpen(request, length);
    } else if (Is(request, CDMOD_Query_01::kCode, CDMOD_Query_01::kVersion) ||
               Is(request, CDMOD_Query_03::kCode, CDMOD_Query_03::kVersion)) {
        // An event that comes while the query runs is judged by the list the
        // client receives, and must reach the client after it.
        if (!m_answeringQuery) m_filter->BeginQuery();
        m_answeringQuery = true;
        result = ServeQuery(request, length, reply);
        m_filter->AnswerReady();
    } else if (Is(request, CDMOD_GetDiskSpace_01::kCode, CDMOD_GetDiskSpace_01::kVersion)) {
        result = ServeDiskSpace(request, length, reply);
    } else if (Is(request, CDMOD_Import_01::kCode, CDMOD_Import_01::kVersion)) {
        result = ServeImport(request, length);
    } else if (Is(request, CDMOD_GetFolders_01::kCode, CDMOD_GetFolders_01::kVersion)) {
        result = ServeFolders(reply);
    } else if (Is(request, CDMOD_Echo_01::kCode, CDMOD_Echo_01::kVersion)) {
        result = OnEcho();
    } else {
        unknown = true;
    }
    if (unknown) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 11182,
                            NGEventLog::CMessage(L"QR: Unknown messages: %1") << HeadText(request));
        NPlat::SetLastError(kInvalidFunction);
        result = false;
    }
    if (*reply) return result;
    CDMOD_Return_01 ret;
    if (m_replyFailed) {
        ret.m_value = static_cast<unsigned int>(kFallbackError);
    } else if (result) {
        ret.m_value = 0u;
    } else {
        const DWORD error = NPlat::GetLastError();
        ret.m_value = static_cast<unsigned int>(error != 0 ? error : kFallbackError);
    }
    WriteReply(ret, reply);
    return result;
}

bool CSDB_QR_Server::ServeOpen(const OSTREL_ID* request, unsigned long length) {
    CDMOD_Open_01 open;
    if (!ReadRequest(&open, request, length)) return false;
    const CString kind = open.m_kind.GetText();
    if (kind == L"LOCAL") return OnOpenLocal();
    if (kind == L"DICOM") return false;
    if (open.IsPresent(CDMOD_Open_01::bitDatabaseName) && !open.m_databaseName.GetText().IsEmpty())
        return OnOpenDatabase(open.m_databaseName.GetText());
    return false;
}

bool CSDB_QR_Server::FillDcmSetFromOB(NDcm::CSet* set, const CD_OSTREL_OB& blob) {
    if (!blob.GetBuf()) return true;
    if (NSvcBridge::ReadDcmSetFromOB(blob, set)) return true;
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 11186, NGEventLog::CMessage(L"failed to read data set"));
    return false;
}

bool CSDB_QR_Server::ServeQuery(const OSTREL_ID* request, unsigned long length, OSTREL_ID** reply) {
    NDcm::CSet query;
    if (request->GetVersion() == CDMOD_Query_03::kVersion) {
        CDMOD_Query_03 message;
        if (!ReadRequest(&message, request, length)) return false;
        // A query that cannot be read is not run on whatever part of it was read.
        if (!FillDcmSetFromOB(&query, message.m_keys)) return false;
    } else {
        CDMOD_Query_01 message;
        if (!ReadRequest(&message, request, length)) return false;
        NSvcBridge::NQueryKeys::QuerySetFromQuery01(message, request, &query);
    }
    const CString mode = NSvcBridge::NQueryKeys::GetText(query, kEventMode);
    query.RemoveValue(kEventMode, &query);
    RGQ<NDcm::CSet> results;
    const bool result = OnQuery(query, &results);
    m_filter->SetEventMode(mode);
    if (!result) return false;
    CString level = NSvcBridge::NQueryKeys::GetText(query, kLevel);
    level.Trim();
    if (level == L"PATIENT" || level == L"STUDY") m_filter->RegisterQuery(query, results, level);
    if (!WriteQueryReply(query, &results, reply)) m_replyFailed = true;
    return true;
}

bool CSDB_QR_Server::WriteQueryReply(const NDcm::CSet& query, RGQ<NDcm::CSet>* results, OSTREL_ID** reply) {
    (void)query;
    const unsigned version = GetReplyVersion();
    if (version >= 2) {
        NDcm::CSet set;
        auto sequence = std::make_unique<NDcm::CSequence>();
        for (int i = 0; i < results->GetSize(); ++i) {
            auto item = std::make_unique<NDcm::CSet>();
            item->InsertSet(*results->GetAt(i));
            sequence->InsertSet(sequence->GetSize(), std::move(item));
        }
        NDcm::CValue value(NDcm::EVR_SQ);
        value.Set(std::move(sequence));
        set.InsertValueImpl(ResultSequenceTag(version), &value, &set);
        set.SetCharsetInfo(NSvcBridge::CharsetsOfTexts(set));
        CDMOD_RetQuery_03 ret;
        if (!NSvcBridge::FillOBFromDcmSet(&ret.m_results, set)) return false;
        return WriteReply(ret, reply);
    }
    // The older generations: a tree of study, series and image items.
    CDMOD_RetQuery_02 tree;
    if (results->GetSize() > 0) {
        CString level = NSvcBridge::NQueryKeys::GetText(*results->GetAt(0), kLevel);
        level.Trim();
        const NDcm::CSet& first = *results->GetAt(0);
        auto newStudy = [&](const NDcm::CSet& from) {
            auto study = std::make_unique<CDSEQ_ResultStudy_02>();
            NSvcBridge::NQueryKeys::FillStudyItem(from, study.get());
            CDSEQ_ResultStudy_02* raw = study.get();
            tree.m_studies.Add(std::move(study));
            return raw;
        };
        auto newSeries = [](CDSEQ_ResultStudy_02* study, const NDcm::CSet& from) {
            auto series = std::make_unique<CDSEQ_ResultSeries_01>();
            NSvcBridge::NQueryKeys::FillSeriesItem(from, series.get());
            CDSEQ_ResultSeries_01* raw = series.get();
            study->m_series.Add(std::move(series));
            return raw;
        };
        if (level == L"PATIENT" || level == L"STUDY") {
            for (int i = 0; i < results->GetSize(); ++i) newStudy(*results->GetAt(i));
        } else if (level == L"SERIES") {
            CDSEQ_ResultStudy_02* study = newStudy(first);
            for (int i = 0; i < results->GetSize(); ++i) newSeries(study, *results->GetAt(i));
        } else if (level == L"IMAGE") {
            CDSEQ_ResultSeries_01* series = newSeries(newStudy(first), first);
            for (int i = 0; i < results->GetSize(); ++i) {
                auto image = std::make_unique<CDSEQ_ResultImage_01>();
                NSvcBridge::NQueryKeys::FillImageItem(*results->GetAt(i), image.get());
                series->m_images.Add(std::move(image));
            }
        } else if (NGEventLog::IsBeingLogged(NGEventLog::Error)) {
            NGEventLog::Log(NGEventLog::Error, 11143,
                            NGEventLog::CMessage(L"No query result level specified in query result"));
        }
    }
    if (version == 1) return WriteReply(tree, reply);
    CDMOD_RetQuery_01 old;
    for (int i = 0; i < tree.m_studies.GetSize(); ++i) {
        auto study = std::make_unique<CDSEQ_ResultStudy_01>();
        NSvcBridge::NQueryKeys::MoveStudy02To01(tree.m_studies.GetAt(i), study.get());
        old.m_studies.Add(std::move(study));
    }
    return WriteReply(old, reply);
}

bool CSDB_QR_Server::ServeDiskSpace(const OSTREL_ID* request, unsigned long length, OSTREL_ID** reply) {
    CDMOD_GetDiskSpace_01 message;
    if (!ReadRequest(&message, request, length)) return false;
    unsigned long v[4] = {};
    if (!OnGetDiskSpace(&v[0], &v[1], &v[2], &v[3], message.m_location.GetText())) return false;
    CDMOD_RetDiskSpace_01 ret;
    ret.m_value1 = static_cast<unsigned int>(v[0]);
    ret.m_value2 = static_cast<unsigned int>(v[1]);
    ret.m_value3 = static_cast<unsigned int>(v[2]);
    ret.m_value4 = static_cast<unsigned int>(v[3]);
    if (!WriteReply(ret, reply)) m_replyFailed = true;
    return true;
}

bool CSDB_QR_Server::ServeImport(const OSTREL_ID* request, unsigned long length) {
    CDMOD_Import_01 message;
    if (!ReadRequest(&message, request, length)) return false;
    CSDBImport import;
    import.m_studyUid = CGUID(message.m_uid.GetText());
    for (int i = 0; i < message.m_uids1.GetSize(); ++i) import.m_seriesUids.Add(CGUID(message.m_uids1[i]->GetText()));
    for (int i = 0; i < message.m_uids2.GetSize(); ++i) import.m_instanceUids.Add(CGUID(message.m_uids2[i]->GetText()));
    import.m_texts = {message.m_text1.GetText(), message.m_text2.GetText(), message.m_text3.GetText(),
                      message.m_text4.GetText(), message.m_text5.GetText(), message.m_text6.GetText(),
                      message.m_text7.GetText(), message.m_text8.GetText(), message.m_text9.GetText()};
    import.m_numbers = {message.m_number1.GetValue(), message.m_number2.GetValue(), message.m_number3.GetValue(),
                        message.m_number4.GetValue()};
    // Where the workstation's import puts them: the receiving AE title
    // first, the patient's name second, the transfer mode last.
    import.m_receivingAETitle = import.m_texts[0];
    import.m_patientName = import.m_texts[1];
    import.m_transferMode = import.m_numbers[3];
    return OnImport(import);
}

bool CSDB_QR_Server::ServeFolders(OSTREL_ID** reply) {
    RG<CString> folders;
    if (!OnGetFolders(&folders)) return false;
    if (!CreateRetFoldersMsg(reply, folders)) m_replyFailed = true;
    return true;
}

bool CSDB_QR_Server::CreateRetFoldersMsg(OSTREL_ID** reply, const RG<CString>& folders) {
    CDMOD_RetFolders_01 ret;
    for (const CString& folder : folders) ret.m_folders.Add(std::make_unique<CD_OSTREL_CHAR<64>>(folder));
    return WriteReply(ret, reply);
}

bool CSDB_QR_Server::CreateRetDatabaseListMsg(OSTREL_ID** reply, const RGQ<CSDatabase>& databases) {
    CDMOD_RetGetDatabaseList_01 ret;
    for (int i = 0; i < databases.GetSize(); ++i) {
        auto item = std::make_unique<CDSEQ_ResultDatabaseList_01>();
        item->m_name = databases[i]->m_name;
        item->m_kind = databases[i]->m_kind;
        item->m_description = databases[i]->m_description;
        ret.m_databases.Add(std::move(item));
    }
    return WriteReply(ret, reply);
}
