/*
 * Runs a modal dialog with a tree of patients beside an attribute area. An Init method has to fill
 * m_shown before the window is made, since OnInitDialog closes with a warning when it is empty. A
 * selection change in the tree comes back through UpdateInfo to the area, whose answer allows or
 * refuses it. When editing, InitFromPatient works on a copy, and OnOK lets the area apply its
 * edits before StoreChanges merges them into the caller's patient. Patients and locks from a
 * worklist stay with the dialog until it is destroyed.
 */
#include "common/desktop/lveditdemographicsdlg.h"

#include "common/desktop/lvinfoarea.h"
#include "common/desktop/lvmoduleinfo.h"
#include "common/desktop/lvreadonlyarea.h"
#include "common/services/commonutils.h"
#include "common/services/studylist.h"
#include "modelcore/image.h"
#include "modelcore/nonimageiod.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/treevisitor.h"
#include "orderlink/risbase.h"
#include "queuegrid/control/queuegrid.h"
#include "svcbridge/database/autowritelock.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/splitterex.h"

#include <algorithm>

namespace {

// Message numbers, resolved to text by the message box helper or by CUIMsgStr. The read-only audit
// number also goes to CreateStudyList when a worklist is loaded.
constexpr unsigned kEditDemoNoPatient = 30658;
constexpr unsigned kEditDemoReadOnlyAudit = 30776;
constexpr unsigned kEditDemoCaption = 30777;
constexpr unsigned kEditDemoEditAudit = 30778;
constexpr unsigned kEditDemoConfirm = 30779;
// Message box kinds: the warning icon, and OK with Cancel.
constexpr unsigned kEditDemoWarning = 0x30;
constexpr unsigned kEditDemoOkCancel = 0x1;
// The tree's share of the width, in percent.
constexpr unsigned kEditDemoTreeShare = 30;
// Lock kind and access kind of the studies loaded from a worklist.
constexpr EDB_LockType kEditDemoLockType{1};
constexpr EAccess kEditDemoAccess = ACCESS_VIEW;

// Takes the address as a CDDicomIOD, the base class, before it becomes a number. CLVInfoTree
// stores its objects through the same base, and UpdateInfo casts back to it; a number made
// straight from a CDImage pointer could differ if the base sits at an offset, and the search in
// the tree would then miss it.
DWORD_PTR EditDemoItemOf(const CDDicomIOD* object) { return reinterpret_cast<DWORD_PTR>(object); }

} // namespace

// Finds the study, series or object of an instance UID in a patient's
// tree; the found object is kept as the tree's item data of it.
class CFindUID final : public CDTreeVisitor {
public:
    CFindUID(const CGUID& uid, ERisItem type) : m_uid(uid), m_type(type) {}
    DWORD_PTR GetFound() const { return m_found; }

private:
    // Studies and series are tested before the walk goes down into them, so a match on a container
    // ends the search without looking at its children.
    bool PreStudy(CDStudy* study) override {
        return Take(RIS_ITEM_STUDY, study->GetInstanceUID(), reinterpret_cast<DWORD_PTR>(study));
    }
    bool PreSeries(CDSeries* series) override {
        return Take(RIS_ITEM_SERIES, series->GetInstanceUID(), reinterpret_cast<DWORD_PTR>(series));
    }
    bool OnImage(CDImage* image) override {
        return Take(RIS_ITEM_IMAGE, image->GetInstanceUID(), EditDemoItemOf(image));
    }
    // Images and other objects both count as RIS_ITEM_IMAGE, because the worklist item carries
    // just an instance UID for either.
    bool OnNonImageIOD(CDNonImageIOD* object) override {
        return Take(RIS_ITEM_IMAGE, object->GetInstanceUID(), EditDemoItemOf(object));
    }
    // false ends the walk.
    bool Take(ERisItem type, const CGUID& uid, DWORD_PTR object) {
        // The level is compared as well as the UID. In a search for a series, studies and images
        // are passed over whatever UID they have.
        if (type != m_type || !(uid == m_uid)) return true;
        m_found = object;
        return false;
    }

    CGUID m_uid;
    ERisItem m_type;
    DWORD_PTR m_found = 0;
};

CLVEditDemographicsDlg::CLVEditDemographicsDlg(CWnd* parent, const CLVModuleInfo* moduleInfo, CLVInfoDlgArea* area,
                                               bool wrap)
    : CUIDialogEx(area ? IDD_AREA : IDD_READONLY, parent), m_given(area), m_moduleInfo(moduleInfo), m_wrap(wrap) {}

