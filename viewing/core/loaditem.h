// CLoadItem: the load request of one study of a selection: the worklist
// study, the patient tree loaded so far, the study write lock taken for it
// and the items handed to its loads. The viewed patients of a desktop take
// over what a load item brought.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"

#include <memory>

class CAutoWriteLock;
class CDPatient;
class CViewCommandImport;
class IRisBase;
class IRisStudy;

class CLoadItem {
public:
    CLoadItem(ref_ptr<IRisStudy> study, bool archivePriors);
    virtual ~CLoadItem();
    CLoadItem(const CLoadItem&) = delete;
    CLoadItem& operator=(const CLoadItem&) = delete;

    // The Series Instance UIDs of the handled series items and the SOP
    // Instance UIDs of the handled image items, appended.
    void CollectHandledUIDs(RG<CGUID>* seriesUIDs, RG<CGUID>* instanceUIDs) const;
    // The Direct View import that brings the study in when it is saved;
    // empty unless the study is to be imported and no archive serves its priors.
    ref_ptr<CViewCommandImport> CreateImportCommand(CDPatient* patient) const;

    // Read and taken over directly by the load road and the viewed patients.
    ref_ptr<IRisStudy> m_study;
    std::unique_ptr<CDPatient> m_patient;
    std::unique_ptr<CAutoWriteLock> m_writeLock;
    bool m_wholeStudyLoaded = false;
    bool m_importOnSave = false;
    bool m_archivePriors = false;
    RGR<IRisBase> m_pendingItems;
    RGR<IRisBase> m_handledItems;
    RG<CGUID> m_loadedSeriesUIDs;
    RG<CGUID> m_loadedInstanceUIDs;
};
