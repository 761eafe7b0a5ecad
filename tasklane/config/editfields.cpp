#include "tasklane/config/editfields.h"

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "tasklane/config/sourceeditor.h"
#include "tasklane/sources/source.h"
#include "widgetry/messageboxes.h"

#include <memory>
#include <string>

namespace NEditFields {

void ExchangeNumber(CDataExchange* dx, int id, DWORD& number) {
    CWnd* edit = dx->m_pDlgWnd->GetDlgItem(id);
    if (!edit) return dx->Fail();
    if (!dx->m_bSaveAndValidate) {
        edit->SetWindowText(std::to_wstring(number).c_str());
        return;
    }
    CString text;
    edit->GetWindowText(text);
    unsigned long long value = 0;
    for (const wchar_t c : text.Str()) {
        if (c < L'0' || c > L'9') return void(number = 0);
        value = value * 10 + static_cast<unsigned>(c - L'0');
        if (value > 0xFFFFFFFFull) return void(number = 0);
    }
    number = static_cast<DWORD>(value);
}

void FillSources(CListBox& list, const RGQ<CSource>& sources, bool display) {
    list.ResetContent();
    for (const auto& source : sources.Items())
        list.AddString((display ? source->GetDisplayString() : source->GetString()).GetString());
}

void CopySources(const RGQ<CSource>& from, RGQ<CSource>* to) {
    to->RemoveAll();
    for (const auto& source : from.Items()) to->Add(std::make_unique<CSource>(*source));
}

int SelectedLine(const CListBox& list, const wchar_t* caption, CWnd* owner) {
    const int line = list.GetCurSel();
    if (line >= 0 && line < list.GetCount()) return line;
    NUIWndUtils::MessageBoxI18N(L"No selection available", caption, kExclamationBox, owner);
    return -1;
}

bool EditSource(CWnd* parent, RGQ<CSource>* sources, int index, int listKind) {
    CSource edited = index < 0 ? CSource() : *sources->GetAt(index);
    if (NSourceEditor::Edit(parent, &edited, listKind) != IDOK) return false;
    if (index < 0)
        sources->Add(std::make_unique<CSource>(edited));
    else
        sources->Items()[static_cast<std::size_t>(index)] = std::make_unique<CSource>(edited);
    return true;
}

} // namespace NEditFields
