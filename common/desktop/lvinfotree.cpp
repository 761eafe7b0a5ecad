/*
 * Fills a tree control with patients, studies, series and objects, and asks the dialog before the
 * selection moves. Create stores the wanted selection and makes the window; OnInitDialog then
 * prepares the control and calls Fill, which ends by selecting an item. That selection already
 * sends the notification WindowProc catches, so the dialog's area has to exist before the tree is
 * created. Item data holds the object's address and the item's image tells its level; together
 * they are what OnSelChanging passes on.
 */
#include "common/desktop/lvinfotree.h"

#include "modelcore/dicomiod.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/otheriod.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "platform/oledatetime.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/treectrl.h"
#include "queuegrid/tree/wltreectrlex.h"
#include "tagwidgets/displayconv.h"
#include "widgetry/msgstr.h"

namespace {

constexpr unsigned kInfoTreeNoDescription = 30780;
constexpr unsigned kInfoTreeNoLabel = 30781;
constexpr unsigned kInfoTreeNoNumber = 30782;

// The images of the items: normal and selected, by kind.
struct SInfoTreeImages {
    int normal;
    int selected;
};
// The normal index is more than a picture: OnSelChanging reads the level from it, so the values
// for patient, study and series must differ from each other and from those of the object kinds.
constexpr SInfoTreeImages kInfoTreePatient{1, 0}, kInfoTreeStudy{3, 2}, kInfoTreeSeries{5, 4}, kInfoTreeImage{7, 6},
    kInfoTreeKeyNote{17, 16}, kInfoTreeReport{19, 18}, kInfoTreeState{21, 20}, kInfoTreeOther{23, 22};

HTREEITEM InfoTreeInsert(SECTreeCtrl* tree, HTREEITEM parent, const CString& text, SInfoTreeImages images,
                         const void* object) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    // The mask names the fields that count. Without TVIF_PARAM the object's address would not be
    // stored, and neither the search nor the selection change could find the object.
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    CString copy = text;
    insert.item.pszText = const_cast<wchar_t*>(copy.GetString());
    insert.item.iImage = images.normal;
    insert.item.iSelectedImage = images.selected;
    insert.item.lParam = reinterpret_cast<LPARAM>(object);
    return tree->InsertItem(&insert);
}

// Depth first, each item before its children.
HTREEITEM InfoTreeFind(SECTreeCtrl* tree, HTREEITEM item, DWORD_PTR data) {
    for (; item; item = tree->GetNextSiblingItem(item)) {
        if (tree->GetItemData(item) == data) return item;
        if (HTREEITEM found = InfoTreeFind(tree, tree->GetChildItem(item), data)) return found;
    }
    return nullptr;
}

} // namespace

CLVInfoTree::CLVInfoTree(const std::vector<CDPatient*>& patients) : CUIChildWndEx(IDD, nullptr), m_patients(patients) {}

CLVInfoTree::~CLVInfoTree() {
    if (m_hWnd) DestroyWindow();
}

bool CLVInfoTree::Create(CWnd* parent, DWORD_PTR selection) {
    // Must be set before the dialog is created, because OnInitDialog runs inside that call and
    // Fill reads it there.
    m_selection = selection;
    return CDialog::Create(IDD, parent) != FALSE;
}

CString CLVInfoTree::PatientText(const CDPatient& patient) {
    return NVevavAzo::GetDisplayString(NDcm::CTag(0x0010, 0x0010), patient.GetPatientName());
}

CString CLVInfoTree::StudyText(const CDStudy& study) {
    const CString description = study.GetDescription();
    return description.IsEmpty() ? CUIMsgStr(kInfoTreeNoDescription, 0).ToString() : description;
}

// Gives number and modality, then the description if there is one: series 3 of modality CT
// described as Thorax reads "3:CT Thorax". The number starts at 0 for a series that supplies none.
CString CLVInfoTree::SeriesText(const CDSeries& series) {
    int number = 0;
    series.GetSeriesNumber(&number);
    CString text;
    text.Format(L"%d:%s", number, series.GetModality().GetString());
    const CString description = series.GetDescription();
    if (!description.IsEmpty()) text += L" " + description;
    return text;
}

// The position counts from 1 in the order of the series and need not match the image number: a
// first image numbered 12 reads "1 : 12".
CString CLVInfoTree::ImageText(int position, const CDImage& image) {
    int number = 0;
    image.GetImageNumber(&number);
    CString text;
    text.Format(L"%d : %d", position, number);
    return text;
}

CString CLVInfoTree::ObjectLabel(const CDDicomIOD& object) {
    int number = 0;
    CString text;
    if (object.GetValue(NDcm::CTag(0x0020, 0x0013), &number))
        text.Format(L"%d", number);
    else
        text = CUIMsgStr(kInfoTreeNoNumber, 0).ToString();
    COleDateTime when;
    // Date and time are appended when the object yields a value for the pair of tags; otherwise
    // the label ends after the number.
    if (object.GetValue(NDcm::CTag(0x0008, 0x0023), NDcm::CTag(0x0008, 0x0033), &when))
        text += L" " + NVevavAzo::GetDisplayString(when);
    return text;
}