CLVEditDemographicsDlg::~CLVEditDemographicsDlg() {
    // The windows show the patients; they go before the patients do.
    if (m_hWnd) DestroyWindow();
    m_locks.RemoveAll();
    m_owned.RemoveAll();
    m_splitter.reset();
}

bool CLVEditDemographicsDlg::InitFromPatient(CDPatient* patient, const CDDicomIOD* current) {
    if (!patient) return false;
    // Kept as a number because it is compared with tree item data and not dereferenced. A null
    // object gives 0, which makes the tree start at its first patient.
    m_current = EditDemoItemOf(current);
    // The caller's patient is remembered, not owned. It must outlive the dialog: StoreChanges
    // writes into it on OK, and in read-only mode the tree points straight at it.
    m_source = patient;
    if (!m_given)
        m_shown.push_back(patient);
    else
        CopyForEditing(*patient);
    return true;
}

// Rebuilds the tree level by level with the same order and the same counts as the source. That
// order is the link back: image 2 of series 1 in study 0 of the copy is merged into the image at
// the same three indexes of the source.
void CLVEditDemographicsDlg::CopyForEditing(const CDPatient& source) {
    auto patient = std::make_unique<CDPatient>();
    for (int s = 0; s < source.GetStudyCount(); ++s) {
        const CDStudy* sourceStudy = source.GetStudy(s);
        auto study = std::make_unique<CDStudy>();
        for (int r = 0; r < sourceStudy->GetSeriesCount(); ++r) {
            const CDSeries* sourceSeries = sourceStudy->GetSeries(r);
            auto series = std::make_unique<CDSeries>();
            for (int k = 0; k < sourceSeries->GetImageCount(); ++k) {
                const CDImage* sourceImage = sourceSeries->GetImage(k);
                auto set = std::make_unique<NDcm::CSet>();
                sourceImage->CopyValuesTo(set.get());
                auto image = std::make_unique<CDImage>(std::move(set));
                // The caller's current image is swapped for its copy, since the tree will hold the
                // copies' addresses. This has to happen before the move below, after which the
                // local pointer is empty.
                if (EditDemoItemOf(sourceImage) == m_current) m_current = EditDemoItemOf(image.get());
                // At the end, not sorted: the changes go back by position.
                series->AddImageAtEnd(std::move(image), CGUID());
            }
            study->AddSeriesAtEnd(std::move(series));
        }
        patient->AddStudy(std::move(study));
    }
    // Every copied level counts as unchanged, so that only what the user
    // edits differs from the caller's objects; a new object would count as
    // changed and be merged back whether edited or not.
    for (int s = 0; s < patient->GetStudyCount(); ++s) {
        CDStudy* study = patient->GetStudy(s);
        for (int r = 0; r < study->GetSeriesCount(); ++r) {
            CDSeries* series = study->GetSeries(r);
            for (int k = 0; k < series->GetImageCount(); ++k) series->GetImage(k)->MarkChanged(false);
            series->MarkChanged(false);
        }
        study->MarkChanged(false);
    }
    patient->MarkChanged(false);
    // The plain pointer is noted before ownership moves to m_owned. The object itself stays where
    // it is, so m_shown remains valid as long as m_owned keeps it.
    m_shown.push_back(patient.get());
    m_owned.Add(std::move(patient));
}

