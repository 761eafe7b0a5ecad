#include "tasklane/lists/dcmworklist.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/guidts.h"
#include "modelcore/studyloader.h"
#include "orderlink/studydeleter.h"
#include "tagstream/net/command.h"
#include "tagstream/net/listener.h"
#include "tagstream/net/pdu.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/status.h"
#include "tagstream/tags.h"
#include "tagstream/validator.h"
#include "tasklane/lists/items.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/lists/riscodes.h"
#include "tasklane/sources/source.h"

#include <initializer_list>

namespace {

using NDcm::CSet;
using NDcm::CTag;
using NGEventLog::CMessage;
using NGEventLog::LogIf;

const CGUID uidWorklistFind(L"1.2.840.10008.5.1.4.31");
const wchar_t* const kWlDefaultCallingAETitle = L"OSTREL_DICOM40";
const wchar_t* const kWlKeySuffix = L".1.2.3.4.5.6.7.8.9";
constexpr int kWlKeyLength = 64;
constexpr DWORD kWlDefaultTimeoutSeconds = 30;
constexpr DWORD kWlDefaultMaxAnswers = 50000;
constexpr DWORD kWlDefaultMaxAnswerMB = 100;

constexpr CTag kWlItemKey{0x3109, 0x1020};
constexpr CTag kWlReferencedStudySequence{0x0008, 0x1110};
constexpr CTag kWlScheduledStepSequence{0x0040, 0x0100};
constexpr CTag kWlScheduledProtocolCodeSequence{0x0040, 0x0008};
constexpr CTag kWlRequestedProcedureCodeSequence{0x0032, 0x1064};
constexpr CTag kWlStudyInstanceUid{0x0020, 0x000D};
constexpr CTag kWlPatientName{0x0010, 0x0010};
constexpr CTag kWlPatientId{0x0010, 0x0020};

const std::initializer_list<CTag> kWlReferencedStudyKeys = {{0x0008, 0x1150}, {0x0008, 0x1155}};
const std::initializer_list<CTag> kWlCodeKeys = {{0x0008, 0x0100}, {0x0008, 0x0102}, {0x0008, 0x0104}};
const std::initializer_list<CTag> kWlScheduledStepKeys = {
    {0x0040, 0x0001}, {0x0040, 0x0002}, {0x0040, 0x0003}, {0x0040, 0x0004}, {0x0040, 0x0005},
    {0x0008, 0x0060}, {0x0040, 0x0006}, {0x0040, 0x0007}, {0x0040, 0x0010}, {0x0040, 0x0011},
    {0x0040, 0x0012}, {0x0040, 0x0009}, {0x0032, 0x1070}};
const std::initializer_list<CTag> kWlTopKeys = {
    {0x0040, 0x1001}, {0x0032, 0x1060}, {0x0020, 0x000D}, {0x0040, 0x1003}, {0x0040, 0x1004}, {0x0008, 0x0050},
    {0x0032, 0x1032}, {0x0008, 0x0090}, {0x0038, 0x0010}, {0x0038, 0x0300}, {0x0010, 0x0010}, {0x0010, 0x0020},
    {0x0010, 0x0021}, {0x0010, 0x1000}, {0x0010, 0x1001}, {0x0010, 0x1005}, {0x0010, 0x1060}, {0x0010, 0x1090},
    {0x0010, 0x0030}, {0x0010, 0x0032}, {0x0010, 0x0040}, {0x0010, 0x1020}, {0x0010, 0x1030}, {0x0010, 0x1040},
    {0x0010, 0x1080}, {0x0010, 0x1081}, {0x0010, 0x2150}, {0x0010, 0x2152}, {0x0010, 0x2154}, {0x0010, 0x2160},
    {0x0010, 0x21F0}, {0x0010, 0x4000}, {0x0038, 0x0500}, {0x0010, 0x21C0}, {0x0010, 0x2000}, {0x0010, 0x2110},
    {0x0038, 0x0050}, {0x0040, 0x1006}, {0x0040, 0x1007}, {0x0040, 0x2006}, {0x0040, 0x2007}, {0x0040, 0x2016},
    {0x0040, 0x2017}, {0x0032, 0x000A}, {0x0032, 0x000C}, {0x0008, 0x1040}, {0x0008, 0x1030}, {0x0008, 0x0020},
    {0x0008, 0x0005}, {0x0010, 0x1010}, {0x0032, 0x1030}};
// What names the event in a change event: not a key of the query.
const std::initializer_list<CTag> kWlEventTags = {
    {0x3109, 0x1035}, {0x3109, 0x10EE}, {0x3109, 0x10EF}, {0x0020, 0x000D}};

// The bounds of one query, from the library key "DICOM": how long the node
// may keep silent ("WorklistTimeout", seconds; also each send and receive
// on the connection), how many answers it may send ("WorklistMaxAnswers")
// and how many megabytes they may take on the wire ("WorklistMaxAnswerMB").
struct SWorklistLimits {
    WORD timeoutSeconds = WORD(kWlDefaultTimeoutSeconds);
    int maxAnswers = int(kWlDefaultMaxAnswers);
    ULONGLONG maxBytes = ULONGLONG(kWlDefaultMaxAnswerMB) << 20;
};

SWorklistLimits ReadWorklistLimits() {
    SWorklistLimits limits;
    CGKey key;
    if (!key.OpenVestral(L"DICOM", false, false)) return limits;
    limits.timeoutSeconds = WORD(key.GetTagDWORD(L"WorklistTimeout", kWlDefaultTimeoutSeconds, 1, 3600));
    limits.maxAnswers = int(key.GetTagDWORD(L"WorklistMaxAnswers", kWlDefaultMaxAnswers, 1, 10000000));
    limits.maxBytes = ULONGLONG(key.GetTagDWORD(L"WorklistMaxAnswerMB", kWlDefaultMaxAnswerMB, 1, 65535)) << 20;
    return limits;
}

// Counts the bytes the node sends in P-DATA and aborts the association as
// soon as they pass the bound, also in the middle of one answer, so that
// no answer, however long, grows beyond it.
class CWorklistAnswerBound : public IDcmFeedback {
public:
    explicit CWorklistAnswerBound(ULONGLONG maxBytes) : m_maxBytes(maxBytes) {}
    bool OnPduReceived(IDcmAssoc* assoc, int type, DWORD bodyLength) override {
        if (type != pduDataTF || m_exceeded) return true;
        m_received += bodyLength;
        if (m_received > m_maxBytes) {
            m_exceeded = true;
            assoc->Abort();
        }
        return true;
    }
    bool IsExceeded() const { return m_exceeded; }

private:
    const ULONGLONG m_maxBytes;
    ULONGLONG m_received = 0;
    bool m_exceeded = false;
};

// Copies into the target every element of the query whose tag the target
// holds, private creators excepted.
void CopyWorklistQueryValues(const CSet& query, CSet* target) {
    for (auto element = query.begin(); element != query.end(); ++element) {
        const CTag tag = element->GetTag();
        if (tag.IsPrivateCreator() || target->FindTag(tag) == target->end()) continue;
        target->InsertValueFromSet(element, query);
    }
}

// An empty element for each tag.
void AddEmptyWorklistKeys(CSet* set, const std::initializer_list<CTag>& tags) {
    for (CTag tag : tags) set->InsertEmptyValue(tag);
}

// A sequence of one item holding the set.
std::unique_ptr<NDcm::CSequence> OneItemSequence(std::unique_ptr<CSet> item) {
    auto sequence = std::make_unique<NDcm::CSequence>();
    sequence->InsertSet(0, std::move(item));
    return sequence;
}

// Success and the warnings (0001, Bxxx) end a query well.
bool IsWorklistSuccess(int status) { return status == 0x0000 || status == 0x0001 || (status & 0xF000) == 0xB000; }

CString WorklistCallingAETitle() {
    CGKey key;
    CString title;
    if (key.OpenVestral(L"DICOM", false, false) && key.GetTagCString(&title, L"AETitle", true) && !title.IsEmpty())
        return title;
    return kWlDefaultCallingAETitle;
}

} // namespace

