// The filter dialog: the tag edit over its placeholder, the switch and the
// initial values, written into the filter on OK.
#include "queuegrid/dialogs/dlgviewfilter.h"

#include "queuegrid/header/wlfilter.h"

#include "basecraft/bitmask.h"
#include "basecraft/strutil.h"
#include "tagwidgets/edittag.h"
#include "tagwidgets/translator.h"
#include "widgetry/messageboxes.h"

namespace {

// Runs one modal edit of a filter: OnInitDialog puts the tag edit in the placeholder's place and
// turns the filter's state into m_enabled and m_values, and OnOK turns them back. The tag travels
// outside the data exchange, read straight from the tag edit. OnOK makes its checks before its
// first write, so a refused OK leaves both the dialog open and the filter as it was.
constexpr unsigned int kFilterNoTagText = 10183;
constexpr unsigned int kFilterNoTagCaption = 10195;
constexpr unsigned int kFilterTagTakenText = 10173;
constexpr unsigned int kFilterTagTakenCaption = 10174;
constexpr unsigned int kFilterExclamationOk = 48;
// The tag picker offers the fields of these information levels.
constexpr unsigned long kFilterTagLevels = 3;
constexpr wchar_t kFilterLineBreak[] = L"\r\n";

} // namespace

CUIDlgViewFilter::CUIDlgViewFilter(CWnd* parent, RGR<CUIWLFilter>* filters, CUIWLFilter* filter)
    : CUIDialogEx(kTemplate, parent, false), m_filters(filters), m_filter(filter) {}

// Defined here because the header only forward-declares CUIEditTag, and the unique_ptr needs the
// complete type to delete it.
CUIDlgViewFilter::~CUIDlgViewFilter() = default;

void CUIDlgViewFilter::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    // The base OnInitDialog runs the first exchange, before the tag edit exists; later exchanges
    // must leave the replaced placeholder alone.
    if (!m_tagEdit) DDX_Control(dx, kTagPlaceholder, m_placeholder);
    DDX_Control(dx, kEnabledCheck, m_enabledCheck);
    DDX_Control(dx, kValuesEdit, m_valuesEdit);
    DDX_Control(dx, kValuesLabel, m_valuesLabel);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kHelpButton, m_help);
    DDX_Check(dx, kEnabledCheck, m_enabled);
    DDX_Text(dx, kValuesEdit, m_values);
}

BOOL CUIDlgViewFilter::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    for (CUIWndMove* control :
         {static_cast<CUIWndMove*>(&m_placeholder), static_cast<CUIWndMove*>(&m_enabledCheck),
          static_cast<CUIWndMove*>(&m_valuesEdit), static_cast<CUIWndMove*>(&m_valuesLabel),
          static_cast<CUIWndMove*>(&m_ok), static_cast<CUIWndMove*>(&m_cancel), static_cast<CUIWndMove*>(&m_help)})
        control->InitSizing(0, 0, 0, 0);

    const NDcm::CTag tag = m_filter ? NDcm::CTag(static_cast<unsigned int>(m_filter->GetTag())) : NDcm::CTag();
    m_tagEdit =
        NVevavAzo::CUIEditTag::CreateInPlaceOf(&m_placeholder, tag, CBitMaskT<unsigned long>(kFilterTagLevels), this);

    if (m_filter) {
        m_enabled = m_filter->IsEnabled() ? 1 : 0;
        // "*" on a line of its own; no empty first line when it is the only one.
        RG<CString> lines = m_filter->GetInitial();
        // Values CT and MR with the flag set show as three lines: CT, MR and *.
        if (m_filter->IsInitialSet()) lines.Add(L"*");
        m_values = NGStrUtil::Join(lines, kFilterLineBreak);
    }
    // The first exchange ran before these members were filled, so a second one has to bring them
    // to the controls.
    UpdateData(FALSE);
    return TRUE;
}

void CUIDlgViewFilter::OnOK() {
    if (!UpdateData(TRUE) || !m_filter) return;
    const NDcm::CTag tag = m_tagEdit ? m_tagEdit->m_tag : NDcm::CTag();
    if (tag.IsUndefined()) {
        NUIWndUtils::MessageBoxW(kFilterNoTagText, kFilterNoTagCaption, kFilterExclamationOk, this, false);
        return;
    }
    const unsigned long value = static_cast<unsigned int>(tag);
    if (m_filters) {
        for (const auto& other : *m_filters) {
            // The filter itself is skipped by identity, so confirming an unchanged tag is not
            // taken for a duplicate.
            if (other && other.get() != m_filter.get() && other->GetTag() == value) {
                NUIWndUtils::MessageBoxW(kFilterTagTakenText, kFilterTagTakenCaption, kFilterExclamationOk, this, false);
                return;
            }
        }
    }
    m_filter->SetTag(value);
    m_filter->SetDescription(NVevavAzo::GetTagDescription(tag));
    m_filter->Enable(m_enabled == 1);
    // Edits of some toolkits break lines with "\n" alone.
    CString text = m_values;
    // Must come before Split, which cuts at "\r\n" only: "CT\nMR" would otherwise stay one value.
    NGStrUtil::InsertCRs(&text);
    RG<CString> pieces;
    NGStrUtil::Split(&pieces, text, kFilterLineBreak);
    RG<CString> initial;
    for (CString piece : pieces) {
        // Works on a copy and strips spaces at the ends only, so " CT " becomes "CT" and inner
        // spaces stay.
        piece.Trim(L' ');
        // A blank line (a Return typed last, say) is no value.
        if (!piece.IsEmpty()) initial.Add(piece);
    }
    // When no line holds a value this passes an empty list; a "*" line goes in like the other
    // values.
    m_filter->SetInitial(initial);
    CUIDialogEx::OnOK();
}
