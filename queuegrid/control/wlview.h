// Worklist views: how a worklist control shows a RIS list (its columns per
// tree level, value filters, fonts, sorting, query settings, polling and
// the observed tag). IUIWLView is the counted interface the control, the
// tree and the dialogs use; CUIWLView the one implementation, kept in a
// registry key and written back when it changes or goes away;
// CUIWLViewPatient and CUIWLViewStudy are the two default views of the
// local patient and study lists. CUIWLViewEvent tells a view's observers
// what changed.
#pragma once

#include "queuegrid/header/wlfilter.h"
#include "queuegrid/header/wlfont.h"
#include "queuegrid/header/wlheaderdata.h"
#include "queuegrid/header/wltagdescription.h"

#include "basecraft/guid.h"
#include "basecraft/keyenum.h"
#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "orderlink/risenums.h"
#include "platform/cstring.h"
#include "platform/syncobjects.h"
#include "tagstream/set.h"

#include <memory>

class CWnd;
class IRisBase;
class IRisList;
class IRisListCtrl;
class IRisMetaListItem;
class IUIWLView;

// What changed in a view; the list controller is null in every event a view sends.
class CUIWLViewEvent {
public:
    enum EKind : int {
        Changed = 1,        // settings of the view
        FiltersAdded = 2,   // filters or filter values grew
        FiltersChecked = 3, // checked filter values changed
        Columns = 5,        // the column layout of the view
        ViewAdded = 6,      // through the view manager
        ViewRemoved = 7,    // through the view manager
    };

    CUIWLViewEvent(int kind, IUIWLView* view, IRisListCtrl* listCtrl = nullptr);
    CUIWLViewEvent(const CUIWLViewEvent& other);
    CUIWLViewEvent& operator=(const CUIWLViewEvent& other);
    ~CUIWLViewEvent();

    int GetKind() const { return m_kind; }
    IUIWLView* GetView() const { return m_view; }
    IRisListCtrl* GetListCtrl() const { return m_listCtrl; }

private:
    void AddRefs();
    void ReleaseRefs();

    int m_kind;
    IUIWLView* m_view;
    IRisListCtrl* m_listCtrl;
    bool m_viewCounted = false;
};

enum EViewSortType : int { VST_NONE = 0, VST_HEADERS = 1, VST_EXTENDED = 2 };

class IUIWLView : public CRefObject, public TSubject<CUIWLViewEvent> {
public:
    virtual CMutex* GetMutex() = 0;
    virtual CString GetDescription() const = 0;
    virtual CGUID GetUID() const = 0;
    virtual CGUID GetListUID() const = 0;
    // Edits the view in the view configuration dialog; true after OK.
    virtual bool Config(CWnd* parent) = 0;
    virtual bool Retrieve() = 0;
    virtual bool Store() = 0;
    virtual bool Init(CGKeyEnumParent* parent, const CString& name) = 0;
    virtual void Init() = 0;
    virtual bool InitEx(CGKeyEnumParent* parent, const CString& description, const CGUID& uid, const CGUID& listUid,
                        IUIWLView* model) = 0;
    virtual bool Copy(IUIWLView* other) = 0;
    virtual bool CopyFont(IUIWLView* other) = 0;
    virtual void SetListCtrl(IRisListCtrl* listCtrl) = 0;
    // Without a reference.
    virtual IRisListCtrl* GetListCtrl() = 0;
    virtual ref_ptr<IRisList> GetList() = 0;
    virtual int GetPollTime() const = 0;
    virtual void SetPollTime(int milliseconds) = 0;
    virtual int GetReconnectTime() const = 0;
    virtual void SetReconnectTime(int milliseconds) = 0;
    virtual bool IsUpdateLocked() const = 0;
    virtual void EnableUpdateLock(bool lock) = 0;
    virtual bool IsFilterApplied() const = 0;
    virtual RGR<CUIWLFilter>& GetAllFilters() = 0;
    virtual ref_ptr<CUIWLFilter> GetFilter(unsigned long tag, bool create) = 0;
    virtual void FilterSet(unsigned long tag, const RG<CString>& values) = 0;
    virtual void FilterSet(unsigned long tag, const CString& value) = 0;
    virtual void FilterClear(unsigned long tag, const CString& value) = 0;
    virtual bool FilterIsSet(unsigned long tag, const CString& value) = 0;
    virtual void FilterSetAll(unsigned long tag) = 0;
    virtual void FilterClearAll(unsigned long tag) = 0;
    virtual void FilterUpdateItem(ref_ptr<IRisBase> item) = 0;
    virtual void ResetAllFilters() = 0;
    virtual int GetSortType() const = 0;
    virtual void SetSortType(int type) = 0;
    virtual bool IsSortAllowed() const = 0;
    virtual void SetSortAllowed(bool allowed) = 0;
    virtual RG<CWLSortInfo>& GetSortInitial() = 0;
    virtual void SetSortInitial(const RG<CWLSortInfo>& keys) = 0;
    virtual void EnableLockItems(bool lock) = 0;
    virtual bool IsItemsLocked() const = 0;
    virtual ref_ptr<CUIWLHeaderData> GetHeader(ERisItem kind) = 0;
    virtual RGR<CUIWLFont>& GetFonts() = 0;
    virtual ref_ptr<CUIWLFont> GetFont(ref_ptr<IRisBase> item) = 0;
    virtual bool GetInitialQuery(NDcm::CSet* out) = 0;
    virtual void ClearInitialQuery() = 0;
    virtual void SetInitialQuery(const NDcm::CSet& query) = 0;
    virtual bool GetQueryAllowed() const = 0;
    virtual void SetQueryAllowed(bool allowed) = 0;
    virtual bool GetQueryEmptyAllowed() const = 0;
    virtual void SetQueryEmptyAllowed(bool allowed) = 0;
    virtual void SetQueryFields(const RGR<CUIWLTagDescription>& fields) = 0;
    virtual bool GetQueryFields(RGR<CUIWLTagDescription>* out) = 0;
    virtual void SetObserveTag(unsigned long tag, const CString& value) = 0;
    virtual unsigned long GetObserveTag(CString* value) = 0;
    virtual void SetObserveWarning(const CString& text) = 0;
    virtual CString GetObserveWarning() = 0;
    // The return keys of a query for items of the kind; false without its header.
    virtual bool GetTagItemType(RG<unsigned long>* tags, ERisItem kind) = 0;

protected:
    ~IUIWLView() override = default;
};

