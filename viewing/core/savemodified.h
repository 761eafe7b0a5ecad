// CSaveModifiedStudies: the save of the viewed studies once the leave step
// has decided what to keep: presentation states written into the studies,
// the chosen status, names of new key notes, the changed reports stored,
// the RIS told, then each study stored (updated or added through the local
// database service, or handed to the saver of the source that keeps its
// own copy), the worklists refreshed, key images sent and the auto-routing
// rules triggered. Runs on the user-interface thread and blocks on the
// database; nothing done is undone when a later step fails.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "modelcore/codeditem.h"
#include "platform/cstring.h"

#include <vector>

class CDStudy;
class CLVSaveContexts;
class CSDB_Local_Client;
class CUIViewingMgr;
class CViewedPatients;
class IRisBase;
namespace NDcm {
class CSet;
}

class CSaveModifiedStudies {
public:
    // The studies are the caller's and must outlive the saver.
    CSaveModifiedStudies(const RG<CDStudy*>& studies, unsigned long changes);

    unsigned long GetChanges() const { return m_changes; }
    void SetChanges(unsigned long changes) { m_changes = changes; }

    // The contexts and the changed presentation-state groups of every
    // study; an empty label takes an automatic one.
    bool SavePresentationStates(CLVSaveContexts* contexts, CString label, const CString& description);
    // The status (a display text) for every study not skipped; notes which
    // ones became authorised by it.
    void SetStatus(const CString& statusText, const RG<CGUID>& skipUIDs);
    void UpdateKeyNotes(const CDCodedItem& title, const CString& text);
    // With reports to save (0x40), every changed report of the studies is
    // stored by the active desktop's report area.
    void FinishReports();
    // One notification per study, by the list type of the active worklist.
    void NotifyRis();
    // Every study is tried; true when all were saved.
    bool SaveAll(bool useLocalClient);
    bool SaveStudy(CDStudy* study, unsigned long changes, bool useLocalClient, bool authorised);

    bool BecameAuthorised(int index) const {
        return index >= 0 && index < static_cast<int>(m_becameAuthorised.size()) && m_becameAuthorised[index];
    }

    static ref_ptr<CSDB_Local_Client> GetDBClientForStudy(CDStudy* study, bool useLocalClient);
    // Whether the viewer may not change the study's status (its write lock was refused or missing).
    static bool IsStudyReadOnly(CDStudy* study, CViewedPatients* record);
    static bool WriteChangedPresentationStates(CDStudy* study, CUIViewingMgr* manager);
    // The study's data set from an item or its studies (work-list items and patients).
    static bool FindStudySet(IRisBase* item, NDcm::CSet* out, const CGUID& studyUID);
    // The notification that went out for the study.
    static int NotifyStudySaved(CDStudy* study);
    static CString FormatStudyForLog(CDStudy* study);

private:
    bool SaveBySource(CDStudy* study, unsigned long changes, const RG<CGUID>& newUIDs);

    const RG<CDStudy*>& m_studies;
    unsigned long m_changes;
    std::vector<bool> m_becameAuthorised;
};
