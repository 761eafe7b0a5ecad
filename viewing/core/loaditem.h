// CLoadItem: the load request of one study of a selection: the worklist
// study, the patient tree loaded so far, the study write lock taken for it
// and the items handed to its loads. The viewed patients of a desktop take
// over what a load item brought.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "platform/cstring.h"

#include <memory>

class CAutoWriteLock;
class CDlgViewLoadResult;
class CDPatient;
class CDStudyLoader;
class CSDB_Local_Client;
class CSelectionCreator;
class CViewCommandImport;
class IRisBase;
class IRisList;
class IRisStudy;

class CLoadItem {
public:
    CLoadItem(ref_ptr<IRisStudy> study, bool archivePriors);
    virtual ~CLoadItem();
    CLoadItem(const CLoadItem&) = delete;
    CLoadItem& operator=(const CLoadItem&) = delete;

    // A selected item of the study, to be loaded; nothing once the whole
    // study is loaded, and the study itself stands for every other item.
    void AddItem(IRisBase* item);
    // Locks and loads the study when items are pending and reports the
    // outcome with its text; a failure keeps nothing. With a creator (the
    // first pass) the references of a study without images are collected
    // into it. list: the worklist the selection came from, or null.
    void Execute(CSelectionCreator* creator, CDlgViewLoadResult* result, IRisList* list);
    // No lock, no tree, no study.
    void Reset();
    // A lock is held, and the study may be changed under it.
    bool IsLockedForEditing() const;

    // The Series Instance UIDs of the handled series items and the SOP
    // Instance UIDs of the handled image items, appended.
    void CollectHandledUIDs(RG<CGUID>* seriesUIDs, RG<CGUID>* instanceUIDs) const;
    // The Direct View import that brings the study in when it is saved;
    // empty unless the study is to be imported and no archive serves its priors.
    ref_ptr<CViewCommandImport> CreateImportCommand(CDPatient* patient) const;

    // Read and taken over directly by the load road and the viewed patients.
    CString m_identifier;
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

private:
    bool CanModifyStudy() const;
    bool LoadStudy(CSelectionCreator* creator, CString* error, IRisList* list);
    bool TakeWriteLock(CString* error, CDStudyLoader* loader);
    bool LoadSelected(CSelectionCreator* creator, CDStudyLoader* loader);
    // The store's client of the study, asked once.
    ref_ptr<CSDB_Local_Client> LocalClient();

    ref_ptr<CSDB_Local_Client> m_localClient;
    bool m_localClientAsked = false;
};