class CUIWLView : public IUIWLView {
public:
    CUIWLView();
    CUIWLView(const CUIWLView&) = delete;
    CUIWLView& operator=(const CUIWLView&) = delete;

    CMutex* GetMutex() override { return &m_mutex; }
    CString GetDescription() const override { return m_description; }
    CGUID GetUID() const override { return m_uid; }
    CGUID GetListUID() const override { return m_listUid; }
    bool Config(CWnd* parent) override;
    bool Retrieve() override;
    bool Store() override;
    bool Init(CGKeyEnumParent* parent, const CString& name) override;
    void Init() override;
    bool InitEx(CGKeyEnumParent* parent, const CString& description, const CGUID& uid, const CGUID& listUid,
                IUIWLView* model) override;
    bool Copy(IUIWLView* other) override;
    bool CopyFont(IUIWLView* other) override;
    void SetListCtrl(IRisListCtrl* listCtrl) override;
    IRisListCtrl* GetListCtrl() override { return m_listCtrl.get(); }
    ref_ptr<IRisList> GetList() override;
    int GetPollTime() const override { return m_pollTime; }
    void SetPollTime(int milliseconds) override { m_pollTime = milliseconds; }
    int GetReconnectTime() const override { return m_reconnectTime; }
    void SetReconnectTime(int milliseconds) override { m_reconnectTime = milliseconds; }
    bool IsUpdateLocked() const override { return m_updateLock; }
    void EnableUpdateLock(bool lock) override { m_updateLock = lock; }
    bool IsFilterApplied() const override;
    RGR<CUIWLFilter>& GetAllFilters() override { return m_filters; }
    ref_ptr<CUIWLFilter> GetFilter(unsigned long tag, bool create) override;
    void FilterSet(unsigned long tag, const RG<CString>& values) override;
    void FilterSet(unsigned long tag, const CString& value) override;
    void FilterClear(unsigned long tag, const CString& value) override;
    bool FilterIsSet(unsigned long tag, const CString& value) override;
    void FilterSetAll(unsigned long tag) override;
    void FilterClearAll(unsigned long tag) override;
    void FilterUpdateItem(ref_ptr<IRisBase> item) override;
    void ResetAllFilters() override;
    int GetSortType() const override { return m_sortType; }
    void SetSortType(int type) override { m_sortType = type; }
    bool IsSortAllowed() const override { return m_sortAllowed; }
    void SetSortAllowed(bool allowed) override { m_sortAllowed = allowed; }
    RG<CWLSortInfo>& GetSortInitial() override { return m_sortInitial; }
    void SetSortInitial(const RG<CWLSortInfo>& keys) override { m_sortInitial = keys; }
    void EnableLockItems(bool lock) override { m_itemsLocked = lock; }
    bool IsItemsLocked() const override { return m_itemsLocked; }
    ref_ptr<CUIWLHeaderData> GetHeader(ERisItem kind) override;
    RGR<CUIWLFont>& GetFonts() override { return m_fonts; }
    ref_ptr<CUIWLFont> GetFont(ref_ptr<IRisBase> item) override;
    bool GetInitialQuery(NDcm::CSet* out) override;
    void ClearInitialQuery() override;
    void SetInitialQuery(const NDcm::CSet& query) override;
    bool GetQueryAllowed() const override { return m_queryAllowed; }
    void SetQueryAllowed(bool allowed) override { m_queryAllowed = allowed; }
    bool GetQueryEmptyAllowed() const override { return m_queryEmptyAllowed; }
    void SetQueryEmptyAllowed(bool allowed) override { m_queryEmptyAllowed = allowed; }
    void SetQueryFields(const RGR<CUIWLTagDescription>& fields) override { m_queryFields = fields; }
    bool GetQueryFields(RGR<CUIWLTagDescription>* out) override;
    void SetObserveTag(unsigned long tag, const CString& value) override;
    unsigned long GetObserveTag(CString* value) override;
    void SetObserveWarning(const CString& text) override { m_observeWarning = text; }
    CString GetObserveWarning() override { return m_observeWarning; }
    bool GetTagItemType(RG<unsigned long>* tags, ERisItem kind) override;

