#include "common/services/studylist.h"

#include "common/services/commonlogtext.h"
#include "common/services/commonutils.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/lvselectionutils.h"
#include "common/services/moduleprotocol.h"
#include "common/services/systeminfo.h"
#include "modelcore/patient.h"
#include "modelcore/patientcomparer.h"
#include "modelcore/study.h"
#include "orderlink/listctrl/riscmd.h"
#include "orderlink/risitems.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/dialogs/dlgresult.h"
#include "svcbridge/database/autowritelock.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr unsigned int kStudyListNoWorkList = 30657;
constexpr unsigned int kStudyListNothingSelected = 30658;
constexpr unsigned int kStudyListSomeLoaded = 30720;
constexpr unsigned int kStudyListNoneLoaded = 30721;
constexpr unsigned int kStudyListNoStudy = 30727;
constexpr unsigned int kStudyListNoAccess = 30728;
constexpr unsigned int kStudyListNoFolder = 30729;
constexpr unsigned int kStudyListNoStudyUid = 30730;
constexpr unsigned int kStudyListNoClient = 30731;
constexpr unsigned int kStudyListNotLoaded = 30732;
constexpr unsigned int kStudyListLoaded = 30733;
// The exclamation icon.
constexpr unsigned int kStudyListExclamation = 0x30;

CString StudyListItemText(unsigned int id) { return CUIMsgStr(id, 0).ToString(); }

// What a run of selected entries of one study asks to load: all of it, or
// the listed series and objects (both lists filter the load).
struct SStudyListRun {
    IRisBase* named = nullptr;
    RG<CGUID> series;
    RG<CGUID> objects;
};

bool StudyListHasUid(const RG<CGUID>& list, const CGUID& uid) {
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i] == uid) return true;
    return false;
}

void StudyListAddUid(RG<CGUID>* list, const CGUID& uid) {
    if (uid.IsValid() && !StudyListHasUid(*list, uid)) list->Add(uid);
}

// Takes the entries from index on that belong to study, wherever they lie
// in the selection, and marks them taken: a study is locked and loaded
// once, however its entries are spread. A study entry among them loads the
// whole study; otherwise the selected series load whole and the selected
// images alone. Messages name the first of them.
SStudyListRun TakeStudyListRun(const RGR<IRisBase>& list, int index, IRisStudy* study, std::vector<bool>* taken) {
    SStudyListRun run;
    bool whole = false;
    std::vector<IRisSeries*> wholeSeries;
    bool images = false;
    run.named = list[index];
    for (int i = index; i < list.GetSize(); ++i) {
        IRisBase* entry = list[i];
        if ((*taken)[static_cast<std::size_t>(i)]) continue;
        if (i > index && NLVSelectionUtils::GetStudy(entry).get() != study) continue;
        (*taken)[static_cast<std::size_t>(i)] = true;
        switch (entry->GetItemType()) {
        case RIS_ITEM_SERIES:
            StudyListAddUid(&run.series, entry->GetDcmSet().GetUID(NDcm::tagSeriesInstanceUID));
            wholeSeries.push_back(dynamic_cast<IRisSeries*>(entry));
            break;
        case RIS_ITEM_IMAGE: {
            const CGUID uid = entry->GetDcmSet().GetUID(NDcm::tagSOPInstanceUID);
            if (!uid.IsValid()) {
                whole = true;
                break;
            }
            images = true;
            StudyListAddUid(&run.objects, uid);
            // The image's series must pass the series filter too.
            auto* image = dynamic_cast<IRisImage*>(entry);
            const ref_ptr<IRisSeries> series = image ? image->GetSeries() : ref_ptr<IRisSeries>();
            const CGUID seriesUid = series ? series->GetDcmSet().GetUID(NDcm::tagSeriesInstanceUID) : CGUID();
            if (seriesUid.IsValid())
                StudyListAddUid(&run.series, seriesUid);
            else
                whole = true;
            break;
        }
        default: whole = true; break;
        }
    }
    if (whole) {
        run.series.RemoveAll();
        run.objects.RemoveAll();
        return run;
    }
    // Selected whole series beside single images: the object filter must
    // let the whole series' images pass, which needs them listed.
    if (images) {
        for (IRisSeries* series : wholeSeries) {
            const int count = series ? series->ImageGetSize() : 0;
            if (count <= 0) {
                // Not known image by image: load the listed series whole.
                run.objects.RemoveAll();
                break;
            }
            for (int k = 0; k < count; ++k) {
                const ref_ptr<IRisImage> image = series->ImageGetAt(k);
                if (image) StudyListAddUid(&run.objects, image->GetDcmSet().GetUID(NDcm::tagSOPInstanceUID));
            }
        }
    }
    return run;
}

