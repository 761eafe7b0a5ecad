#include "viewing/core/viewcommandimport.h"

#include "modelcore/dicomiod.h"
#include "modelcore/image.h"
#include "modelcore/nonimageiod.h"
#include "modelcore/treevisitor.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/risbase.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

namespace {

// The instance UIDs of every object of a tree.
class CInstanceCollector : public CDTreeVisitor {
public:
    RG<CGUID> m_uids;

private:
    bool OnImage(CDImage* image) override {
        m_uids.Add(image->GetInstanceUID());
        return true;
    }
    bool OnNonImageIOD(CDNonImageIOD* object) override {
        m_uids.Add(object->GetInstanceUID());
        return true;
    }
};

} // namespace

CViewCommandImport::CViewCommandImport(IRisListCtrl* listCtrl, IRisBase* studyItem, const RGR<IRisBase>& items,
                                       CDPatient* patient)
    : m_listCtrl(listCtrl), m_studyItem(studyItem), m_items(items) {
    if (patient) {
        CInstanceCollector collector;
        collector.VisitPatient(patient);
        m_knownInstances = collector.m_uids;
    }
    if (m_studyItem) m_studyUID = CGUID(m_studyItem->GetDcmSet().GetString(NDcm::tagStudyInstanceUID));
}

CViewCommandImport::~CViewCommandImport() = default;

// Nothing runs the imports yet: the command stays unqueued.
bool CViewCommandImport::Queue() { return m_queued; }

void CViewCommandImport::CancelImport() {}

void CViewCommandImport::DetachImport() {}
