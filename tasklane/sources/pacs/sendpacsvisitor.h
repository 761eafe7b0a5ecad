// CSendPacsVisitor: one walk of a study that stores its newly created
// objects of the asked kinds in the PACS archive through the archive
// gateway, by C-STORE on one association opened at the first object to
// send and released when the visitor goes. The first object that cannot be
// stored ends the walk; the saver decides whether to try again.
#pragma once

#include "basecraft/bitmask.h"
#include "basecraft/guid.h"
#include "modelcore/iodtype.h"
#include "modelcore/treevisitor.h"

#include <memory>

class CDDicomIOD;
class CKelviSession;
class IDcmAssocRQ;

namespace NDcm {
class CSet;
}

class CSendPacsVisitor : public CDTreeVisitor {
public:
    // session: not owned; its user becomes the creator of the states and
    // notes that are sent.
    CSendPacsVisitor(CBitMaskT<NDDicomIOD::EType> mask, CKelviSession* session);
    // Releases the association (a failed release is logged).
    ~CSendPacsVisitor() override;
    CSendPacsVisitor(const CSendPacsVisitor&) = delete;
    CSendPacsVisitor& operator=(const CSendPacsVisitor&) = delete;

    bool OnImage(CDImage* image) override;
    bool OnPresentationState(CDPresentationState* state) override;
    bool OnStructuredReport(CDStructuredReport* report) override;
    bool OnKeyNote(CDKeyNote* note) override;
    bool OnOtherIOD(CDOtherIOD* object) override;

private:
    // Whether the object is one this walk sends: its kind asked, newly
    // created, and the user allowed to write (a refusal passes it over
    // without a word).
    bool IsToSend(NDDicomIOD::EType kind, const CDDicomIOD& object) const;
    bool SendIOD(const CDDicomIOD& object);
    bool IsPresentationContextAccepted(const CGUID& sopClass) const;
    bool SendStoreRequest(const NDcm::CSet& set, const CGUID& sopClass, const CGUID& sopInstance);
    bool EnsureAssociation();

    std::unique_ptr<IDcmAssocRQ> m_association;
    CBitMaskT<NDDicomIOD::EType> m_mask;
    CKelviSession* m_session;
};
