/*
 * Walks a study tree and sends its new objects, or its status alone, to a DICOM archive over one
 * association. PreStudy collects the SOP classes and negotiates the contexts; the callbacks for
 * each kind filter by mask, data status and permission and hand what remains to StoreIOD;
 * PostStudy sends the status where needed and then releases. Each C-STORE, N-SET and C-MOVE goes
 * through SendRequest, which turns one response into true or false. They all share m_association,
 * so PreStudy must have succeeded before the others run.
 */
#include "tasklane/sources/archive/sendarcheonvisitor.h"

#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/otheriod.h"
#include "modelcore/presentationstate.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "tagstream/net/assoc.h"
#include "tagstream/net/command.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/sources/archive/archeonassociation.h"
#include "tasklane/sources/archive/collectarcheonvisitor.h"
#include "tasklane/sources/source.h"
#include "tasklane/sources/storefailure.h"

#include <sstream>

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

const CGUID kStudyManagement(L"1.2.840.10008.3.1.2.3.1");
const CGUID kStudyRootMove(L"1.2.840.10008.5.1.4.1.2.2.2");
constexpr NDcm::CTag kMoveLevel{0x0008, 0x0052};
// The element that leads the move identifier, as the archive takes it.
constexpr NDcm::CTag kMoveIdentifierLead{0x0000, 0x0110};

// What the toolkit writes of a value: "C_STORE", "N_SET" ... for a
// message type, the abstract syntax and transfer syntaxes of a context.
template <class T>
CString ToText(const T& value) {
    std::wostringstream os;
    os << value;
    return CString(os.str().c_str());
}

// Whether the user may add to the archive's studies, asked per object; an
// object the user may not write is passed over without a word.
bool MayWrite() { return CPrincipalPermission(L"StudyCreator|StudyModifier").Demand(); }

// A secondary capture counts as derived whatever its image type says. Otherwise one value of the
// type must equal DERIVED exactly: DERIVED and PRIMARY give true, ORIGINAL and PRIMARY give false.
// An image whose type cannot be read counts as not derived, so OnImage does not send it.
bool IsDerived(const CDImage& image) {
    if (image.IsSecondaryCapture()) return true;
    RG<CString> types;
    if (!image.GetImageType(&types)) return false;
    for (const CString& type : types)
        if (type == L"DERIVED") return true;
    return false;
}

} // namespace

CSendArcheonVisitor::CSendArcheonVisitor(CBitMaskT<NDDicomIOD::EType> mask, const CSource* source)
    : m_mask(mask), m_source(source) {}

// Defined here because the header only forward-declares IDcmAssocRQ, and unique_ptr needs the
// complete type to delete it.
CSendArcheonVisitor::~CSendArcheonVisitor() = default;

bool CSendArcheonVisitor::PreStudy(CDStudy* study) {
    // The classes are gathered by a walk of their own, because DICOM fixes the presentation
    // contexts when the association is negotiated: a class first met at its object could no longer
    // be proposed.
    CCollectArcheonVisitor classes;
    classes.VisitStudy(study);
    return OpenAssociation(classes.GetClasses());
}

// Proposes one context per class; the set holds no duplicates. With the study level in the mask
// two more follow, so a study of three classes asks for five contexts. A true result does not
// settle that each context was accepted, which is why StoreIOD asks IsContextAccepted for each
// object.
bool CSendArcheonVisitor::OpenAssociation(const std::set<CGUID>& classes) {
    if (m_association) return true;
    m_association = NArcheonAssociation::Connect(*m_source, true);
    if (!m_association) return false;
    RG<NDcm::CPresCtxt> proposals;
    for (const CGUID& sopClass : classes) proposals.Add(NArcheonAssociation::Context(sopClass));
    // UpdateStudyStatus needs the first class for its N-SET, MoveStudy the second for its C-MOVE.
    if (m_mask.IsSet(kStudyLevel)) {
        proposals.Add(NArcheonAssociation::Context(kStudyManagement));
        proposals.Add(NArcheonAssociation::Context(kStudyRootMove));
    }
    return NArcheonAssociation::Request(m_association.get(), *m_source, proposals);
}

bool CSendArcheonVisitor::IsToSend(NDDicomIOD::EType kind, const CDDicomIOD& object) const {
    return m_mask.IsSet(kind) && object.GetDataStatus() == NDcm::dataCreated;
}