// ---- CDcmWorkList

CDcmWorkList::CDcmWorkList(const CMetaListItemDWL& definition)
    : m_description(definition.GetDescription()), m_uid(definition.GetUID()), m_type(definition.GetType()),
      m_source(std::make_unique<CSource>(definition.GetSource())) {
    SetValidQuery(true);
}

CDcmWorkList::~CDcmWorkList() = default;

int CDcmWorkList::Add(ref_ptr<IRisWorkListItem> item) {
    CRRisWorkList::Add(std::move(item));
    return GetSize();
}

std::unique_ptr<CDStudyLoader> CDcmWorkList::CreateStudyLoader(ref_ptr<IRisBase>) { return nullptr; }
std::unique_ptr<CDStudySaver> CDcmWorkList::CreateStudySaver(const CDStudy&) { return nullptr; }
std::unique_ptr<CRStudyDeleter> CDcmWorkList::CreateStudyDeleter(ref_ptr<IRisBase>) { return nullptr; }

bool CDcmWorkList::DoUpdate(const CSet& event, RGR<IRisBase>*, RGR<IRisBase>*) {
    CSet query;
    query.Copy(event);
    for (CTag tag : kWlEventTags) query.RemoveValue(tag, &query);
    DoQuery(query, nullptr);
    return false;
}

