/*
 * Walks a study and stores its newly created objects in the archive, one C-STORE exchange at a
 * time. Each callback filters its object by kind, status and role, and passes what remains to
 * SendIOD. The first object to be sent opens the association, later ones share it, and the
 * destructor releases it. The contexts proposed come from the same mask that filters the objects,
 * so the mask is fixed for the life of a visitor. A callback returns false only when a store
 * failed.
 */
#include "tasklane/sources/pacs/sendpacsvisitor.h"

#include "archlink/session/kelvisession.h"
#include "archlink/settings/pacsconfigmgr.h"
#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/otheriod.h"
#include "modelcore/presentationstate.h"
#include "modelcore/structuredreport.h"
#include "svcbridge/protocolutils.h"
#include "tagstream/net/command.h"
#include "tagstream/net/listener.h"
#include "tagstream/set.h"
#include "tasklane/sources/storefailure.h"

#include <sstream>

namespace {

constexpr NDcm::CTag kSopClassUid{0x0008, 0x0016};

// The SOP classes proposed per kind, in the order they are proposed.
struct SKindClasses {
    NDDicomIOD::EType kind;
    std::initializer_list<const wchar_t*> classes;
};
// A kind's classes are proposed together when the mask contains that kind. The image entry lists
// only Secondary Capture classes, which agrees with OnImage, where other images are passed over. A
// class that is sent but not listed here is never negotiated and takes the warning path in
// SendIOD.
const SKindClasses kProposals[] = {
    {NDDicomIOD::typeImage,
     {L"1.2.840.10008.5.1.4.1.1.7", L"1.2.840.10008.5.1.4.1.1.7.1", L"1.2.840.10008.5.1.4.1.1.7.2",
      L"1.2.840.10008.5.1.4.1.1.7.3", L"1.2.840.10008.5.1.4.1.1.7.4"}},
    {NDDicomIOD::typePresentationState, {L"1.2.840.10008.5.1.4.1.1.11.1"}},
    {NDDicomIOD::typeStructuredReport,
     {L"1.2.840.10008.5.1.4.1.1.88.11", L"1.2.840.10008.5.1.4.1.1.88.22", L"1.2.840.10008.5.1.4.1.1.88.33"}},
    {NDDicomIOD::typeKeyNote, {L"1.2.840.10008.5.1.4.1.1.88.59"}},
    {NDDicomIOD::typeOther, {L"1.2.840.10008.5.1.4.1.1.104.1"}},
};

template <class T>
CString ToText(const T& value) {
    std::wostringstream os;
    os << value;
    return CString(os.str().c_str());
}

} // namespace

CSendPacsVisitor::CSendPacsVisitor(CBitMaskT<NDDicomIOD::EType> mask, CKelviSession* session)
    : m_mask(mask), m_session(session) {}

CSendPacsVisitor::~CSendPacsVisitor() {
    // Without an object to send no association was ever made, and there is nothing to release.
    if (!m_association) return;
    if (!m_association->Release())
        NGEventLog::LogIf(NGEventLog::Error, 13421, [&] {
            return NGEventLog::CMessage(L"Failed to do a valid release of association with peer: %1")
                   << m_association->GetPeerAETitle();
        });
}

bool CSendPacsVisitor::IsToSend(NDDicomIOD::EType kind, const CDDicomIOD& object) const {
    // Loaded objects are the PACS's own already: only new ones go.
    if (!m_mask.IsSet(kind) || object.GetDataStatus() != NDcm::dataCreated) return false;
    // The role is demanded last, only for objects that would otherwise go. Without the role the
    // object counts as not to be sent, and the callbacks return true for it.
    return CPrincipalPermission(L"StudyCreator|StudyModifier").Demand();
}

bool CSendPacsVisitor::OnImage(CDImage* image) {
    // A skipped object gives true just as a stored one does, so that it is not taken for a
    // failure.
    if (!image->IsSecondaryCapture() || !IsToSend(NDDicomIOD::typeImage, *image)) return true;
    return SendIOD(*image);
}

bool CSendPacsVisitor::OnPresentationState(CDPresentationState* state) {
    if (!IsToSend(NDDicomIOD::typePresentationState, *state)) return true;
    // The creator is set before SendIOD, which copies the object's values into the set that is
    // transmitted; a later change would not reach the archive.
    state->SetCreatorName(m_session->GetUser());
    return SendIOD(*state);
}

bool CSendPacsVisitor::OnStructuredReport(CDStructuredReport* report) {
    if (!IsToSend(NDDicomIOD::typeStructuredReport, *report)) return true;
    return SendIOD(*report);
}

bool CSendPacsVisitor::OnKeyNote(CDKeyNote* note) {
    if (!IsToSend(NDDicomIOD::typeKeyNote, *note)) return true;
    // As with presentation states, the user's name must be in the note before its values are
    // copied.
    note->SetCreator(m_session->GetUser());
    return SendIOD(*note);
}

bool CSendPacsVisitor::OnOtherIOD(CDOtherIOD* object) {
    if (!IsToSend(NDDicomIOD::typeOther, *object)) return true;
    return SendIOD(*object);
}