bool CSendArcheonVisitor::OnImage(CDImage* image) {
    // A skipped object returns true, since false would end the walk and keep the objects after it
    // from being sent.
    if (!image || !IsToSend(NDDicomIOD::typeImage, *image)) return true;
    // Tested before the permission, so the warning is logged for users without the write roles
    // too.
    if (!IsDerived(*image)) {
        LogIf(NGEventLog::Warning, -1, [&] {
            return CMessage(L"%1: image not saved to Archeon Server, because it is not a derived image")
                   << image->GetInstanceUID().ToString();
        });
        return true;
    }
    if (!MayWrite()) return true;
    return StoreIOD(*image);
}

bool CSendArcheonVisitor::OnPresentationState(CDPresentationState* state) {
    if (!state || !IsToSend(NDDicomIOD::typePresentationState, *state) || !MayWrite()) return true;
    // The name must be set before StoreIOD, which copies the object's values into the data set. It
    // is written into the caller's object, not into a copy.
    state->SetCreatorName(NGUserInfo::GetUserNameW());
    return StoreIOD(*state);
}

bool CSendArcheonVisitor::OnStructuredReport(CDStructuredReport* report) {
    if (!report || !IsToSend(NDDicomIOD::typeStructuredReport, *report) || !MayWrite()) return true;
    return StoreIOD(*report);
}

bool CSendArcheonVisitor::OnKeyNote(CDKeyNote* note) {
    if (!note || !IsToSend(NDDicomIOD::typeKeyNote, *note) || !MayWrite()) return true;
    note->SetCreator(NGUserInfo::GetUserNameW());
    return StoreIOD(*note);
}

bool CSendArcheonVisitor::OnOtherIOD(CDOtherIOD* object) {
    if (!object || !IsToSend(NDDicomIOD::typeOther, *object) || !MayWrite()) return true;
    return StoreIOD(*object);
}

// Copies the object into a data set of its own, so the removal of the status leaves the object
// untouched. False, from a refused context or a failed request, goes back through the callback and
// ends the walk.
bool CSendArcheonVisitor::StoreIOD(const CDDicomIOD& object) {
    const CGUID sopClass = object.GetClassUID();
    NDcm::CSet set;
    object.CopyValuesTo(&set);
    // The archive keeps the status it holds unless the study level is saved.
    if (!m_mask.IsSet(kStudyLevel)) set.RemoveValue(NDcm::tagStudyStatusID);
    NDcm::CCommandRQ request(NDcm::msgCStore, sopClass, object.GetInstanceUID(), NDcm::CCommandRQ::priorityMedium);
    if (IsContextAccepted(sopClass)) return SendRequest(m_association.get(), &request, &set);
    // No older class is known that the archive might take instead: the
    // object is not sent, and the attempt fails.
    LogIf(NGEventLog::Warning, -1, [&] {
        return CMessage(L"Presentation context %1 is not accepted, reverting to deprecated presentation context %2")
               << sopClass.ToString() << sopClass.ToString();
    });
    return false;
}

// The first context with this class decides, and later ones are not looked at. A refusal is logged
// with its index; a class that was not proposed gives false without that entry. The association
// must exist, which a successful PreStudy ensures.
bool CSendArcheonVisitor::IsContextAccepted(const CGUID& sopClass) const {
    for (int i = 0; i < m_association->GetPresCtxtCount(); ++i) {
        const NDcm::CPresCtxt* context = m_association->GetPresCtxt(i);
        if (!context || context->m_abstractSyntax != sopClass) continue;
        if (context->m_result == NDcm::CPresCtxt::acceptance) return true;
        LogIf(NGEventLog::Error, -1,
              [&] { return CMessage(L"Presentation context %1 was not accepted: %2") << i << ToText(*context); });
        return false;
    }
    return false;
}

bool CSendArcheonVisitor::PostStudy(CDStudy* study) {
    // The status goes out before the release because its requests need the open association.
    const bool result = !m_mask.IsSet(kStudyLevel) || UpdateStudyStatus(study);
    // A failed release is logged but leaves the result alone, so it does not cause a new attempt
    // for objects already stored.
    if (m_association && !m_association->Release())
        LogIf(NGEventLog::Error, -1, [&] {
            return CMessage(L"Failed to do a valid release of association with peer: %1")
                   << m_association->GetPeerAETitle();
        });
    return result;
}

