// The settings a worklist view gets when nothing is stored, the default
// patient and study views, and the factories of new views.
#include "queuegrid/control/wlview.h"

#include "basecraft/guidgen.h"
#include "orderlink/rismetalistitem.h"
#include "tagwidgets/translator.h"
#include "widgetry/wndutils.h"

namespace {


// Fills a worklist view with built-in settings and makes new views. The default methods each
// replace one part of the view, and the reading code calls them for a part that its key does not
// hold. Filters, query fields and the study header depend on m_patientRoot, so it has to be set
// before they run. Patient and study views go through RetrieveDefault in their constructor and
// therefore leave it with settings, a description and uids in place.
struct CDefaultViewColumn {
    unsigned long tag;
    int width;
    int format;
};

// Columns appear in the order of the list. They get an empty text, so the tag is all that tells
// them apart here. Callers pass the result on with get(): the returned reference lives until the
// end of that statement, long enough for the view's list to take the header.
ref_ptr<CUIWLHeaderData> MakeDefaultHeader(ERisItem kind, std::initializer_list<CDefaultViewColumn> columns) {
    ref_ptr<CUIWLHeaderData> header(new CUIWLHeaderData(kind));
    for (const CDefaultViewColumn& c : columns) header->AddColumn(new CUIWLColumn(c.tag, CString(), c.width, c.format));
    return header;
}

// The DICOM tag of the patient's name, which is also the first column of the default worklist and
// patient headers.
constexpr unsigned long kDefaultSortTag = 0x00100010;

} // namespace

bool CUIWLView::DefaultSorting() {
    m_sortAllowed = true;
    m_sortType = VST_HEADERS;
    // Cleared first, so that calling this on a view that already has sort keys leaves exactly one.
    m_sortInitial.RemoveAll();
    m_sortInitial.Add(CWLSortInfo{kDefaultSortTag, false});
    return true;
}

bool CUIWLView::DefaultFilters() {
    m_filters.RemoveAll();
    const std::initializer_list<unsigned long> patientTags = {0x00100040};
    const std::initializer_list<unsigned long> studyTags = {0x00080061, 0x31091008, 0x31091009};
    // Both lists are named objects because a braced list cannot be an operand of the conditional.
    // A patient view gets one filter, on the patient's sex; a study view gets three.
    for (unsigned long tag : m_patientRoot ? patientTags : studyTags) {
        CUIWLFilter* filter = new CUIWLFilter(tag, true);
        filter->SetDescription(WLTagDescription(tag));
        m_filters.Add(filter);
    }
    return true;
}

bool CUIWLView::DefaultQuery() {
    // RetrieveQuery comes here after it has read its flags, so these two assignments win over
    // stored values. m_queryEmptyAllowed is not touched and keeps what was read.
    m_doInitialQuery = false;
    m_queryAllowed = true;
    m_initialQuery.RemoveAll();
    m_queryFields.RemoveAll();
    RG<unsigned long> tags = {0x00100010, 0x00100020, 0x00100030, 0x00100040};
    // The four patient fields are asked for in both kinds of view. A study view adds six of the
    // study, which makes ten query fields.
    if (!m_patientRoot) {
        for (unsigned long tag : {0x00080020ul, 0x00080050ul, 0x00080090ul, 0x00081030ul, 0x00200010ul, 0x0032000Aul})
            tags.Add(tag);
    }
    for (unsigned long tag : tags) m_queryFields.Add(new CUIWLTagDescription(tag, WLTagDescription(tag)));
    m_observeTag = 0;
    m_observeValue.Empty();
    m_observeWarning.Empty();
    return true;
}

bool CUIWLView::DefaultFonts() {
    m_fonts.RemoveAll();
    m_fonts.Add(new CUIWLFont(RIS_ITEM_WORKLISTITEM, CString(), 0x800000));
    m_fonts.Add(new CUIWLFont(RIS_ITEM_PATIENT, CString(), 0x000080));
    // The colour is asked for once, when the defaults are made. After the fonts have been stored,
    // RetrieveFonts takes the stored lines and does not come here, so a later change of skin does
    // not reach such a view.
    const unsigned long windowText = NUIWndUtils::GetSkinSysColor(8);
    for (ERisItem kind : {RIS_ITEM_STUDY, RIS_ITEM_SERIES, RIS_ITEM_IMAGE, RIS_ITEM_RESULT, RIS_ITEM_INTERPRETATION})
        m_fonts.Add(new CUIWLFont(kind, CString(), windowText));
    return true;
}

