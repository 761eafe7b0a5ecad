// CCollectArcheonVisitor: the SOP classes of every object of a study,
// whatever their kind or state, so that an association to the enterprise
// archive can propose them all.
#pragma once

#include "basecraft/guid.h"
#include "modelcore/treevisitor.h"

#include <set>

class CDDicomIOD;

class CCollectArcheonVisitor : public CDTreeVisitor {
public:
    // In CGUID order, each once.
    const std::set<CGUID>& GetClasses() const { return m_classes; }

private:
    bool OnImage(CDImage* image) override;
    bool OnPresentationState(CDPresentationState* state) override;
    bool OnStructuredReport(CDStructuredReport* report) override;
    bool OnKeyNote(CDKeyNote* note) override;
    bool OnOtherIOD(CDOtherIOD* object) override;
    bool Add(const CDDicomIOD* object);

    std::set<CGUID> m_classes;
};
