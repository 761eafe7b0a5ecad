#include "svcbridge/database/dicomfind.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidts.h"
#include "platform/lasterror.h"
#include "svcbridge/database/dicomnode.h"
#include "tagstream/net/command.h"
#include "tagstream/net/listener.h"
#include "tagstream/set.h"
#include "tagstream/status.h"
#include "tagstream/tags.h"
#include "tagstream/validator.h"

#include <initializer_list>

namespace NSvcBridge {

const CGUID uidStudyRootFind(L"1.2.840.10008.5.1.4.1.2.2.1");
const CGUID uidPatientRootFind(L"1.2.840.10008.5.1.4.1.2.1.1");

namespace {

using NDcm::CTag;
using NGEventLog::CMessage;

constexpr CTag kLevel{0x0008, 0x0052};
constexpr CTag kInstanceAvailability{0x0008, 0x0056};
constexpr CTag kRetrieveAETitle{0x0008, 0x0054};
constexpr CTag kFolder{0x3109, 0x1001};
constexpr CTag kStudyUid{0x0020, 0x000D};
constexpr CTag kSeriesUid{0x0020, 0x000E};
constexpr CTag kModality{0x0008, 0x0060};
// What the association could not be made with.
constexpr DWORD kErrorNoAssociation = 0x20000012;

RG<CGUID> LittleEndianSyntaxes() { return RG<CGUID>{NDcm::uidTSExplicitLittleEndian, NDcm::uidTSImplicitLittleEndian}; }

bool SelectFind(IDcmAssoc* assoc, const CGUID& sopClass) {
    return assoc->SelectPresCtxt(sopClass, LittleEndianSyntaxes());
}

bool IsPending(int status) { return status == 0xFF00 || status == 0xFF01; }

// Success and the warnings (0001, Bxxx) end a query well; everything else
// (cancel, refusals, failures, unknown codes) does not.
bool IsSuccessOrWarning(int status) { return status == 0x0000 || status == 0x0001 || (status & 0xF000) == 0xB000; }

const std::initializer_list<CTag>* ReturnKeys(const CString& level) {
    static const std::initializer_list<CTag> patient = {{0x0010, 0x0010}, {0x0010, 0x0020}};
    static const std::initializer_list<CTag> study = {{0x0008, 0x0050}, {0x0008, 0x0061}, {0x0008, 0x1030},
                                                      {0x0010, 0x0020}, {0x0020, 0x000D}, {0x0020, 0x0010},
                                                      {0x0032, 0x000A}};
    static const std::initializer_list<CTag> series = {
        {0x0008, 0x0060}, {0x0008, 0x103E}, {0x0020, 0x000D}, {0x0020, 0x000E}, {0x0020, 0x0011}};
    static const std::initializer_list<CTag> image = {
        {0x0008, 0x0018}, {0x0020, 0x000D}, {0x0020, 0x000E}, {0x0020, 0x0013}};
    if (level == L"PATIENT") return &patient;
    if (level == L"STUDY") return &study;
    if (level == L"SERIES") return &series;
    if (level == L"IMAGE") return &image;
    return nullptr;
}

bool HasNonEmpty(const NDcm::CSet& set, CTag tag) { return !set.GetString(tag).IsEmpty(); }

// The result as callers see it: the node as Retrieve AE Title unless the
// peer named one, and without the service's private folder element.
void TidyResult(NDcm::CSet* set, const CSDicomNode& node) {
    if (set->FindTag(kRetrieveAETitle) != set->end() && set->GetString(kRetrieveAETitle).IsEmpty())
        set->RemoveValue(kRetrieveAETitle);
    if (set->FindTag(kRetrieveAETitle) == set->end()) set->InsertValue(kRetrieveAETitle, node.GetCalledAETitle());
    set->RemoveValue(kFolder, set);
}

} // namespace

std::unique_ptr<IDcmAssocRQ> CreateFindAssociation(const RG<CGUID>& abstractSyntaxes, const CSDicomNode& node) {
    std::unique_ptr<IDcmAssocRQ> assoc =
        IDcmListener::CreateAssocRQ(node.GetHost(), node.GetPort(), ref_ptr<IDcmFeedback>());
    if (!assoc) {
        NPlat::SetLastError(kErrorNoAssociation);
        NGEventLog::LogIf(NGEventLog::Information, 11146,
                          [&] { return CMessage(L"failed to create association with: %1") << node.GetDescription(); });
        return nullptr;
    }
    RG<NDcm::CPresCtxt> contexts;
    for (int i = 0; i < abstractSyntaxes.GetSize(); ++i)
        contexts.Add(NDcm::CPresCtxt(abstractSyntaxes[i], LittleEndianSyntaxes()));
    if (!assoc->Request(node.GetCalledAETitle(), node.GetCallingAETitle(), contexts)) {
        NGEventLog::LogIf(NGEventLog::Error, 11147, [&] {
            return CMessage(L"failed to establish association with: %1") << node.GetDescription();
        });
        return nullptr;
    }
    return assoc;
}

bool TestFindConnection(const CSDicomNode& node) {
    std::unique_ptr<IDcmAssocRQ> assoc = CreateFindAssociation(RG<CGUID>{uidStudyRootFind, uidPatientRootFind}, node);
    if (!assoc) return false;
    const bool accepted = SelectFind(assoc.get(), uidStudyRootFind) || SelectFind(assoc.get(), uidPatientRootFind);
    if (!accepted) {
        NGEventLog::LogIf(NGEventLog::Error, 11148, [&] {
            return CMessage(L"C-FIND SOP Class rejected by peer  (%1).") << node.GetDescription();
        });
    }
    assoc->Release();
    return accepted;
}

bool PrepareFindIdentifier(NDcm::CSet* identifier, const NDcm::CSet& query, const CString& level) {
    identifier->Copy(query);
    const std::initializer_list<CTag>* keys = ReturnKeys(level);
    if (!keys) {
        NGEventLog::LogIf(NGEventLog::Error, 11150,
                          [&] { return CMessage(L"Unknown query level specified: %1") << level; });
        return false;
    }
    if (level == L"STUDY" && query.FindTag(kModality) != query.end()) {
        NGEventLog::LogIf(NGEventLog::Error, 11149,
                          CMessage(L"Wrong modality field used in query. Used series modality (0008.0060) instead "
                                   L"of study modality (0008.0061)"));
    }
    for (CTag key : *keys) {
        if (identifier->FindTag(key) == identifier->end()) identifier->InsertEmptyValue(key);
    }
    // Without character sets of the query's own, the empty key asks the node
    // to name those of its answers.
    identifier->InsertCharsetKey();
    identifier->RemoveValue(kInstanceAvailability);
    return true;
}

SFindOutcome FindOnNode(const CSDicomNode& node, const NDcm::CSet& query, RGQ<NDcm::CSet>* results, int maxResults,
                        unsigned cancelAnswerSeconds) {
    SFindOutcome outcome;
    if (maxResults < 0) {
        NGEventLog::LogIf(NGEventLog::Error, 11151,
                          [&] { return CMessage(L"invalid maximum number of C-FIND results: %1") << maxResults; });
        return outcome;
    }
    const CString level = query.GetString(kLevel);
    const CGUID sopClass = level == L"PATIENT" ? uidPatientRootFind : uidStudyRootFind;
    if ((level == L"SERIES" || level == L"IMAGE") && !HasNonEmpty(query, kStudyUid)) {
        NGEventLog::LogIf(NGEventLog::Error, 11153,
                          [&] { return CMessage(L"study UID missing or empty in %1 level query") << level; });
        return outcome;
    }
    if (level == L"IMAGE" && !HasNonEmpty(query, kSeriesUid)) {
        NGEventLog::LogIf(NGEventLog::Error, 11154,
                          [&] { return CMessage(L"series UID missing or empty in %1 level query") << level; });
        return outcome;
    }
    // A query at no known level would be matched by each peer its own way.
    NDcm::CSet identifier;
    if (!PrepareFindIdentifier(&identifier, query, level)) return outcome;
    // A key that the query's character sets cannot write would fail only
    // once the association stands.
    CTag unwritable;
    if (!NDcmValidator::CanWriteTexts(identifier, &unwritable)) {
        NGEventLog::LogIf(NGEventLog::Error, 11163, [&] {
            const CString charset = identifier.GetString(NDcm::tagSpecificCharacterSet);
            return CMessage(L"%1: the query key %2 holds characters that its Specific Character Set '%3' cannot "
                            L"write; the query is not sent")
                   << node.GetCalledAETitle() << unwritable.ToString()
                   << (charset.IsEmpty() ? CString(L"ISO_IR 6") : charset);
        });
        return outcome;
    }

    std::unique_ptr<IDcmAssocRQ> assoc = CreateFindAssociation(RG<CGUID>{sopClass}, node);
    if (!assoc) return outcome;
    const auto fail = [&](int id, const wchar_t* text) {
        NGEventLog::LogIf(NGEventLog::Error, id, CMessage(text));
        assoc->Abort();
        return outcome;
    };
    if (!SelectFind(assoc.get(), sopClass)) {
        NGEventLog::LogIf(NGEventLog::Error, 11155,
                          [&] { return CMessage(L"%1: C-FIND SOP class rejected by peer") << sopClass.ToString(); });
        assoc->Release();
        return outcome;
    }
    NDcm::CCommandRQ find(NDcm::msgCFind, sopClass, CGUID());
    if (!assoc->SendCommand(&find, &identifier)) return fail(11156, L"C-FIND request failed");

    bool cancelled = false;
    int received = 0;
    for (;;) {
        NDcm::CCommandRSP rsp;
        if (!assoc->ReceiveCommand(&rsp)) {
            if (!cancelled) return fail(11157, L"failed to receive response");
            // The peer did not end the cancelled query in time: the
            // results asked for are all here.
            NGEventLog::LogIf(NGEventLog::Warning, 11152, CMessage(L"C-FIND cancel not answered, association aborted"));
            assoc->Abort();
            outcome.m_ok = true;
            return outcome;
        }
        if (!rsp.IsValid(find, assoc.get())) return fail(11158, L"received invalid response");
        const int status = rsp.GetStatus().GetValue();
        if (!IsPending(status)) {
            outcome.m_finalStatus = status;
            // A cancel status answers our own C-CANCEL; any other cancel was
            // nobody's wish.
            outcome.m_ok = IsSuccessOrWarning(status) || (cancelled && status == 0xFE00);
            break;
        }
        if (cancelled) {
            // Matches the peer sent before it saw the cancel.
            if (!assoc->ReceiveDataSet(nullptr, nullptr)) return fail(11159, L"failed to receive dataset");
            continue;
        }
        auto match = std::make_unique<NDcm::CSet>();
        if (!assoc->ReceiveDataSet(match.get(), nullptr)) return fail(11159, L"failed to receive dataset");
        TidyResult(match.get(), node);
        results->Add(std::move(match));
        ++received;
        if (maxResults != 0 && received == maxResults) {
            if (!find.SendCancel(assoc.get())) return fail(11156, L"C-FIND request failed");
            cancelled = true;
            assoc->SetTimeout(static_cast<WORD>(cancelAnswerSeconds));
        }
    }
    assoc->Release();
    if (outcome.m_ok) {
        NGEventLog::LogIf(NGEventLog::Information, 11160, [&] {
            return CMessage(L"Success: C-FIND response received from %1") << node.GetCalledAETitle();
        });
    } else {
        NGEventLog::LogIf(NGEventLog::Error, 11162, [&] {
            return CMessage(L"C-FIND ended by %1 with status 0x%2")
                   << node.GetCalledAETitle() << FormatString(L"%04X", unsigned(outcome.m_finalStatus));
        });
    }
    return outcome;
}

} // namespace NSvcBridge