bool CUIWLView::DefaultHeaders() {
    m_headers.RemoveAll();
    m_headers.Add(MakeDefaultHeader(RIS_ITEM_WORKLISTITEM, {{0x00100010, 200, 0}, {0x00100020, 150, 1}}).get());
    m_headers.Add(MakeDefaultHeader(RIS_ITEM_PATIENT,
                             {{0x00100010, 200, 0}, {0x00100020, 150, 0}, {0x00100030, 104, 0}, {0x00100040, 50, 0}})
                      .get());
    // Built in three steps because the patient columns belong in the middle. A patient view shows
    // 2 + 7 = 9 columns, as the patient has a header of its own; a study view shows 2 + 4 + 7 =
    // 13.
    ref_ptr<CUIWLHeaderData> study = MakeDefaultHeader(RIS_ITEM_STUDY, {{0x0032000A, 50, 0}, {0x00080020, 90, 0}});
    if (!m_patientRoot) {
        for (const CDefaultViewColumn& c : {CDefaultViewColumn{0x00100010, 200, 0}, CDefaultViewColumn{0x00100020, 150, 0},
                                        CDefaultViewColumn{0x00100030, 104, 0}, CDefaultViewColumn{0x00100040, 50, 0}})
            study->AddColumn(new CUIWLColumn(c.tag, CString(), c.width, c.format));
    }
    for (const CDefaultViewColumn& c : {CDefaultViewColumn{0x00081030, 200, 0}, CDefaultViewColumn{0x00080061, 50, 0},
                                    CDefaultViewColumn{0x00081050, 160, 0}, CDefaultViewColumn{0x00200010, 160, 0},
                                    CDefaultViewColumn{0x00080050, 150, 0}, CDefaultViewColumn{0x00080056, 50, 0},
                                    CDefaultViewColumn{0x00201208, 100, 1}})
        study->AddColumn(new CUIWLColumn(c.tag, CString(), c.width, c.format));
    m_headers.Add(study.get());
    m_headers.Add(MakeDefaultHeader(RIS_ITEM_SERIES, {{0x00200011, 60, 1}, {0x00080060, 35, 0}, {0x00201209, 60, 1}}).get());
    m_headers.Add(MakeDefaultHeader(RIS_ITEM_IMAGE,
                             {{0x00200013, 60, 1}, {0x00280010, 50, 1}, {0x00280011, 50, 1}, {0x00280008, 50, 1}})
                      .get());
    m_headers.Add(MakeDefaultHeader(RIS_ITEM_RESULT, {{0x40080040, 75, 0}, {0x40080300, 400, 0}}).get());
    m_headers.Add(MakeDefaultHeader(RIS_ITEM_INTERPRETATION, {{0x40080200, 75, 0}, {0x4008010C, 200, 0}}).get());
    return true;
}

bool CUIWLView::DefaultTags() { return true; }

IUIWLView* CUIWLView::NewDefault() { return new CUIWLView(); }

IUIWLView* CUIWLView::NewDefault(bool study, const CGUID& listUid) {
    // Both constructors run Retrieve, so the view is already filled when it is returned. The
    // caller gets a bare pointer and has to take it into a reference.
    if (study) return new CUIWLViewStudy(listUid);
    return new CUIWLViewPatient(listUid);
}

