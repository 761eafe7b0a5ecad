// IRisList, a RIS list with its lock, query definition and flags, and the
// three kinds of list typed on their entries: worklists, patient lists and
// study lists. Whoever reads or changes a list's entries, query or flags
// from another thread holds the list's mutex (GetMutex) with a time-out.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "basecraft/rgr.h"
#include "orderlink/risitems.h"
#include "platform/syncobjects.h"

class CDStudy;
class CDStudyLoader;
class CDStudySaver;
class CRStudyDeleter;

class LV_ORDERLINK_API IRisList : public CRefObject {
public:
    // Always E_NOTIMPL: callers cast between the list interfaces with dynamic_cast.
    virtual HRESULT QueryInterface(const GUID& iid, void** object);
    // The list's own mutex, re-entrant, unnamed; a plug-in may answer one
    // it shares between several objects.
    virtual CMutex& GetMutex();
    virtual CString GetDescription() = 0;
    virtual CGUID GetUID() = 0;
    virtual ERisListType GetListType() = 0;
    virtual void RemoveAll() = 0;
    // The DICOM tags the caller wants filled in for each entry.
    virtual bool SetItemTags(const RG<unsigned long>& tags) = 0;
    // Without a collector, replaces the list's content by the query's
    // result; with one, delivers the result sets into it and leaves the list alone.
    virtual bool DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) = 0;
    virtual bool DoUpdate(const NDcm::CSet& update, RGR<IRisBase>* items, RGR<IRisBase>* changed) = 0;
    // Empty pointers where the list's source offers no such object.
    virtual std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item) = 0;
    virtual std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) = 0;
    virtual std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item) = 0;
    virtual bool FetchStudy(const RGR<IRisStudy>& studies) = 0;
    virtual bool CanCancel() = 0;
    virtual bool DoCancel() = 0;
    virtual bool HasValidQuery() const = 0;
    // The last query result was cut at a reply limit.
    virtual bool IsLimitedQueryResult() const = 0;
    virtual void SetLimitedQueryResult() = 0;
    virtual int GetSize() const = 0;
    virtual const NDcm::CSet& GetQueryDefinition() = 0;
    virtual const RG<unsigned long>& GetItemTags() = 0;

protected:
    IRisList();
    ~IRisList() override;

private:
    CMutex m_mutex;
};

class LV_ORDERLINK_API IRisWorkList : public IRisList {
public:
    virtual void RemoveAt(int index) = 0;
    virtual int Add(ref_ptr<IRisWorkListItem> item) = 0;
    virtual ref_ptr<IRisWorkListItem> GetAt(int index) const = 0;

protected:
    ~IRisWorkList() override;
};

class LV_ORDERLINK_API IRisPatientList : public IRisList {
public:
    virtual void RemoveAt(int index) = 0;
    virtual int Add(ref_ptr<IRisPatientListItem> item) = 0;
    virtual ref_ptr<IRisPatientListItem> GetAt(int index) const = 0;

protected:
    ~IRisPatientList() override;
};

class LV_ORDERLINK_API IRisStudyList : public IRisList {
public:
    virtual void RemoveAt(int index) = 0;
    virtual int Add(ref_ptr<IRisStudyListItem> item) = 0;
    virtual ref_ptr<IRisStudyListItem> GetAt(int index) const = 0;

protected:
    ~IRisStudyList() override;
};