const RG<unsigned long>& CDcmWorkList::GetItemTags() {
    if (CRRisWorkList::GetItemTags().IsEmpty()) {
        CSet keys;
        BuildQueryKeys(CSet(), &keys);
        FlattenSequences(&keys);
        RG<unsigned long> tags;
        for (const auto& element : keys) tags.Add(element.GetTag().GetValue());
        SetItemTags(tags);
    }
    return CRRisWorkList::GetItemTags();
}

void CDcmWorkList::BuildQueryKeys(const CSet& query, CSet* keys) {
    auto referenced = std::make_unique<CSet>();
    AddEmptyWorklistKeys(referenced.get(), kWlReferencedStudyKeys);
    keys->InsertValue(kWlReferencedStudySequence, OneItemSequence(std::move(referenced)));

    auto step = std::make_unique<CSet>();
    AddEmptyWorklistKeys(step.get(), kWlScheduledStepKeys);
    CopyWorklistQueryValues(query, step.get());
    // The protocol code takes no values from the query: its code tags are
    // those of the requested procedure.
    auto protocol = std::make_unique<CSet>();
    AddEmptyWorklistKeys(protocol.get(), kWlCodeKeys);
    step->InsertValue(kWlScheduledProtocolCodeSequence, OneItemSequence(std::move(protocol)));
    keys->InsertValue(kWlScheduledStepSequence, OneItemSequence(std::move(step)));

    auto procedure = std::make_unique<CSet>();
    AddEmptyWorklistKeys(procedure.get(), kWlCodeKeys);
    CopyWorklistQueryValues(query, procedure.get());
    keys->InsertValue(kWlRequestedProcedureCodeSequence, OneItemSequence(std::move(procedure)));

    AddEmptyWorklistKeys(keys, kWlTopKeys);
    CopyWorklistQueryValues(query, keys);
    // The keys are written in the query's character sets; without any, the
    // empty key asks the node to name those of its answers.
    keys->SetCharsetInfo(query.GetCharsetInfo());
    keys->InsertCharsetKey();
}

void CDcmWorkList::FlattenSequences(CSet* set) {
    std::vector<const NDcm::CSequence*> sequences;
    for (const auto& element : *set) {
        if (const NDcm::CSequence* sequence = element.GetValue().GetSequence()) sequences.push_back(sequence);
    }
    // Copied first: inserting into the set moves its elements.
    CSet lifted;
    for (const NDcm::CSequence* sequence : sequences) {
        for (int i = 0; i < sequence->GetSize(); ++i) lifted.InsertSet(sequence->GetAt(i));
    }
    set->InsertSet(lifted);
}

void CDcmWorkList::AddWorkListResponse(CDcmWorkList* list, const CSet& response) {
    const ref_ptr<IRisWorkList> owner(list);
    const NDcm::CSequence* procedures = response.GetSequence(kWlRequestedProcedureCodeSequence);
    if (!procedures || procedures->GetSize() == 0) {
        list->Add(ref_ptr<IRisWorkListItem>(new CDcmWorkListItem(owner, response)));
        return;
    }
    // Each item copies the response without its procedures, not with all of
    // them: the time stays linear in the number of procedures.
    CSet rest;
    rest.Copy(response);
    rest.RemoveValue(kWlRequestedProcedureCodeSequence);
    for (int i = 0; i < procedures->GetSize(); ++i) {
        CSet copy;
        copy.Copy(rest);
        auto item = std::make_unique<CSet>();
        item->Copy(procedures->GetAt(i));
        copy.InsertValue(kWlRequestedProcedureCodeSequence, OneItemSequence(std::move(item)));
        list->Add(ref_ptr<IRisWorkListItem>(new CDcmWorkListItem(owner, copy)));
    }
}

bool CDcmWorkList::DoQuery(const CSet& query, RGQ<CSet>*) {
    LogIf(NGEventLog::Information, 12727, CMessage(L"Querying DICOM Modality Worklist SCP"));
    QueryBase(query, nullptr);
    SetValidQuery(false);
    RemoveAll();
    return RunQuery(query);
}