CWnd* StudyListParentWindow() {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    CUIDeskTop* desktop = info ? info->GetActiveDeskTop() : nullptr;
    return desktop ? desktop->GetWindow() : nullptr;
}

} // namespace

int CheckWorkList(CUIQueueGrid** ctrl) {
    if (!ctrl) return FALSE;
    if (!*ctrl) *ctrl = CLVListFacade::Config()->GetActive();
    return *ctrl != nullptr;
}

int CreateStudyList(CUIQueueGrid* ctrl, RGQ<CDPatient>* patients, RGQ<CAutoWriteLock>* locks, unsigned int captionId,
                    bool mergePatients, EDB_LockType lockType, EAccess access) {
    if (!patients || !locks) return FALSE;
    if (!CheckWorkList(&ctrl)) {
        NUIWndUtils::MessageBoxW(kStudyListNoWorkList, captionId, kStudyListExclamation, nullptr);
        return FALSE;
    }
    RGR<IRisBase> selection;
    if (!ctrl->GetSelection(&selection) || selection.IsEmpty()) {
        NUIWndUtils::MessageBoxW(kStudyListNothingSelected, captionId, kStudyListExclamation, nullptr);
        return FALSE;
    }

    ref_ptr<CRCmdStateItems> items(new CRCmdStateItems);
    RG<unsigned long> tags;
    NLVSelectionUtils::GetStudyTags(&tags, ctrl);
    RGR<IRisBase> list;
    NLVSelectionUtils::GetOstrelStudiesOrLower(&list, items, selection, tags, true);

    bool loaded = false;
    std::vector<bool> taken(static_cast<std::size_t>(list.GetSize()), false);
    for (int i = 0; i < list.GetSize(); ++i) {
        if (taken[static_cast<std::size_t>(i)]) continue;
        IRisBase* entry = list[i];
        const ref_ptr<IRisStudy> study = NLVSelectionUtils::GetStudy(entry);
        if (!study) {
            items->Add(entry->GetDcmSet(), StudyListItemText(kStudyListNoStudy), false);
            continue;
        }
        const NDcm::CSet& studySet = study->GetDcmSet();
        if (!NRUtils::IsAccessAllowed(access, studySet)) {
            items->Add(entry->GetDcmSet(), StudyListItemText(kStudyListNoAccess), false);
            continue;
        }
        const CString folder = studySet.GetString(NDcm::tagStudyFolder);
        if (folder.IsEmpty()) {
            items->Add(entry->GetDcmSet(), StudyListItemText(kStudyListNoFolder), false);
            continue;
        }
        const CGUID studyUid = studySet.GetUID(NDcm::tagStudyInstanceUID);
        if (!studyUid.IsValid()) {
            items->Add(entry->GetDcmSet(), StudyListItemText(kStudyListNoStudyUid), false);
            continue;
        }
        const SStudyListRun run = TakeStudyListRun(list, i, study.get(), &taken);
        const NDcm::CSet& named = run.named->GetDcmSet();

        const ref_ptr<CSDB_Local_Client> client = NLVSelectionUtils::GetClient(study.get());
        if (!client) {
            items->Add(named, StudyListItemText(kStudyListNoClient), false);
            continue;
        }
        auto lock = std::make_unique<CAutoWriteLock>(ref_ptr<CSDB_QR_Client>(client.get()), studyUid, lockType);
        EDB_LockResult result{};
        if (!lock->GetWriteLock(&result) ||
            static_cast<std::uint32_t>(result) != static_cast<std::uint32_t>(lockType)) {
            items->Add(named, NLVCommonUtils::FormatError(lock.get()), false);
            // Whatever the service granted goes with the lock.
            continue;
        }
        std::unique_ptr<CDPatient> patient = client->LoadData(folder, run.series, run.objects, true);
        if (!patient || patient->IsEmpty()) {
            items->Add(named, StudyListItemText(kStudyListNotLoaded), false);
            continue;
        }
        loaded = true;
        items->Add(named, StudyListItemText(kStudyListLoaded), true);
        locks->Add(std::move(lock));

        CDPatient* same = nullptr;
        if (mergePatients)
            for (int p = 0; p < patients->GetSize() && !same; ++p)
                if (*patients->GetAt(p) == *patient) same = patients->GetAt(p);
        if (same) {
            std::unique_ptr<CDStudy> moved = patient->RemoveStudy(patient->GetStudy(0)->GetInstanceUID());
            if (moved) {
                same->AddStudy(std::move(moved));
                continue;
            }
        }
        patients->Add(std::move(patient));
    }

    if (!items->IsSuccessful()) {
        CUIDlgResult dialog(StudyListParentWindow(), loaded ? kStudyListSomeLoaded : kStudyListNoneLoaded, captionId);
        dialog.SetItems(items.get());
        dialog.DoModal();
    }
    return loaded;
}