bool CLVEditDemographicsDlg::InitFromWorklist(const CUIQueueGrid* control) {
    auto* grid = const_cast<CUIQueueGrid*>(control);
    // CheckWorkList gets the address of the pointer and may replace it, so the code below uses
    // grid and not control.
    if (!CheckWorkList(&grid)) return false;
    RGQ<CDPatient> loaded;
    // The locks go into m_locks and not into a local list, so they last as long as the dialog and
    // cover the edits made in it.
    if (!CreateStudyList(grid, &loaded, &m_locks, kEditDemoReadOnlyAudit, true, kEditDemoLockType, kEditDemoAccess))
        return false;
    for (std::unique_ptr<CDPatient>& patient : loaded.Items()) {
        m_shown.push_back(patient.get());
        m_owned.Add(std::move(patient));
    }

    ref_ptr<IRisBase> item;
    // From here on a missing or unusable selection is no failure. The studies are loaded,
    // m_current stays 0, and the tree falls back to its first patient.
    if (!grid->GetCurrentSelection(&item) || !item) return true;
    const ERisItem type = item->GetItemType();
    NDcm::CTag tag;
    switch (type) {
    case RIS_ITEM_PATIENT: tag = NDcm::tagPatientID; break;
    case RIS_ITEM_STUDY: tag = NDcm::tagStudyInstanceUID; break;
    case RIS_ITEM_SERIES: tag = NDcm::tagSeriesInstanceUID; break;
    case RIS_ITEM_IMAGE: tag = NDcm::tagSOPInstanceUID; break;
    default: return true;
    }
    // The tag chosen above follows the item's level, so the UID compared below belongs to the same
    // kind of object that the search looks for.
    const CGUID uid = item->GetDcmSet().GetUID(tag);
    if (!uid.IsValid()) return true;
    for (CDPatient* patient : m_shown) {
        if (type == RIS_ITEM_PATIENT) {
            if (patient->GetPatientID().CompareNoCase(uid.ToString().GetString()) == 0) {
                m_current = reinterpret_cast<DWORD_PTR>(patient);
                break;
            }
            continue;
        }
        // CFindUID has no callback for patients, which is why that level is handled above. Each
        // patient gets a new visitor, and the first one with a match ends the loop.
        CFindUID find(uid, type);
        find.VisitPatient(patient);
        if (find.GetFound()) {
            m_current = find.GetFound();
            break;
        }
    }
    return true;
}

// Before OnInitDialog has set m_area these return false, which the tree takes as a refusal to
// change its selection.
bool CLVEditDemographicsDlg::UpdateInfoArea(const CDPatient* patient) { return m_area && m_area->Update(patient); }
bool CLVEditDemographicsDlg::UpdateInfoArea(const CDStudy* study) { return m_area && m_area->Update(study); }
bool CLVEditDemographicsDlg::UpdateInfoArea(const CDSeries* series) { return m_area && m_area->Update(series); }
bool CLVEditDemographicsDlg::UpdateInfoArea(const CDDicomIOD* object) { return m_area && m_area->Update(object); }

// The level is the sole record of what type the number stands for, and it picks the Update
// overload. A new level needs its case here as well as in the tree's OnSelChanging; otherwise the
// address would be read as the wrong class.
bool CLVEditDemographicsDlg::UpdateInfo(ELevel level, DWORD_PTR object) {
    switch (level) {
    case levelPatient: return UpdateInfoArea(reinterpret_cast<const CDPatient*>(object));
    case levelStudy: return UpdateInfoArea(reinterpret_cast<const CDStudy*>(object));
    case levelSeries: return UpdateInfoArea(reinterpret_cast<const CDSeries*>(object));
    case levelObject: return UpdateInfoArea(reinterpret_cast<const CDDicomIOD*>(object));
    }
    return false;
}

void CLVEditDemographicsDlg::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_HELP_BUTTON, m_help);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, IDC_PLACEHOLDER, m_placeholder);
}

BOOL CLVEditDemographicsDlg::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    // Ends the dialog before any child window exists, so m_tree and m_area are still null on this
    // path.
    if (m_shown.empty()) {
        NUIWndUtils::MessageBoxW(kEditDemoNoPatient, kEditDemoCaption, kEditDemoWarning, this);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_help.InitSizing(100, 100, 100, 100);
    m_ok.InitSizing(100, 100, 100, 100);
    m_cancel.InitSizing(100, 100, 100, 100);

    // The placeholder marks in the template where the splitter goes; it gives up its rectangle and
    // is removed.
    const CRect place = CUIWndMove::RemoveControl(&m_placeholder);
    m_splitter = std::make_unique<CUISplitterEx>();
    m_splitter->Create(WS_CHILD | WS_VISIBLE, place, this, false, kEditDemoTreeShare, CUISplitterEx::SIZE_FIXED);
    m_splitter->ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);

    // The tree copies the list of pointers, so patients added to m_shown after this point would
    // not appear in it.
    m_tree = std::make_unique<CLVInfoTree>(m_shown);
    // Three cases: without a given area the dialog makes a read-only one; with wrap it makes a
    // CLVInfoArea around the given one; otherwise the given area is used directly and m_made stays
    // empty, so that the destructor doesn't delete the caller's object.
    if (!m_given)
        m_made = std::make_unique<CLVReadOnlyArea>();
    else if (m_wrap)
        m_made = std::make_unique<CLVInfoArea>(m_given);
    m_area = m_made ? m_made.get() : m_given;

    // The area first: selecting the first item in the tree shows its object there.
    m_area->Create(m_splitter.get());
    // The tree must be a child of the splitter and the splitter a child of this dialog, because
    // the tree looks for its owner exactly two parents up.
    m_tree->Create(m_splitter.get(), m_current);
    m_tree->BringWindowToTop();
    m_tree->ShowWindow(SW_SHOW);
    m_area->ShowWindow(SW_SHOW);
    m_splitter->SetChildren(m_tree.get(), m_area, false);
    m_splitter->InitSizing(0, 0, 100, 100);

    if (m_moduleInfo && m_moduleInfo->HasRecord())
        InitDialog(m_moduleInfo->GetKeyUser(), L"EditDemographicsDlgSize", true);

    // Written when the dialog opens, whether or not the user later presses OK. A patient's first
    // study stands for the patient, and one without studies gets no entry: three patients, one of
    // them empty, give two entries.
    const CString audit = CUIMsgStr(m_given ? kEditDemoEditAudit : kEditDemoReadOnlyAudit, 0).ToString();
    for (const CDPatient* patient : m_shown)
        if (patient->GetStudyCount() > 0) NLVCommonUtils::LogAuditTrail(audit, *patient->GetStudy(0), true);
    return TRUE;
}

