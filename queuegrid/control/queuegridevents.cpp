// What the worklist control does with its list controller's events: the
// first load of a list (filters, folder values, header, sort keys, first
// query), the bracket of RIS commands, and single and batched item changes,
// each falling back to a full rebuild of the tree when the tree cannot
// apply it.
#include "queuegrid/control/queuegrid.h"

#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlcaption.h"
#include "queuegrid/header/wlfilter.h"
#include "queuegrid/header/wlheaderctrl.h"
#include "queuegrid/tree/wltreectrl.h"

#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"
#include "orderlink/listctrl/riscmdkinds.h"
#include "orderlink/rconnection.h"
#include "orderlink/rislist.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rislutils.h"
#include "orderlink/rispatient.h"
#include "orderlink/risstudy.h"
#include "svcbridge/database/qrclient.h"
#include "tagstream/set.h"
#include "tagwidgets/displayconv.h"

namespace {

// The filter of the folders a study is filed in.
constexpr unsigned long kFolderTag = 0x31091009;

void AddEmptyKey(NDcm::CSet* query, unsigned long tag) {
    const NDcm::CTag key(static_cast<unsigned int>(tag));
    if (query->FindTag(key) == query->end()) query->InsertEmptyValue(key);
}

// The return keys of the list's root level, and of its studies under work-list items.
void AddItemKeys(NDcm::CSet* query, IUIWLView* view, ERisItem kind) {
    RG<unsigned long> tags;
    view->GetTagItemType(&tags, kind);
    if (kind == RIS_ITEM_WORKLISTITEM) view->GetTagItemType(&tags, RIS_ITEM_STUDY);
    for (unsigned long tag : tags) AddEmptyKey(query, tag);
}

ref_ptr<IRisBase> MakeSampleItem(ERisItem kind) {
    if (kind == RIS_ITEM_PATIENT) return ref_ptr<IRisBase>(new CRRisPatient);
    if (kind == RIS_ITEM_WORKLISTITEM) return ref_ptr<IRisBase>(new CRRisWorkListItem);
    return ref_ptr<IRisBase>(new CRRisStudy);
}

} // namespace

void CUIQueueGrid::OnNotify(const CRRisListEvent& event) {
    const int kind = event.GetKind();
    if (!GetSafeHwnd() || kind < RLE_LIST_CHANGED || kind > RLE_BATCH) return;
    // An update the tree could not apply ends in a full rebuild, so that the
    // tree never keeps a partial state.
    auto applied = [this](bool ok, int id, const wchar_t* text) {
        if (!ok) {
            NGEventLog::LogIf(NGEventLog::Error, id, NGEventLog::CMessage(text));
            RebuildTree();
        }
        UpdateCaptionStatus();
    };
    switch (kind) {
    case RLE_LIST_CHANGED:
        OnListLoaded();
        break;
    case RLE_SELECTION_CHANGED:
        m_tree->RestoreSelectionState(false);
        break;
    case RLE_CMD_STARTED:
        NGUtil::TimerEvent(L"RL_QUEUEGRID_CMD_START");
        m_tree->CommandStart(event.GetCmdId(), event.GetCmdState());
        break;
    case RLE_CMD_PROGRESS:
        m_tree->CommandUpdate(event.GetCmdId(), event.GetCmdState());
        UpdateCaptionStatus();
        break;
    case RLE_CMD_FINISHED:
    case RLE_CMD_CANCELED:
        NGUtil::TimerEvent(L"RL_QUEUEGRID_CMD_STOP");
        SendEvent(CUIWLEvent::listChanged);
        m_tree->CommandEnd(event.GetCmdState());
        if (dynamic_cast<const CCmdStateQuery*>(event.GetCmdState())) m_viewSwitchPending = false;
        break;
    case RLE_ITEM_REMOVED:
        applied(m_tree->RemoveRisItem(event.GetItem(), TVI_ROOT, true), 11473,
                L"Could not delete item from worklist control. Performing full update");
        break;
    case RLE_ITEM_ADDED:
        applied(m_tree->AddRisItem(event.GetItem(), TVI_ROOT, nullptr), 11474,
                L"Could not add item to worklist control. Performing full update");
        break;
    case RLE_ITEM_CHANGED:
        applied(m_tree->ChangeChildItem(event.GetPrevious(), event.GetItem(), TVI_ROOT), 11475,
                L"Could not update item in worklist control. Performing full update");
        break;
    case RLE_BATCH:
        applied(m_tree->ProcessItems(event), 11472,
                L"Could not process items from event in worklist control. Performing full update");
        SendEventSelectionChanged(true);
        break;
    default:
        break;
    }
}

