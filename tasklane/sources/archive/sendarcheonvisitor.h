// CSendArcheonVisitor: one attempt to save a study of the enterprise
// archive: at the study it opens one association that proposes every SOP
// class of the study (and, for the study's status, the study-management
// and move classes), stores the new objects of the mask's kinds by
// C-STORE, sends the status by N-SET followed by a C-MOVE of the study to
// the archive itself, and releases the association. The first failure
// ends the walk; the saver decides whether to try again.
#pragma once

#include "basecraft/bitmask.h"
#include "basecraft/guid.h"
#include "modelcore/iodtype.h"
#include "modelcore/treevisitor.h"

#include <memory>
#include <set>

class CDDicomIOD;
class CSource;
class IDcmAssoc;
class IDcmAssocRQ;

namespace NDcm {
class CCommandRQ;
class CSet;
class CStatus;
} // namespace NDcm

class CSendArcheonVisitor : public CDTreeVisitor {
public:
    // The bit of the study level: the status is kept in stored objects and,
    // when no object kind is asked for, sent on its own.
    static constexpr NDDicomIOD::EType kStudyLevel = static_cast<NDDicomIOD::EType>(0x2);

    // source: the archive, not owned; it must outlive the visitor.
    CSendArcheonVisitor(CBitMaskT<NDDicomIOD::EType> mask, const CSource* source);
    // Deletes the association, released or not.
    ~CSendArcheonVisitor() override;
    CSendArcheonVisitor(const CSendArcheonVisitor&) = delete;
    CSendArcheonVisitor& operator=(const CSendArcheonVisitor&) = delete;

private:
    bool PreStudy(CDStudy* study) override;
    bool OnImage(CDImage* image) override;
    bool OnPresentationState(CDPresentationState* state) override;
    bool OnStructuredReport(CDStructuredReport* report) override;
    bool OnKeyNote(CDKeyNote* note) override;
    bool OnOtherIOD(CDOtherIOD* object) override;
    bool PostStudy(CDStudy* study) override;

    bool OpenAssociation(const std::set<CGUID>& classes);
    // Whether the object may be one this walk sends: its kind asked and
    // newly created (loaded objects are the archive's own already).
    bool IsToSend(NDDicomIOD::EType kind, const CDDicomIOD& object) const;
    bool IsContextAccepted(const CGUID& sopClass) const;
    bool StoreIOD(const CDDicomIOD& object);
    bool UpdateStudyStatus(const CDStudy* study);
    bool MoveStudy(const CDStudy* study);

    // One request and its response; a pending response counts as success.
    static bool SendRequest(IDcmAssoc* association, NDcm::CCommandRQ* request, const NDcm::CSet* data);
    static void LogStoreFailure(const CGUID& sopInstance, const NDcm::CStatus& status);

    std::unique_ptr<IDcmAssocRQ> m_association;
    CBitMaskT<NDDicomIOD::EType> m_mask;
    const CSource* m_source;
};