bool CDcmWorkList::RunQuery(const CSet& query) {
    // A key that the query's character sets cannot write would fail only
    // once the association stands: nothing is sent.
    CSet identifier;
    BuildQueryKeys(query, &identifier);
    CTag unwritable;
    if (!NDcmValidator::CanWriteTexts(identifier, &unwritable)) {
        LogIf(NGEventLog::Error, 12785, [&] {
            const CString charset = identifier.GetString(NDcm::tagSpecificCharacterSet);
            return CMessage(L"%1: the worklist query key %2 holds characters that its Specific Character Set '%3' "
                            L"cannot write; the query is not sent")
                   << m_source->GetAETitle() << unwritable.ToString()
                   << (charset.IsEmpty() ? CString(L"ISO_IR 6") : charset);
        });
        return true;
    }
    const SWorklistLimits limits = ReadWorklistLimits();
    const ref_ptr<CWorklistAnswerBound> bound(new CWorklistAnswerBound(limits.maxBytes));
    std::unique_ptr<IDcmAssocRQ> assoc = IDcmListener::CreateAssocRQ(m_source->GetHostname(), m_source->GetPortNumber(),
                                                                     ref_ptr<IDcmFeedback>(bound.get()));
    if (!assoc) {
        LogIf(NGEventLog::Error, 12728, CMessage(L"Could not initialize worklist"));
        return true;
    }
    // Every wait for the node, its answer to the association request
    // included, ends after the time-out.
    assoc->SetTimeout(limits.timeoutSeconds);
    const RG<CGUID> syntaxes{NDcm::uidTSExplicitLittleEndian, NDcm::uidTSImplicitLittleEndian};
    RG<NDcm::CPresCtxt> contexts;
    contexts.Add(NDcm::CPresCtxt(uidWorklistFind, syntaxes));
    if (!assoc->Request(m_source->GetAETitle(), WorklistCallingAETitle(), contexts)) {
        LogIf(NGEventLog::Error, 12729,
              [&] { return CMessage(L"%1: C-FIND assocation failed") << m_source->GetAETitle(); });
        return true;
    }
    // Every failure from here on ends the association with an abort; only
    // a final response ends it with a release.
    const auto fail = [&](int id, const wchar_t* text, bool answer) {
        LogIf(NGEventLog::Error, id, CMessage(text));
        assoc->Abort();
        return answer;
    };
    if (!assoc->SelectPresCtxt(uidWorklistFind)) {
        LogIf(NGEventLog::Error, 12730,
              [&] { return CMessage(L"%1: modality worklist query not supported") << m_source->GetAETitle(); });
        assoc->Abort();
        return true;
    }
    NDcm::CCommandRQ find(NDcm::msgCFind, uidWorklistFind, CGUID(), NDcm::CCommandRQ::priorityMedium);
    if (!assoc->SendCommand(&find, &identifier)) return fail(12731, L"C-FIND request failed", false);
    int received = 0;
    // Answers past a bound are refused whole: the list keeps those that
    // came within it and says it is cut short.
    const auto cutShort = [&](int id, const CMessage& message) {
        LogIf(NGEventLog::Error, id, message);
        assoc->Abort();
        SetLimitedQueryResult();
        SetValidQuery(true);
        return true;
    };
    const auto tooLarge = [&] {
        return cutShort(12788, CMessage(L"%1: the worklist answers exceed %2 MB (\"WorklistMaxAnswerMB\"); the "
                                        L"list shows the first %3 of them")
                                   << m_source->GetAETitle() << unsigned(limits.maxBytes >> 20) << received);
    };
    for (;;) {
        if (!assoc->WaitForIncoming(limits.timeoutSeconds) && assoc->IsEstablished()) {
            LogIf(NGEventLog::Error, 12786, [&] {
                return CMessage(L"%1: the worklist SCP sent nothing for %2 seconds (\"WorklistTimeout\"); the "
                                L"query is ended")
                       << m_source->GetAETitle() << limits.timeoutSeconds;
            });
            assoc->Abort();
            return false;
        }
        NDcm::CCommandRSP rsp;
        if (!assoc->ReceiveCommand(&rsp)) {
            if (bound->IsExceeded()) return tooLarge();
            return fail(12732, L"failed to receive response", false);
        }
        if (!rsp.IsValid(find, assoc.get())) return fail(12733, L"received invalid response", false);
        const NDcm::CStatus& status = rsp.GetStatus();
        if (status.GetValue() == 0xFF00 || status.GetValue() == 0xFF01) {
            if (received == limits.maxAnswers) {
                return cutShort(12787, CMessage(L"%1: the worklist SCP answers with more than %2 scheduled "
                                                L"procedures (\"WorklistMaxAnswers\"); the list shows the first %2")
                                           << m_source->GetAETitle() << limits.maxAnswers);
            }
            CSet response;
            if (!assoc->ReceiveDataSet(&response, nullptr)) {
                if (bound->IsExceeded()) return tooLarge();
                return fail(12734, L"failed to receive dataset", false);
            }
            AddWorkListResponse(this, response);
            ++received;
            continue;
        }
        LogIf(NGEventLog::Information, 12735,
              [&] { return CMessage(L"The DICOM Worklist SCP answered with %1 scheduled procedures") << received; });
        // A cancel or failure is no complete answer: what came is kept,
        // and the list says it is cut short.
        if (!IsWorklistSuccess(status.GetValue())) {
            LogIf(NGEventLog::Warning, 12750, [&] {
                return CMessage(L"%1: the worklist query ended with status 0x%2: %3")
                       << m_source->GetAETitle() << FormatString(L"%04X", unsigned(status.GetValue()))
                       << status.GetComment();
            });
            SetLimitedQueryResult();
        }
        SetValidQuery(true);
        assoc->Release();
        return true;
    }
}