    // Deletes the view's key below parent; the view lives on without key.
    virtual bool Remove(CGKeyEnumParent* parent);
    bool IsPatientRoot() const { return m_patientRoot; }
    void SetPatientRoot(bool patientRoot) { m_patientRoot = patientRoot; }
    bool FillSpecialFilters(unsigned long) { return false; }
    // The view's key; null for a view that is not stored.
    const CGKeyEnum* GetKey() const { return m_key.get(); }

    // A view with the defaults, without key.
    static IUIWLView* NewDefault();
    // A default patient (study false) or study view for the list.
    static IUIWLView* NewDefault(bool study, const CGUID& listUid);
    // The view that suits the list's type; null for an unknown type.
    static ref_ptr<IUIWLView> NewDefault(IRisMetaListItem* item);

protected:
    // Writes the view when the last reference goes.
    ~CUIWLView() override;

    virtual bool RetrieveSorting();
    virtual bool RetrieveFilters();
    virtual bool RetrieveHeaders();
    virtual bool RetrieveFonts();
    virtual bool RetrieveQuery();
    virtual bool RetrieveTags();
    virtual bool StoreSorting();
    virtual bool StoreFilters();
    virtual bool StoreHeaders();
    virtual bool StoreFonts();
    virtual bool StoreQuery();
    virtual bool StoreTags();
    virtual bool DefaultSorting();
    virtual bool DefaultFilters();
    virtual bool DefaultHeaders();
    virtual bool DefaultFonts();
    virtual bool DefaultQuery();
    virtual bool DefaultTags();

    void Notify(int kind);

public:
    // What the default patient and study views are called and identified by.
    struct CDefaultIdentity {
        const wchar_t* localDescription; // of the local list's view
        const wchar_t* listDescription;  // of a view made for a given list
        const wchar_t* uid;
        const wchar_t* listUid;
    };
    // The reading of the default views: the stored view, else the defaults
    // with the identity; a view for a given list gets a new UID.
    bool RetrieveDefault(const CGUID& listUid, const CDefaultIdentity& identity);

protected:

    bool m_patientRoot = false;
    CString m_description;
    CGUID m_uid;
    CGUID m_listUid;
    bool m_doInitialQuery = false;
    std::unique_ptr<CGKeyEnum> m_key;
    CMutex m_mutex;
    ref_ptr<IRisListCtrl> m_listCtrl;
    int m_pollTime = 0;
    int m_reconnectTime = 60000;
    bool m_updateLock = false;
    RGR<CUIWLFilter> m_filters;
    int m_sortType = VST_HEADERS;
    bool m_sortAllowed = true;
    bool m_itemsLocked = false;
    RG<CWLSortInfo> m_sortInitial;
    RGR<CUIWLHeaderData> m_headers;
    RGR<CUIWLFont> m_fonts;
    NDcm::CSet m_initialQuery;
    bool m_queryAllowed = true;
    bool m_queryEmptyAllowed = true;
    RGR<CUIWLTagDescription> m_queryFields;
    unsigned long m_observeTag = 0;
    CString m_observeValue;
    CString m_observeWarning;
};

// The default views of the local patient and study lists: read from their
// key when it has them, else the defaults with a fixed identity (or, for a
// given list, a new UID). The constructor reads the view.
class CUIWLViewDefault : public CUIWLView {
public:
    bool Retrieve() override;
    // Opens the view under the sub-key "View" of parent.
    virtual bool InitView(CGKeyEnumParent* parent);

protected:
    CUIWLViewDefault(const CGUID& listUid, bool patientRoot, const CDefaultIdentity& identity);
    bool DefaultQuery() override;

private:
    CGUID m_defaultListUid;
    const CDefaultIdentity& m_identity;
};

class CUIWLViewPatient : public CUIWLViewDefault {
public:
    explicit CUIWLViewPatient(const CGUID& listUid);
};

class CUIWLViewStudy : public CUIWLViewDefault {
public:
    explicit CUIWLViewStudy(const CGUID& listUid);
};
