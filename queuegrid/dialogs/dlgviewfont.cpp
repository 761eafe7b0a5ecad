// The font condition dialog: the tag edit over its placeholder, the item
// kind by its name and the value in display form, written into the font on
// OK with the value in its DICOM form.
#include "queuegrid/dialogs/dlgviewfont.h"

#include "queuegrid/header/wlfont.h"

#include "basecraft/bitmask.h"
#include "platform/ui/resources.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/edittag.h"
#include "widgetry/messageboxes.h"

namespace {

// Edits the condition of one font: OnInitDialog converts the stored value to display form for its
// tag, and OnOK converts the typed text back with the tag chosen by then. Kind and value pass
// through the data exchange, while the tag is read directly from the tag edit. Both checks in OnOK
// precede the first write, so a refused OK changes nothing in the font.
constexpr unsigned int kFontNoTagText = 10184;
constexpr unsigned int kFontConditionCaption = 10185;
constexpr unsigned int kFontNoValueText = 10186;
constexpr unsigned int kFontNewConditionTitle = 10214;
constexpr unsigned int kFontConditionTitle = 10215;
constexpr unsigned int kFontExclamationOk = 48;
// The tag picker offers the fields of these information levels.
constexpr unsigned long kFontTagLevels = 3;

// Two values mean "no condition": 0 and kNoTag. Both have to be tested before a stored number is
// made into a tag.
bool HasNoFontCondition(unsigned long tag) { return tag == 0 || tag == CUIWLFont::kNoTag; }

} // namespace

CUIDlgViewFont::CUIDlgViewFont(CWnd* parent, CUIWLFont* font) : CUIDialogEx(kTemplate, parent, false), m_font(font) {}

// Placed where CUIEditTag is complete, since the header's forward declaration is not enough for
// the unique_ptr to delete it.
CUIDlgViewFont::~CUIDlgViewFont() = default;

void CUIDlgViewFont::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    // Bound only until the tag edit takes its place; the exchanges in UpdateData come after that.
    if (!m_tagEdit) DDX_Control(dx, kTagPlaceholder, m_placeholder);
    DDX_Control(dx, kKindEdit, m_kindEdit);
    DDX_Control(dx, kValueEdit, m_valueEdit);
    // The three labels have consecutive control ids, 10125 to 10127, in the order of the array.
    for (int i = 0; i < 3; ++i) DDX_Control(dx, 10125 + i, m_labels[i]);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kHelpButton, m_help);
    DDX_Text(dx, kKindEdit, m_kind);
    DDX_Text(dx, kValueEdit, m_value);
}

BOOL CUIDlgViewFont::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    for (CUIWndMove* control : {static_cast<CUIWndMove*>(&m_placeholder), static_cast<CUIWndMove*>(&m_kindEdit),
                                static_cast<CUIWndMove*>(&m_valueEdit), static_cast<CUIWndMove*>(&m_labels[0]),
                                static_cast<CUIWndMove*>(&m_labels[1]), static_cast<CUIWndMove*>(&m_labels[2]),
                                static_cast<CUIWndMove*>(&m_ok), static_cast<CUIWndMove*>(&m_cancel),
                                static_cast<CUIWndMove*>(&m_help)})
        control->InitSizing(0, 0, 0, 0);

    // A null font is treated like one without a condition, so the dialog still opens with empty
    // fields.
    const unsigned long condition = m_font ? m_font->m_conditionTag : CUIWLFont::kNoTag;
    // A font without condition offers empty fields: (0000,0000) is no tag to choose.
    const NDcm::CTag tag = HasNoFontCondition(condition) ? NDcm::CTag() : NDcm::CTag(static_cast<unsigned int>(condition));
    m_tagEdit =
        NVevavAzo::CUIEditTag::CreateInPlaceOf(&m_placeholder, tag, CBitMaskT<unsigned long>(kFontTagLevels), this);

    if (m_font) {
        m_kind = m_font->GetKindName();
        m_value = NVevavAzo::GetDisplayString(tag, m_font->m_conditionValue);
    }
    UpdateData(FALSE);
    CString caption;
    // Only 0 selects the title for a new condition; kNoTag, and with it a null font, gets the
    // other title.
    NUi::LoadStringW(condition == 0 ? kFontNewConditionTitle : kFontConditionTitle, &caption);
    SetWindowText(caption);
    return TRUE;
}

void CUIDlgViewFont::OnOK() {
    // A failed exchange or a null font returns before the base OnOK, so the dialog stays open.
    if (!UpdateData(TRUE) || !m_font) return;
    const NDcm::CTag tag = m_tagEdit ? m_tagEdit->m_tag : NDcm::CTag();
    if (tag.IsUndefined()) {
        NUIWndUtils::MessageBoxW(kFontNoTagText, kFontConditionCaption, kFontExclamationOk, this, false);
        return;
    }
    if (m_value.IsEmpty()) {
        NUIWndUtils::MessageBoxW(kFontNoValueText, kFontConditionCaption, kFontExclamationOk, this, false);
        return;
    }
    m_font->SetKindByName(m_kind);
    m_font->m_conditionTag = static_cast<unsigned int>(tag);
    // The conversion depends on the tag, so it uses the newly chosen one, not the tag the font had
    // on opening.
    m_font->m_conditionValue = NVevavAzo::GetDicomString(tag, m_value);
    CUIDialogEx::OnOK();
}