// ---- CDcmWorkListItem

CDcmWorkListItem::CDcmWorkListItem(ref_ptr<IRisWorkList> list, const CSet& response) {
    SetWorkList(std::move(list));
    CSet& set = GetDcmSet();
    for (auto element = response.begin(); element != response.end(); ++element) {
        const CTag tag = element->GetTag();
        if (tag == kWlScheduledStepSequence) {
            const NDcm::CSequence* steps = element->GetValue().GetSequence();
            if (!steps) {
                LogIf(NGEventLog::Warning, 12736,
                      CMessage(L"Scheduled Procedure Step Sequence does not exist --> DICOM violation"));
                continue;
            }
            if (steps->GetSize() != 1) {
                LogIf(
                    NGEventLog::Warning, 12737,
                    CMessage(L"Scheduled Procedure Step Sequence contains zero or multiple items --> DICOM violation"));
            }
            if (steps->GetSize() > 0) set.InsertSet(steps->GetAt(0));
        }
        set.InsertValueFromSet(element, response);
        if (tag == kWlStudyInstanceUid) set.InsertValue(kWlItemKey, MakeKey(response.GetString(kWlStudyInstanceUid)));
    }
}

CDcmWorkListItem::~CDcmWorkListItem() = default;

CString CDcmWorkListItem::MakeKey(const CString& studyUid) {
    const CString key = studyUid + kWlKeySuffix;
    return key.GetLength() > kWlKeyLength ? key.Right(kWlKeyLength) : key;
}

int CDcmWorkListItem::PatientGetSize() const {
    const int size = CRRisWorkListItem::PatientGetSize();
    return size == 0 ? -1 : size;
}

int CDcmWorkListItem::StudyGetSize() const {
    const int size = CRRisWorkListItem::StudyGetSize();
    return size == 0 ? -1 : size;
}

RISRESULT CDcmWorkListItem::QueryPatient(const RG<unsigned long>&) {
    const CSet& set = GetDcmSet();
    if (CRRisWorkListItem::PatientGetSize() > 0 ||
        (set.FindTag(kWlPatientName) == set.end() && set.FindTag(kWlPatientId) == set.end()))
        return RIS_S_EMPTY;
    ref_ptr<CPatient> patient(new CPatient(ref_ptr<IRisWorkListItem>(this)));
    AddPatient(ref_ptr<IRisPatient>(patient.get()));
    patient->GetDcmSet().Copy(set);
    return RIS_S_FOUND;
}

RISRESULT CDcmWorkListItem::QueryStudy(const RG<unsigned long>& tags) {
    QueryPatient(tags);
    const CSet& set = GetDcmSet();
    if (CRRisWorkListItem::PatientGetSize() <= 0 || set.FindTag(kWlStudyInstanceUid) == set.end()) return RIS_S_EMPTY;
    const ref_ptr<IRisPatient> patient = PatientGetAt(0);
    ref_ptr<CStudy> study(new CStudy(patient, ref_ptr<CDBClient>()));
    study->GetDcmSet().Copy(set);
    patient->StudyAdd(ref_ptr<IRisStudy>(study.get()));
    AddStudy(ref_ptr<IRisStudy>(study.get()));
    return RIS_S_FOUND;
}