BOOL CLVInfoTree::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    if (m_patients.empty()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_tree = std::make_unique<CUITreeCtrlEx>();
    // If the control can't be attached the tree stays empty, and OnInitDialog returns before
    // anything uses it.
    if (!m_tree->SubclassTreeCtrlId(IDC_TREE, this)) return TRUE;
    m_tree->ModifyTreeCtrlStyles(0, TVS_HASLINES, 0, 0, FALSE);
    m_tree->ModifyListCtrlStyle(0, LVS_NOLABELWRAP, FALSE);
    // One column of the texts, as wide as the tree.
    CRect client;
    m_tree->GetClientRect(&client);
    // The column has to exist before Fill adds the items whose texts it shows.
    m_tree->InsertColumn(0, L"", LVCFMT_LEFT, client.Width());
    m_tree->InitSizing(0, 0, 100, 100);
    Fill();
    return TRUE;
}

void CLVInfoTree::Fill() {
    m_images = std::make_unique<CImageList>();
    m_images->Create(20, 20, ILC_COLOR32 | ILC_MASK, 24, 30);
    m_tree->SetImageList(m_images.get(), TVSIL_NORMAL);
    m_tree->SetImageList(m_images.get(), TVSIL_STATE);
    SECTreeCtrl* tree = m_tree.get();
    for (const CDPatient* patient : m_patients) {
        // Each insert returns the handle that its children need as parent, so the loops nest in
        // the order of the levels. Objects that are not images hang directly under their study,
        // after its series.
        HTREEITEM p = InfoTreeInsert(tree, TVI_ROOT, PatientText(*patient), kInfoTreePatient, patient);
        for (int s = 0; s < patient->GetStudyCount(); ++s) {
            const CDStudy* study = patient->GetStudy(s);
            HTREEITEM st = InfoTreeInsert(tree, p, StudyText(*study), kInfoTreeStudy, study);
            for (int i = 0; i < study->GetSeriesCount(); ++i) {
                const CDSeries* series = study->GetSeries(i);
                HTREEITEM se = InfoTreeInsert(tree, st, SeriesText(*series), kInfoTreeSeries, series);
                // Objects are stored through their CDDicomIOD base, the form in which the dialog
                // hands over its selection and casts item data back.
                for (int k = 0; k < series->GetImageCount(); ++k)
                    InfoTreeInsert(tree, se, ImageText(k + 1, *series->GetImage(k)), kInfoTreeImage,
                                   static_cast<const CDDicomIOD*>(series->GetImage(k)));
            }
            for (int i = 0; i < study->GetPresentationStateCount(); ++i) {
                const CDPresentationState* state = study->GetPresentationState(i);
                const CString label = state->GetPresentationLabel();
                InfoTreeInsert(tree, st, label.IsEmpty() ? CUIMsgStr(kInfoTreeNoLabel, 0).ToString() : label,
                               kInfoTreeState, static_cast<const CDDicomIOD*>(state));
            }
            for (int i = 0; i < study->GetStructuredReportCount(); ++i) {
                const CDDicomIOD* report = study->GetStructuredReport(i);
                InfoTreeInsert(tree, st, ObjectLabel(*report), kInfoTreeReport, report);
            }
            for (int i = 0; i < study->GetKeyNoteCount(); ++i) {
                const CDDicomIOD* note = study->GetKeyNote(i);
                InfoTreeInsert(tree, st, ObjectLabel(*note), kInfoTreeKeyNote, note);
            }
            for (int i = 0; i < study->GetOtherIODCount(); ++i) {
                const CDDicomIOD* other = study->GetOtherIOD(i);
                InfoTreeInsert(tree, st, other->GetModality() + L" " + ObjectLabel(*other), kInfoTreeOther, other);
            }
        }
    }
    // Zero is not searched for. An object that isn't in the tree is treated like no selection, and
    // the first patient is chosen.
    HTREEITEM chosen = m_selection ? InfoTreeFind(tree, tree->GetRootItem(), m_selection) : nullptr;
    tree->SelectItem(chosen ? chosen : tree->GetRootItem());
}

LRESULT CLVInfoTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam) {
        const auto* info = reinterpret_cast<const NMTREEVIEWW*>(lParam);
        // Other notifications arrive here too and may carry a smaller structure, so nothing beyond
        // the common header is read until the sender and the code are known.
        if (info->hdr.idFrom == IDC_TREE && info->hdr.code == TVN_SELCHANGINGW)
            return OnSelChanging(info->itemNew.iImage, static_cast<DWORD_PTR>(info->itemNew.lParam)) ? 0 : 1;
    }
    return CUIChildWndEx::WindowProc(message, wParam, lParam);
}

// The splitter is the parent and the dialog the grandparent. Without an owner there, the change is
// allowed, as there is no area to ask.
bool CLVInfoTree::OnSelChanging(int image, DWORD_PTR data) {
    CWnd* parent = GetParent();
    auto* owner = parent ? dynamic_cast<ILVInfoTreeOwner*>(parent->GetParent()) : nullptr;
    if (!owner) return true;
    // An image of 1, 3 or 5 means patient, study or series; any other, such as 17 for a key note,
    // means an object.
    const ILVInfoTreeOwner::ELevel level = image == kInfoTreePatient.normal  ? ILVInfoTreeOwner::levelPatient
                                           : image == kInfoTreeStudy.normal  ? ILVInfoTreeOwner::levelStudy
                                           : image == kInfoTreeSeries.normal ? ILVInfoTreeOwner::levelSeries
                                                                             : ILVInfoTreeOwner::levelObject;
    return owner->UpdateInfo(level, data);
}