bool CSendPacsVisitor::SendIOD(const CDDicomIOD& object) {
    // Connecting here and not in the constructor means that a study with nothing new causes no
    // network traffic. The call must also come first because the context check below reads the
    // association.
    if (!EnsureAssociation()) return false;
    const CGUID sopClass = object.GetClassUID();
    const CGUID sopInstance = object.GetInstanceUID();
    NDcm::CSet set;
    object.CopyValuesTo(&set);
    if (!IsPresentationContextAccepted(sopClass)) {
        // No older class is known to fall back to: the object is offered
        // under its own class once more.
        NGEventLog::LogIf(NGEventLog::Warning, 13422, [&] {
            return NGEventLog::CMessage(
                       L"Presentation context %1 is not accepted, reverting to deprecated presentation context %2")
                   << sopClass.ToString() << sopClass.ToString();
        });
        set.InsertValue(kSopClassUid, sopClass);
    }
    return SendStoreRequest(set, sopClass, sopInstance);
}

bool CSendPacsVisitor::IsPresentationContextAccepted(const CGUID& sopClass) const {
    for (int i = 0; i < m_association->GetPresCtxtCount(); ++i) {
        const NDcm::CPresCtxt* context = m_association->GetPresCtxt(i);
        // The first context for the class decides. If it stands at index 2 and was refused, index
        // 2 is logged and the result is false, without a look at later entries. A class that was
        // never proposed gives false too, but without this log entry.
        if (!context || context->m_abstractSyntax != sopClass) continue;
        if (context->m_result == NDcm::CPresCtxt::acceptance) return true;
        NGEventLog::LogIf(NGEventLog::Error, 13423, [&] {
            return NGEventLog::CMessage(L"Presentation context %1 was not accepted: %2") << i << ToText(*context);
        });
        return false;
    }
    return false;
}

bool CSendPacsVisitor::EnsureAssociation() {
    if (m_association) return true;
    CPACSConfigMgr* config = CPACSConfigMgr::Instance();
    m_association =
        IDcmListener::CreateAssocRQ(config->GetDASHostName(), config->GetDASPort(), ref_ptr<IDcmFeedback>());
    // There are two separate stages: a null result here means that there is no association to work
    // with, while Request below negotiates with the peer and can still be refused.
    if (!m_association) {
        NGEventLog::LogIf(NGEventLog::Error, 13429, [&] {
            return NGEventLog::CMessage(L"failed to establish a connection with: %1 : %2")
                   << config->GetDASHostName() << config->GetDASPort();
        });
        return false;
    }
    // The maximum PDU length is part of the association request in DICOM, so it has to be set
    // before Request is called.
    m_association->SetMaxPduLength(config->GetDASPDUSize());
    RG<NDcm::CPresCtxt> proposals;
    RG<CGUID> syntaxes;
    // Every context offers both little-endian syntaxes, which leaves the choice between them to
    // the archive.
    syntaxes.Add(NDcm::uidTSExplicitLittleEndian);
    syntaxes.Add(NDcm::uidTSImplicitLittleEndian);
    for (const SKindClasses& kind : kProposals) {
        // A mask of presentation states and key notes gives two proposals, one for each; a mask of
        // images alone gives five.
        if (!m_mask.IsSet(kind.kind)) continue;
        for (const wchar_t* uid : kind.classes) proposals.Add(NDcm::CPresCtxt(CGUID(uid), syntaxes));
    }
    if (m_association->Request(config->GetDASAETitle(), NSProtocolUtils::GetOwnAETitle(), proposals)) return true;
    NGEventLog::LogIf(NGEventLog::Error, 13430, [&] {
        return NGEventLog::CMessage(L"%1 : failed to establish association with %2 at %3")
               << ToText(m_association->GetResult()) << config->GetDASAETitle() << config->GetDASHostName();
    });
    return false;
}

bool CSendPacsVisitor::SendStoreRequest(const NDcm::CSet& set, const CGUID& sopClass, const CGUID& sopInstance) {
    NDcm::CCommandRQ request(NDcm::msgCStore, sopClass, sopInstance, NDcm::CCommandRQ::priorityMedium);
    // Logs the failure and returns false, so each step below can leave with a single return. The
    // first placeholder of each text takes the general failure code, the second the object's UID.
    const auto failed = [&](int id, const wchar_t* text) {
        NGEventLog::LogIf(NGEventLog::Error, id, [&] {
            return NGEventLog::CMessage(text) << NStoreFailure::kRequestFailed << sopInstance.ToString();
        });
        return false;
    };
    if (!m_association->SendCommand(&request, &set))
        return failed(13424, L"%1: failed to send C-STORE request for IOD %2");
    NDcm::CCommandRSP response;
    if (!m_association->ReceiveCommand(&response))
        return failed(13425, L"%1: failed to receive C-STORE response for IOD %2");
    // The response is checked against this request before its status is read, because the status
    // of an answer that does not belong to it says nothing about the object.
    if (!response.IsValid(request, m_association.get()))
        return failed(13426, L"%1: received invalid C-STORE response for IOD %2");
    const NDcm::CStatus& status = response.GetStatus();
    // Zero is the DICOM success status. A warning such as 0xB000, where the archive coerced data
    // elements, therefore falls through to the failure log.
    if (status.GetValue() == 0) {
        NGEventLog::Log(NGEventLog::Always, 13428,
                        NGEventLog::CMessage(L"Success: C-STORE response received from %1")
                            << m_association->GetPeerAETitle());
        return true;
    }
    // Warnings count as failures: the archive must hold the object as sent.
    int code = 0;
    CString text;
    NStoreFailure::Describe(status, &code, &text);
    NGEventLog::LogIf(NGEventLog::Error, 13427, [&] {
        return NGEventLog::CMessage(L"%1: %2 for IOD %3") << code << text << sopInstance.ToString();
    });
    return false;
}
