// The query dialog: field editors stacked above the buttons, the kept query
// offered and refreshed on OK.
#include "queuegrid/dialogs/dlgquery.h"

#include "queuegrid/dialogs/querykeeper.h"
#include "queuegrid/header/wlqueryctrl.h"

#include "basecraft/datetime.h"
#include "widgetry/messageboxes.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace {

constexpr unsigned int kEmptyQueryText = 10156;
constexpr unsigned int kQueryCaption = 10157;
constexpr unsigned int kExclamationOk = 48;

// The tag as eight lower-case hexadecimal digits: the editor window's name.
CString QueryEditorName(unsigned long tag) {
    std::wostringstream text;
    text << Hexify(tag, 8);
    return CString(text.str().c_str());
}

void MoveQueryDlgControl(CWnd* wnd, int dx, int dy) {
    // GetWindowRect answers in screen coordinates while MoveWindow takes the parent's client
    // coordinates, hence the conversion before the offset is added.
    CRect r;
    wnd->GetWindowRect(&r);
    wnd->GetParent()->ScreenToClient(&r);
    wnd->MoveWindow(r.left + dx, r.top + dy, r.Width(), r.Height());
}

} // namespace

BEGIN_MESSAGE_MAP(CUIWLDlgQuery, CUIDialogEx)
ON_BN_CLICKED(CUIWLDlgQuery::kClearButton, OnClear)
END_MESSAGE_MAP()

CUIWLDlgQuery::CUIWLDlgQuery(CWnd* parent, bool allowEmpty, bool noKeep, EKeepQuery mode)
    : CUIDialogEx(kTemplate, parent, false), m_noKeep(noKeep), m_allowEmpty(allowEmpty), m_keepMode(mode) {}

CUIWLDlgQuery::~CUIWLDlgQuery() { DestroyEditors(); }

// Destroys each editor's window before deleting its object, then empties the vector, so that a
// repeated call finds nothing to delete twice. Both the destructor and OnInitDialog rely on this.
void CUIWLDlgQuery::DestroyEditors() {
    for (CUIWLQueryCtrl* editor : m_editors) {
        if (editor->GetSafeHwnd()) editor->DestroyWindow();
        delete editor;
    }
    m_editors.clear();
}

bool CUIWLDlgQuery::Set(const NDcm::CSet& query, const RGR<CUIWLTagDescription>& fields) {
    m_query.RemoveAll();
    m_query.Copy(query);
    m_fields = fields;
    if (!m_noKeep && m_keepMode == KeepQueryStored) CQueryKeeper::Instance()->FillQueryValues(&m_query, m_fields);
    // Before the dialog is shown there is no window to refresh; OnInitDialog then takes its values
    // from m_query and its editors from m_fields.
    if (GetSafeHwnd()) {
        UpdateData(FALSE);
        for (CUIWLQueryCtrl* editor : m_editors) editor->UpdateData(FALSE);
    }
    return true;
}

bool CUIWLDlgQuery::Get(NDcm::CSet* query) const {
    query->RemoveAll();
    query->Copy(m_query);
    return true;
}

void CUIWLDlgQuery::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kKeepCheck, m_keepCheck);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kClearButton, m_clear);
    DDX_Control(dx, kHelpButton, m_help);
    // DDX_Check exchanges an int, so the bool goes through a local. When data is being shown, the
    // local comes back unchanged and m_keep keeps its value.
    int keep = m_keep ? 1 : 0;
    DDX_Check(dx, kKeepCheck, keep);
    m_keep = keep != 0;
}