// Sends the status by itself only when the mask holds none of the object kinds: study level with
// images returns true without a request, study level alone leads to the N-SET and then the move. A
// null study fails the attempt.
bool CSendArcheonVisitor::UpdateStudyStatus(const CDStudy* study) {
    if (!study) return false;
    // With objects the status travels inside them.
    for (const NDDicomIOD::EType kind :
         {NDDicomIOD::typeImage, NDDicomIOD::typePresentationState, NDDicomIOD::typeStructuredReport,
          NDDicomIOD::typeKeyNote, NDDicomIOD::typeOther})
        if (m_mask.IsSet(kind)) return true;
    // The study itself is the SOP instance addressed, by its study instance UID.
    NDcm::CCommandRQ request(NDcm::msgNSet, kStudyManagement, study->GetUID(NDcm::tagStudyInstanceUID),
                             NDcm::CCommandRQ::priorityMedium);
    NDcm::CSet status;
    status.InsertValue(NDcm::tagStudyStatusID, study->GetStatusID());
    if (!SendRequest(m_association.get(), &request, &status)) return false;
    // A failed move is only logged: the status is with the archive.
    MoveStudy(study);
    return true;
}

// Asks the archive to move the study to its own AE title. Without an association or a study there
// is nothing to ask, and that counts as success.
bool CSendArcheonVisitor::MoveStudy(const CDStudy* study) {
    if (!m_association || !study) return true;
    NDcm::CCommandRQ request(NDcm::msgCMove, kStudyRootMove, CGUID(), NDcm::CCommandRQ::priorityHigh);
    // The destination belongs to the command set; the identifier built below travels as the data
    // set.
    request.GetSet().InsertValue(NDcm::tagMoveDestination, m_source->GetAETitle());
    NDcm::CSet identifier;
    identifier.InsertValue(kMoveIdentifierLead, 1);
    identifier.InsertValue(NDcm::tagStudyInstanceUID, study->GetUID(NDcm::tagStudyInstanceUID));
    identifier.InsertValue(kMoveLevel, L"STUDY");
    return SendRequest(m_association.get(), &request, &identifier);
}

// Reads a single response and matches it against the request before using its status. Status 0,
// 0xFF00 and 0xFF01 give true; another one, such as 0x0122, goes to LogStoreFailure and gives
// false. No further response is read after a pending one, so true for a C-MOVE may mean that the
// move has begun, not that it has ended.
bool CSendArcheonVisitor::SendRequest(IDcmAssoc* association, NDcm::CCommandRQ* request, const NDcm::CSet* data) {
    const CString instance = request->GetUIDSopInstance().ToString();
    // Logs and returns false, so that each step below can fail in one return. The texts passed in
    // must keep the same order of placeholders: kRequestFailed, message type, instance.
    const auto failed = [&](const wchar_t* text) {
        LogIf(NGEventLog::Error, -1,
              [&] { return CMessage(text) << NStoreFailure::kRequestFailed << ToText(request->GetMsg()) << instance; });
        return false;
    };
    if (!association->SendCommand(request, data)) return failed(L"%1: failed to send %2 request for IOD %3");
    NDcm::CCommandRSP response;
    if (!association->ReceiveCommand(&response)) return failed(L"%1: failed to receive %2 response for IOD %3");
    if (!response.IsValid(*request, association)) return failed(L"%1: received invalid %2 response for IOD %3");
    const NDcm::CStatus& status = response.GetStatus();
    if (status.GetValue() == 0) {
        LogIf(NGEventLog::Information, -1, [&] {
            return CMessage(L"Success: %1 response received from %2")
                   << ToText(request->GetMsg()) << association->GetPeerAETitle();
        });
        return true;
    }
    if (status.GetValue() == 0xFF00 || status.GetValue() == 0xFF01) {
        LogIf(NGEventLog::Information, -1, [&] {
            return CMessage(L"Pending: %1 response received from %2; waiting for request to finish")
                   << ToText(request->GetMsg()) << association->GetPeerAETitle();
        });
        return true;
    }
    LogStoreFailure(request->GetUIDSopInstance(), status);
    return false;
}

void CSendArcheonVisitor::LogStoreFailure(const CGUID& sopInstance, const NDcm::CStatus& status) {
    int code = 0;
    CString text;
    // Describe derives both the code and the text from the status; the log line then has the same
    // layout as the failures in SendRequest.
    NStoreFailure::Describe(status, &code, &text);
    LogIf(NGEventLog::Error, -1,
          [&] { return CMessage(L"%1: %2 for IOD %3") << code << text << sopInstance.ToString(); });
}