void CLVEditDemographicsDlg::OnOK() {
    if (!m_given) {
        EndDialog(IDOK);
        return;
    }
    // UpdateData returns FALSE when a field fails its validation; the dialog then stays open with
    // nothing stored.
    if (!m_given->UpdateData(TRUE)) return;
    // Return pressed in a field reaches here too; only the button itself goes on unasked.
    const CWnd* focus = GetFocus();
    if ((!focus || focus->GetSafeHwnd() != m_ok.GetSafeHwnd()) &&
        NUIWndUtils::MessageBoxW(kEditDemoConfirm, kEditDemoCaption, kEditDemoOkCancel | kEditDemoWarning, this) !=
            IDOK)
        return;
    // Goes through m_area, which is either the given area or the wrapper that forwards to it. It
    // must come before StoreChanges, which sees just what has reached the copied objects.
    m_area->ApplyChanges();
    StoreChanges();
    EndDialog(IDOK);
}

void CLVEditDemographicsDlg::OnCancel() { EndDialog(IDCANCEL); }

void CLVEditDemographicsDlg::StoreChanges() {
    // After InitFromWorklist there is no source: the edits already sit in
    // the loaded trees. Read-only, nothing was copied.
    if (!m_source || !m_given || m_shown.empty()) return;
    const CDPatient* copy = m_shown.front();
    if (copy == m_source) return;
    if (copy->GetDataStatus() != NDcm::dataUnchanged) m_source->InsertSet(copy->GetOverrideSet());
    // The smaller count bounds each loop, so a source that has gained or lost entries at a level
    // isn't read past its end.
    const int studies = std::min(copy->GetStudyCount(), m_source->GetStudyCount());
    for (int s = 0; s < studies; ++s) {
        const CDStudy* copyStudy = copy->GetStudy(s);
        CDStudy* study = m_source->GetStudy(s);
        if (copyStudy->GetDataStatus() != NDcm::dataUnchanged) study->InsertSet(copyStudy->GetOverrideSet());
        const int seriesCount = std::min(copyStudy->GetSeriesCount(), study->GetSeriesCount());
        for (int r = 0; r < seriesCount; ++r) {
            const CDSeries* copySeries = copyStudy->GetSeries(r);
            CDSeries* series = study->GetSeries(r);
            if (copySeries->GetDataStatus() != NDcm::dataUnchanged) series->InsertSet(copySeries->GetOverrideSet());
            const int images = std::min(copySeries->GetImageCount(), series->GetImageCount());
            for (int k = 0; k < images; ++k) {
                const CDImage* copyImage = copySeries->GetImage(k);
                // An unedited image is skipped, which leaves the caller's object and its changed
                // mark as they were.
                if (copyImage->GetDataStatus() == NDcm::dataUnchanged) continue;
                CDImage* image = series->GetImage(k);
                image->Merge(copyImage);
                // Marks the caller's image itself as changed, so that its status shows the merged
                // edit.
                image->MarkChanged(true);
            }
        }
    }
}
