/*
 * Each callback of a tree walk hands its object to one helper, which puts the object's class UID
 * into a shared set, so three images of one class leave a single entry.
 */
#include "tasklane/sources/archive/collectarcheonvisitor.h"

#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/otheriod.h"
#include "modelcore/presentationstate.h"
#include "modelcore/structuredreport.h"

bool CCollectArcheonVisitor::OnImage(CDImage* image) { return Add(image); }

bool CCollectArcheonVisitor::OnPresentationState(CDPresentationState* state) { return Add(state); }

bool CCollectArcheonVisitor::OnStructuredReport(CDStructuredReport* report) { return Add(report); }

bool CCollectArcheonVisitor::OnKeyNote(CDKeyNote* note) { return Add(note); }

bool CCollectArcheonVisitor::OnOtherIOD(CDOtherIOD* object) { return Add(object); }

// A null object adds nothing; the answer is true either way.
bool CCollectArcheonVisitor::Add(const CDDicomIOD* object) {
    if (object) m_classes.insert(object->GetClassUID());
    return true;
}