void CUIQueueGrid::OnListLoaded() {
    UpdateCaptionStatus();
    RebuildTree();
    const ref_ptr<IRisList> list = GetList();
    if (m_listCtrl && !m_listCtrl->IsListInitialized() && list) {
        m_listCtrl->InitializeList(true);
        if (const ref_ptr<CUIWLFilter> folders = InitializeFilters()) AddFolderValues(list.get(), folders.get());
        const ERisItem rootKind = NRLUtils::GetItemType(list->GetListType());
        const ref_ptr<IRisBase> sample = MakeSampleItem(rootKind);
        m_header->ShowHeaderFor(sample.get());
        if (const ref_ptr<CUIWLHeaderData> header = m_view->GetHeader(sample->GetItemType())) {
            if (m_view->GetSortType() == VST_NONE)
                header->SetSortKeys(RG<CWLSortInfo>());
            else if (m_view->GetSortType() == VST_EXTENDED)
                header->SetSortKeys(m_view->GetSortInitial());
        }
        // Nothing keeps a query across sessions yet: the view's initial query starts the list.
        NDcm::CSet query;
        if (!m_view->GetInitialQuery(&query)) {
            if (m_listCtrl->IsValid()) m_listCtrl->ResetQuery(true);
        } else {
            AddItemKeys(&query, m_view.get(), rootKind);
            for (const ref_ptr<CUIWLFilter>& filter : m_view->GetAllFilters())
                if (filter) AddEmptyKey(&query, filter->GetTag());
            m_listCtrl->DoQuery(query, true);
        }
    }
    if (!m_tree->IsProcessingCommand()) {
        SendEvent(CUIWLEvent::listChanged);
        if (m_view->GetPollTime() > 0 && m_listCtrl) m_listCtrl->SetPollTime(m_view->GetPollTime());
    }
}

// Every filter of the view starts from its initial values.
ref_ptr<CUIWLFilter> CUIQueueGrid::InitializeFilters() {
    ref_ptr<CUIWLFilter> folders;
    for (const ref_ptr<CUIWLFilter>& filter : m_view->GetAllFilters()) {
        if (!filter) continue;
        if (filter->GetInitial().IsEmpty() || filter->IsInitialSet())
            filter->SetAll();
        else
            filter->ClearAll();
        for (const CString& value : filter->GetInitial()) filter->Set(value);
        if (filter->GetTag() == kFolderTag) folders = filter;
    }
    return folders;
}

// Folders without a study yet show in the filter too. Only lists that
// carry a database session know the folders; other lists skip this.
void CUIQueueGrid::AddFolderValues(IRisList* list, CUIWLFilter* folders) {
    auto* connection = dynamic_cast<IRConnection*>(list);
    if (!connection) return;
    const ref_ptr<CSDB_QR_Client> client = connection->GetQRClient();
    if (!client) return;
    RG<CString> names;
    if (!client->GetFolders(&names)) return;
    const NDcm::CTag tag(static_cast<unsigned int>(kFolderTag));
    for (const CString& name : names) folders->Add(NVevavAzo::GetDisplayString(tag, name));
}