ref_ptr<IUIWLView> CUIWLView::NewDefault(IRisMetaListItem* item) {
    if (!item) return {};
    ref_ptr<CUIWLView> view;
    // Only the local and remote patient and study lists have a view class of their own; the other
    // known lists get a plain view. An unknown type gives an empty reference, which
    // CreateDefaultViews skips.
    switch (item->GetType()) {
    case RIS_LIST_PATIENTS_LOCAL:
    case RIS_LIST_PATIENTS_REMOTE:
        view = ref_ptr<CUIWLView>(new CUIWLViewPatient(CGUID()));
        break;
    case RIS_LIST_STUDIES_LOCAL:
    case RIS_LIST_STUDIES_REMOTE:
        view = ref_ptr<CUIWLView>(new CUIWLViewStudy(CGUID()));
        break;
    case RIS_LIST_PATIENTS_OTHER:
    case RIS_LIST_STUDIES_OTHER:
    case RIS_LIST_WORKLIST_MODALITY:
    case RIS_LIST_WORKLIST_UNREAD:
    case RIS_LIST_WORKLIST_UNVERIFIED:
    case RIS_LIST_WORKLIST_REVIEW:
    case RIS_LIST_PATIENTS_MULTI:
    case RIS_LIST_STUDIES_MULTI:
    case RIS_LIST_DICOM_WORKLIST:
        view = ref_ptr<CUIWLView>(new CUIWLView());
        break;
    default:
        return {};
    }
    // Replaces the list uid and description that the constructor chose, so that FindView can match
    // the view to this item. The view's own uid is left alone; CreateDefaultViews passes a new one
    // to InitEx.
    view->m_listUid = item->GetUID();
    view->m_description = item->GetDescription();
    return ref_ptr<IUIWLView>(view.get());
}

// The default patient and study views.

namespace {

constexpr CUIWLView::CDefaultIdentity kDefaultPatientView{L"Local Patients", L"Local Patients", L"1.2.999.31.4107.1.1.1",
                                            L"1.2.999.31.4107.3.1"};
constexpr CUIWLView::CDefaultIdentity kDefaultStudyView{L"Local Studies", L"Remote Studies", L"1.2.999.31.4107.1.2.1",
                                          L"1.2.999.31.4107.3.2"};

} // namespace

bool CUIWLView::RetrieveDefault(const CGUID& listUid, const CDefaultIdentity& identity) {
    // Called with its class name so that CUIWLViewDefault::Retrieve, which leads here, is not
    // entered again without end.
    const bool read = CUIWLView::Retrieve();
    if (!read) m_doInitialQuery = true;
    if (listUid.IsValid()) {
        if (m_description.IsEmpty()) m_description = identity.listDescription;
        // A view for a given list gets a new uid at each call, also when one was just read from
        // the key. If none can be made, the method returns before anything is stored.
        m_uid = CGUID::GenerateUID(OSTREL_UID_DATA_WORKLIST);
        if (!m_uid.IsValid()) return false;
        m_listUid = listUid;
        if (!read) ClearInitialQuery();
    } else {
        if (m_description.IsEmpty()) m_description = identity.localDescription;
        // Without a list the view takes the fixed uids of its identity, so it is the same view on
        // each run.
        m_uid = CGUID(identity.uid);
        m_listUid = CGUID(identity.listUid);
    }
    // Does nothing and returns true as long as no key is bound; with a key, the identity chosen
    // above is written along with the settings.
    Store();
    return true;
}

CUIWLViewDefault::CUIWLViewDefault(const CGUID& listUid, bool patientRoot, const CDefaultIdentity& identity)
    : m_defaultListUid(listUid), m_identity(identity) {
    // Has to come before Retrieve, which may call the default methods that branch on it. The list
    // uid and identity are needed there too and are set by the initialisers.
    m_patientRoot = patientRoot;
    CUIWLViewDefault::Retrieve();
}

bool CUIWLViewDefault::Retrieve() { return RetrieveDefault(m_defaultListUid, m_identity); }

// The constructor has already given the view a description, so Init puts that of the parent key
// behind it in brackets, until a description stored in the key replaces both.
bool CUIWLViewDefault::InitView(CGKeyEnumParent* parent) { return Init(parent, L"View"); }

bool CUIWLViewDefault::DefaultQuery() {
    CUIWLView::DefaultQuery();
    // Set after the base method, which clears the flag.
    m_doInitialQuery = true;
    return true;
}

CUIWLViewPatient::CUIWLViewPatient(const CGUID& listUid) : CUIWLViewDefault(listUid, true, kDefaultPatientView) {}

CUIWLViewStudy::CUIWLViewStudy(const CGUID& listUid) : CUIWLViewDefault(listUid, false, kDefaultStudyView) {}
