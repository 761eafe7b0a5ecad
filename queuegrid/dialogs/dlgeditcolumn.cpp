// The column dialog: a tag edit over its placeholder, the title and the
// alignment; a tag typed or picked gives the column its description as title.
#include "queuegrid/dialogs/dlgeditcolumn.h"

#include "basecraft/bitmask.h"
#include "tagstream/tag.h"
#include "tagwidgets/edittag.h"
#include "tagwidgets/translator.h"
#include "widgetry/messageboxes.h"

namespace {

constexpr unsigned int kEditColumnNoTagText = 10153;
constexpr unsigned int kEditColumnCaption = 10154;
constexpr unsigned int kEditColumnNoTitleText = 10155;
constexpr unsigned int kEditColumnExclamationOk = 48;

// A column's format beyond its alignment; the rows are drawn without regard to it.
constexpr int kEditColumnFormatExtra = 0x1000;

// Column alignments (0 left, 1 right, 2 centre) and the radio buttons' order (left, centre, right).
int ColumnRadioOfAlignment(int alignment) {
    const int plain = alignment & ~kEditColumnFormatExtra;
    return plain == 2 ? 1 : plain == 1 ? 2 : 0;
}
int ColumnAlignmentOfRadio(int radio) { return radio == 1 ? 2 : radio == 2 ? 1 : 0; }

} // namespace

BEGIN_MESSAGE_MAP(CDlgEditColumn, CUIDialogEx)
ON_BN_CLICKED(CDlgEditColumn::kTitleFromTagButton, OnTitleFromTag)
ON_EN_CHANGE(CDlgEditColumn::kTagEdit, OnTitleFromTag)
END_MESSAGE_MAP()

CDlgEditColumn::CDlgEditColumn(CWnd* parent, unsigned long options)
    : CUIDialogEx(kTemplate, parent, false), m_options(options) {}

CDlgEditColumn::CDlgEditColumn(CWnd* parent, unsigned long tag, const CString& title, int alignment,
                               unsigned long options)
    : CUIDialogEx(kTemplate, parent, false), m_tag(tag), m_title(title), m_alignment(alignment), m_options(options),
      m_radio(ColumnRadioOfAlignment(alignment)) {}

CDlgEditColumn::~CDlgEditColumn() = default;

void CDlgEditColumn::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    // Once replaced, the id belongs to the tag edit.
    if (!m_tagEdit) DDX_Control(dx, kTagEdit, m_placeholder);
    DDX_Control(dx, kTitleEdit, m_titleEdit);
    DDX_Control(dx, kAlignLeft, m_left);
    DDX_Control(dx, kAlignCentre, m_centre);
    DDX_Control(dx, kAlignRight, m_right);
    DDX_Control(dx, kTitleFromTagButton, m_fromTag);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kHelpButton, m_help);
    DDX_Text(dx, kTitleEdit, m_title);
    DDX_Radio(dx, kAlignLeft, m_radio);
}

BOOL CDlgEditColumn::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    for (CUIWndMove* control :
         {static_cast<CUIWndMove*>(&m_placeholder), static_cast<CUIWndMove*>(&m_titleEdit),
          static_cast<CUIWndMove*>(&m_left), static_cast<CUIWndMove*>(&m_centre), static_cast<CUIWndMove*>(&m_right),
          static_cast<CUIWndMove*>(&m_fromTag), static_cast<CUIWndMove*>(&m_ok), static_cast<CUIWndMove*>(&m_cancel),
          static_cast<CUIWndMove*>(&m_help)})
        control->InitSizing(0, 0, 0, 0);
    m_tagEdit = NVevavAzo::CUIEditTag::CreateInPlaceOf(&m_placeholder, NDcm::CTag(static_cast<unsigned int>(m_tag)),
                                                       CBitMaskT<unsigned long>(m_options), this);
    UpdateData(FALSE);
    return TRUE;
}

void CDlgEditColumn::OnTitleFromTag() {
    if (!m_tagEdit || !m_tagEdit->GetSafeHwnd()) return;
    m_tag = m_tagEdit->m_tag.GetValue();
    m_titleEdit.SetWindowText(NVevavAzo::GetTagDescription(m_tagEdit->m_tag).GetString());
}

void CDlgEditColumn::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (m_tagEdit) m_tag = m_tagEdit->m_tag.GetValue();
    if (NDcm::CTag(static_cast<unsigned int>(m_tag)).IsUndefined()) {
        NUIWndUtils::MessageBoxW(kEditColumnNoTagText, kEditColumnCaption, kEditColumnExclamationOk, this, false);
        return;
    }
    m_title.TrimRight();
    if (m_title.IsEmpty()) {
        NUIWndUtils::MessageBoxW(kEditColumnNoTitleText, kEditColumnCaption, kEditColumnExclamationOk, this, false);
        m_titleEdit.SetFocus();
        m_titleEdit.SetSel(0, -1);
        return;
    }
    m_alignment = ColumnAlignmentOfRadio(m_radio);
    // Not the base's OK: that would read the untrimmed title back.
    EndDialog(IDOK);
}
