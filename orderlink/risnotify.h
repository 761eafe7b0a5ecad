// CRRisNotify: one notification of the workstation's own work to the RIS
// implementations (a study viewed, key images made, a print failed, ...):
// its kind and data set, completed before it is sent with the comment and
// the attributes of the worklist item and of the object that the
// configuration of its kind names.
#pragma once

#include "basecraft/refobject.h"
#include "orderlink/orderlinkapi.h"
#include "orderlink/risenums.h"
#include "platform/cstring.h"
#include "tagstream/set.h"

class CDDicomIOD;
class CDStudy;
class IRisWorkListItem;

class LV_ORDERLINK_API CRRisNotify {
public:
    CRRisNotify(const CDDicomIOD* object, ref_ptr<IRisWorkListItem> workListItem, ERisNotification kind,
                CString comment);
    // The object is the study's first object.
    CRRisNotify(const CDStudy& study, ref_ptr<IRisWorkListItem> workListItem, ERisNotification kind,
                CString comment);
    CRRisNotify(const NDcm::CSet& set, ERisNotification kind, const CDDicomIOD* object,
                ref_ptr<IRisWorkListItem> workListItem);
    ~CRRisNotify();
    CRRisNotify(const CRRisNotify&) = delete;
    CRRisNotify& operator=(const CRRisNotify&) = delete;

    void AddComment(CString comment) { m_comment = std::move(comment); }
    // Completes and sends the notification; false when an implementation
    // refused or failed it.
    bool Notify();

    // The name of a kind, as logs and registry keys spell it.
    static CString KindName(ERisNotification kind);

private:
    void GetNotificationSet();
    void GetSets(const class CGKey& key);
    bool AppendWorklistSet(const RG<NDcm::CTag>& tags);
    bool AppendStudySet(const RG<NDcm::CTag>& tags);

    const CDDicomIOD* m_object;
    ref_ptr<IRisWorkListItem> m_workListItem;
    ERisNotification m_kind;
    CString m_comment;
    NDcm::CSet m_set;
};
