#include "viewing/core/loaditem.h"

#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/patient.h"
#include "orderlink/risbase.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/risitems.h"
#include "queuegrid/control/queuegrid.h"
#include "svcbridge/database/autowritelock.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/viewcommandimport.h"

CLoadItem::CLoadItem(ref_ptr<IRisStudy> study, bool archivePriors)
    : m_study(std::move(study)), m_archivePriors(archivePriors) {}

CLoadItem::~CLoadItem() = default;

void CLoadItem::CollectHandledUIDs(RG<CGUID>* seriesUIDs, RG<CGUID>* instanceUIDs) const {
    for (const ref_ptr<IRisBase>& item : m_handledItems) {
        if (!item) continue;
        if (item->GetItemType() == RIS_ITEM_SERIES)
            seriesUIDs->Add(CGUID(item->GetDcmSet().GetString(NDcm::tagSeriesInstanceUID)));
        else if (item->GetItemType() == RIS_ITEM_IMAGE)
            instanceUIDs->Add(CGUID(item->GetDcmSet().GetString(NDcm::tagSOPInstanceUID)));
    }
}

ref_ptr<CViewCommandImport> CLoadItem::CreateImportCommand(CDPatient* patient) const {
    if (!m_importOnSave || !m_study || m_archivePriors) return {};
    CUIQueueGrid* grid = CLVListFacade::Config() ? CLVListFacade::Config()->GetActive() : nullptr;
    IRisListCtrl* listCtrl = grid ? grid->GetListCtrl() : nullptr;
    return ref_ptr<CViewCommandImport>(new CViewCommandImport(listCtrl, m_study.get(), m_handledItems, patient));
}
