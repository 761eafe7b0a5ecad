// CViewedPatients: the bookkeeping of one viewer desktop. One entry per
// study on show, with the loaded patient tree that holds it, or a pending
// entry that only names the study (and the series and instances asked for)
// while a Direct View import still brings it; beside them the study write
// locks taken when the studies were loaded, the Direct View origin lock,
// the pending import commands and the worklist items opened for viewing.
// Releasing it gives the locks back and closes the opened items.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "basecraft/rgr.h"
#include "platform/cstring.h"

#include <memory>

class CAutoOriginLock;
class CAutoWriteLock;
class CDPatient;
class CDPresentationState;
class CDStructuredReport;
class CDStudy;
class CLoadItem;
class CViewCommandImport;
class IRisBase;

// One viewed study: loaded (with its patient tree) or pending.
class CViewedPatient {
public:
    // A loaded entry: its UID is the patient's first study's.
    CViewedPatient(std::unique_ptr<CDPatient> patient, const RG<CGUID>& seriesUIDs, const RG<CGUID>& instanceUIDs);
    // A pending entry; import may be null.
    CViewedPatient(const CGUID& studyUID, const RG<CGUID>& seriesUIDs, const RG<CGUID>& instanceUIDs,
                   ref_ptr<CViewCommandImport> import);
    ~CViewedPatient();
    CViewedPatient(const CViewedPatient&) = delete;
    CViewedPatient& operator=(const CViewedPatient&) = delete;

    CDPatient* GetPatient() const { return m_patient.get(); }
    // The patient's first study; null for a pending entry.
    CDStudy* GetFirstStudy() const;
    const CGUID& GetStudyUID() const { return m_studyUID; }
    const RG<CGUID>& GetSeriesUIDs() const { return m_seriesUIDs; }
    const RG<CGUID>& GetInstanceUIDs() const { return m_instanceUIDs; }
    const ref_ptr<CViewCommandImport>& GetImport() const { return m_import; }

    // Merges the delivered tree into the entry (a pending entry gets its
    // patient first); the presentation states and structured reports the
    // delivered tree brought, as they stand in the entry's tree afterwards,
    // are appended to the lists that are given.
    bool Merge(CDPatient* loaded, RG<CDPresentationState*>* newStates, RG<CDStructuredReport*>* newReports);

private:
    std::unique_ptr<CDPatient> m_patient;
    CGUID m_studyUID;
    RG<CGUID> m_seriesUIDs;
    RG<CGUID> m_instanceUIDs;
    ref_ptr<CViewCommandImport> m_import;
};

class CViewedPatients {
public:
    CViewedPatients();
    // Releases first, then gives the origin lock back.
    ~CViewedPatients();
    CViewedPatients(const CViewedPatients&) = delete;
    CViewedPatients& operator=(const CViewedPatients&) = delete;

    // ---- entries, by index in the order they were added ----
    int GetCount() const { return m_entries.GetSize(); }
    // Every study of every loaded entry, appended.
    void GetStudies(RG<CDStudy*>* studies) const;
    // Null for a pending entry or an index out of range.
    CDPatient* GetPatient(int index) const;
    // Empty for an index out of range.
    CGUID GetStudyUID(int index) const;
    // The index must be in range.
    const RG<CGUID>& GetSeriesUIDs(int index) const;
    const RG<CGUID>& GetInstanceUIDs(int index) const;
    // At least one entry, or an origin lock with an AE title.
    bool HasItems() const;
    // The loaded study of that UID; with import given, a pending entry of
    // that UID also answers true and hands out its import command.
    bool FindStudy(const CGUID& studyUID, CDStudy** study, ref_ptr<CViewCommandImport>* import = nullptr) const;
    // Loaded or pending.
    bool ContainsStudy(const CGUID& studyUID) const;

    // ---- adding ----
    // Takes over what a load item brought: its tree (or a pending entry and
    // its import command for a study still remote) and its write lock.
    bool AddLoadItem(CLoadItem* item);
    // A study shown already is refused with a message; the tree is freed.
    bool AddPatient(std::unique_ptr<CDPatient> patient, const RG<CGUID>& seriesUIDs, const RG<CGUID>& instanceUIDs);
    bool AddPatient(std::unique_ptr<CDPatient> patient);
    bool AddPendingPatient(const CGUID& studyUID, const RG<CGUID>& seriesUIDs, const RG<CGUID>& instanceUIDs,
                           ref_ptr<CViewCommandImport> import);
    // A delivered tree merged into the entry of its study, else added; the
    // presentation states and structured reports it added are appended to
    // the lists given.
    bool AddOrMergePatient(std::unique_ptr<CDPatient> patient, RG<CDPresentationState*>* newStates,
                           RG<CDStructuredReport*>* newReports);
    // Null is ignored.
    void AddLock(std::unique_ptr<CAutoWriteLock> lock);
    CAutoWriteLock* FindLock(const CGUID& studyUID) const;
    int GetLockCount() const { return m_locks.GetSize(); }
    // Replaces (and deletes) the lock held before.
    void SetOriginLock(std::unique_ptr<CAutoOriginLock> lock);
    CAutoOriginLock* GetOriginLock() const { return m_originLock.get(); }
    // The lock's AE title when it has one, else its host name, compared without case.
    bool IsOriginLocked(const CString& aeTitle, const CString& hostName) const;
    void AddImport(ref_ptr<CViewCommandImport> import);
    int GetImportCount() const { return m_imports.GetSize(); }
    // Null for an index out of range.
    ref_ptr<CViewCommandImport> GetImport(int index) const;
    // Queues every pending import once.
    void StartImports();
    void AddOpenedItem(IRisBase* item);
    int GetOpenedItemCount() const { return m_openedItems.GetSize(); }

    // ---- ending ----
    // Cancels the pending imports, or lets them go on without the viewer
    // ("CancelImportOnExit"); the entries and locks stay for Release.
    void DeleteAll();
    // Entries, write locks and import references go; the opened worklist
    // items are closed in the active worklist control ("AutoCloseWorklistItem").
    void Release();
    void ReleaseLocks();

    // Whether the user's "DirectView" settings cancel pending imports when the desktop goes.
    static bool IsCancelImportOnExit();
    // "AutoCloseWorklistItem" of the viewer's module key (default true,
    // written back when missing), read once per start of the module.
    static bool IsAutoCloseWorklistItem();

private:
    RGQ<CViewedPatient> m_entries;
    RGQ<CAutoWriteLock> m_locks;
    std::unique_ptr<CAutoOriginLock> m_originLock;
    RGR<CViewCommandImport> m_imports;
    RGR<IRisBase> m_openedItems;
};