void CreateUIDList(IRisStudy* study, RG<CString>* uids) {
    if (!study || !uids) return;
    for (int s = 0; s < study->SeriesGetSize(); ++s) {
        const ref_ptr<IRisSeries> series = study->SeriesGetAt(s);
        if (!series) continue;
        if (series->ImageGetSize() > 0) {
            for (int i = 0; i < series->ImageGetSize(); ++i) {
                const ref_ptr<IRisImage> image = series->ImageGetAt(i);
                const CString uid = image ? image->GetDcmSet().GetString(NDcm::tagSOPInstanceUID) : CString();
                if (uid.IsEmpty())
                    NLVCommonLog::LogIf(NGEventLog::Error, 31317);
                else
                    uids->Add(uid);
            }
        } else {
            const CString uid = series->GetDcmSet().GetString(NDcm::tagSeriesInstanceUID);
            if (uid.IsEmpty())
                NLVCommonLog::LogIf(NGEventLog::Error, 31316);
            else
                uids->Add(uid);
        }
    }
}

void FitRectsInRect(RG<CRect>* rects, const CRect& area, int count, double aspect, int maximum) {
    // A cell must have a width to be as high as aspect says.
    if (!rects || count <= 0 || !(aspect > 0.0) || !std::isfinite(aspect)) return;
    const int width = area.Width();
    const int stretched = width + static_cast<int>(std::trunc((aspect - 1.0) * width));
    const int height = area.Height();
    int bestColumns = 1;
    int best = -1;
    for (int c = 1; c <= count; ++c) {
        const int rows = (count + c - 1) / c;
        const int size = std::min(stretched / c, height / rows);
        if (size > best) {
            best = size;
            bestColumns = c;
        }
    }
    if (maximum != 0 && maximum < best) best = maximum;
    const int cellHeight = best;
    const int cellWidth = static_cast<int>(std::trunc(best / aspect));
    for (int i = 0; i < count; ++i) {
        const int left = area.left + (i % bestColumns) * cellWidth;
        const int top = area.top + (i / bestColumns) * cellHeight;
        rects->Add(CRect(left, top, left + cellWidth, top + cellHeight));
    }
}