BOOL CUIWLDlgQuery::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    // m_editors outlives the window, so editors left from an earlier showing go before new ones
    // are created.
    DestroyEditors();

    CSize extent(0, 0);
    // Runs parallel to m_editors: a null field or one without an editor adds to neither. Fields A,
    // null, B give A index 0 and B index 1 in both, which the value loop below depends on.
    std::vector<NDcm::CTag> tags;
    for (const auto& field : m_fields) {
        if (!field) continue;
        const NDcm::CTag tag(static_cast<unsigned int>(field->GetTag()));
        CUIWLQueryCtrl* editor = CreateQueryCtrl(this, &extent, tag, field->GetDescription());
        if (!editor) continue;
        m_editors.push_back(editor);
        tags.push_back(tag);
        editor->SetWindowText(QueryEditorName(field->GetTag()));
    }

    if (extent.cx != 0 || extent.cy != 0) {
        CRect window;
        CRect client;
        GetWindowRect(&window);
        GetClientRect(&client);
        // The window only grows in width. An extent of 400 by 90 over a client width of 320 gains
        // 80, so the buttons move 80 right and 90 down; over a client width of 500 it gains 0.
        const int gained = std::max(0, static_cast<int>(extent.cx) - static_cast<int>(client.Width()));
        SetWindowPos(nullptr, 0, 0, window.Width() + gained, window.Height() + extent.cy, SWP_NOMOVE | SWP_NOZORDER);
        for (CWnd* button : {static_cast<CWnd*>(&m_ok), static_cast<CWnd*>(&m_cancel), static_cast<CWnd*>(&m_clear),
                             static_cast<CWnd*>(&m_help)})
            MoveQueryDlgControl(button, gained, extent.cy);
        // The keep box stays at its left position and only moves down with the buttons.
        MoveQueryDlgControl(&m_keepCheck, 0, extent.cy);
    }

    if (m_noKeep) {
        m_keepCheck.EnableWindow(FALSE);
        m_keepCheck.ShowWindow(SW_HIDE);
        // With m_keep false the kept values are not filled in below, whatever the mode says.
        m_keep = false;
    } else {
        m_keep = m_keepMode == KeepQueryStored ? CQueryKeeper::Instance()->IsKeepQuery() : m_keepMode == KeepQueryOn;
    }
    // Has to come before the loop below, which hands the values in m_query to the editors.
    if (m_keep) CQueryKeeper::Instance()->FillQueryValues(&m_query, m_fields);

    for (std::size_t i = 0; i < m_editors.size(); ++i) {
        CUIWLQueryCtrl* editor = m_editors[i];
        CRect r;
        editor->GetWindowRect(&r);
        ScreenToClient(&r);
        editor->MoveWindow(r.left, r.top, extent.cx, r.Height());
        editor->InitSizing(0, 0, 100, 0);
        // A tag without a value in m_query leaves its editor as it was created.
        if (const NDcm::CValue* value = m_query.FindValue(tags[i])) editor->SetValue(value);
    }
    m_ok.InitSizing(100, 100, 100, 100);
    m_cancel.InitSizing(100, 100, 100, 100);
    m_clear.InitSizing(100, 100, 100, 100);
    m_help.InitSizing(100, 100, 100, 100);
    m_keepCheck.InitSizing(0, 100, 0, 100);

    UpdateData(FALSE);
    for (CUIWLQueryCtrl* editor : m_editors) editor->UpdateData(FALSE);
    if (!m_editors.empty()) m_editors.front()->SetFocus();
    // FALSE tells Windows that the focus was set here; TRUE would let it move the focus to its own
    // default control.
    return FALSE;
}

void CUIWLDlgQuery::OnOK() {
    // Everything is read before m_query is touched: if the dialog or one editor rejects its input,
    // the dialog stays open and the earlier values remain.
    if (!UpdateData(TRUE)) return;
    for (CUIWLQueryCtrl* editor : m_editors)
        if (!editor->UpdateData(TRUE)) return;

    // The query is rebuilt from the editors alone, so a value whose tag has no editor is not
    // carried over.
    m_query.RemoveAll();
    for (CUIWLQueryCtrl* editor : m_editors) {
        // The element belongs to this loop once returned; the unique_ptr also frees it on the
        // paths that skip the field.
        const std::unique_ptr<NDcm::CElement> element(editor->GetElement());
        if (!element || element->IsEmpty()) continue;
        const CString text = element->GetValue().GetUnformattedString();
        // A lone * restricts nothing and adds no key. With * in every field the query therefore
        // counts as empty in the check below.
        if (text.IsEmpty() || text == L"*") continue;
        if (element->GetVR() == NDcm::EVR_PN)
            m_query.InsertValue(element->GetTag(), NWLQuery::ApplyPersonNameWildcard(text));
        else
            m_query.InsertValueFromSet(element->GetTag(), element->GetValue(), nullptr);
    }

    if (!m_allowEmpty && m_query.IsEmpty()) {
        NUIWndUtils::MessageBoxW(kEmptyQueryText, kQueryCaption, kExclamationOk, this, false);
        return;
    }
    // The values are stored even when the keep box is clear; the box's state goes to the keeper
    // separately.
    if (!m_noKeep) {
        CQueryKeeper* keeper = CQueryKeeper::Instance();
        keeper->SetKeepQuery(m_keep);
        keeper->StoreQueryValues(m_query);
    }
    EndDialog(IDOK);
}

void CUIWLDlgQuery::OnClear() {
    // The keep box as the user left it: showing the data again must not undo it.
    UpdateData(TRUE);
    // Only the editors are emptied. m_query keeps its values until OnOK rebuilds it, so Clear
    // followed by Cancel leaves them in place.
    for (CUIWLQueryCtrl* editor : m_editors) editor->Clear();
    UpdateData(FALSE);
    for (CUIWLQueryCtrl* editor : m_editors) editor->UpdateData(FALSE);
}
