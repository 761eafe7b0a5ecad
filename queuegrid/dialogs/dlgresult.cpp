// The result dialog: the operation's message above one row per item that
// carries a result message, with the item's patient and study.
#include "queuegrid/dialogs/dlgresult.h"

#include "orderlink/listctrl/riscmd.h"

#include "platform/ui/dc.h"
#include "tagstream/dictionary.h"
#include "tagstream/set.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/translator.h"
#include "widgetry/msgstr.h"

#include <array>
#include <utility>

namespace {

// The message a RIS command stores with each item it reports on, then the
// patient and study the item belongs to.
constexpr std::array<unsigned long, 4> kResultColumnTags = {0x31091011, 0x00100010, 0x00080020, 0x00081030};

} // namespace

CString GetTagDisplayText(unsigned long tag, const NDcm::CSet& set, const NDcm::CSet* second) {
    NDcm::CTag key(static_cast<unsigned int>(tag));
    if (second) key = NDcm::GetNormalizedTag(key, *second);
    const NDcm::CValue* value = set.FindValue(key);
    return NVevavAzo::GetDisplayString(key, value ? value->GetUnformattedString() : CString());
}

CUIDlgResult::CUIDlgResult(CWnd* parent, unsigned int messageId, unsigned int captionId)
    : CUIDialogEx(kTemplate, parent, false), m_message(CUIMsgStr(messageId, 0)), m_caption(CUIMsgStr(captionId, 0)) {}

CUIDlgResult::CUIDlgResult(CWnd* parent, CString message, CString caption, bool)
    : CUIDialogEx(kTemplate, parent, false), m_message(std::move(message)), m_caption(std::move(caption)) {}

CUIDlgResult::~CUIDlgResult() = default;

void CUIDlgResult::SetItems(CRCmdStateItems* items) { m_items = ref_ptr<CRCmdStateItems>(items); }

void CUIDlgResult::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kMessageText, m_text);
    DDX_Control(dx, kItemList, m_list);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Text(dx, kMessageText, m_shown);
}

BOOL CUIDlgResult::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_text.InitSizing(0, 0, 100, 0);
    m_list.InitSizing(0, 0, 100, 100);
    m_ok.InitSizing(100, 100, 100, 100);

    m_shown = m_message;
    SetWindowText(m_caption);
    // The list takes its monitor group's font now rather than after this
    // returns, so that the columns are measured in the font they show.
    PerformRescale();
    FillList();
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    UpdateData(FALSE);
    return TRUE;
}

void CUIDlgResult::FillList() {
    for (std::size_t i = 0; i < kResultColumnTags.size(); ++i) {
        const int column = static_cast<int>(i);
        const CString title = NVevavAzo::GetTagDescription(NDcm::CTag(static_cast<unsigned int>(kResultColumnTags[i])));
        m_list.InsertColumn(column, title, LVCFMT_LEFT);
        WidenColumn(column, title);
    }
    if (!m_items) return;

    for (int a = 0; a < m_items->GetSize(); ++a) {
        bool success = false;
        const NDcm::CSet* set = m_items->GetSet(a, &success);
        if (!set) continue;
        // An item without a message has nothing to report: no row, and the
        // rows that follow keep their own values.
        const CString message = GetTagDisplayText(kResultColumnTags[0], *set);
        if (message.IsEmpty()) continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), message);
        if (row < 0) continue;
        WidenColumn(0, message);
        for (std::size_t j = 1; j < kResultColumnTags.size(); ++j) {
            const CString text = GetTagDisplayText(kResultColumnTags[j], *set);
            if (text.IsEmpty()) continue;
            m_list.SetItemText(row, static_cast<int>(j), text);
            WidenColumn(static_cast<int>(j), text);
        }
    }
}

void CUIDlgResult::WidenColumn(int column, const CString& text) {
    int width = 0;
    {
        CClientDC dc(&m_list);
        width = static_cast<int>(dc.GetTextExtent(text).cx) + kColumnMargin;
    }
    if (m_list.GetColumnWidth(column) < width) m_list.SetColumnWidth(column, width);
}
