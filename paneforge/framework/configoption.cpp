/*
 * Offers a fixed set of texts in a combo box and stores the chosen one. The box is found and
 * filled at display time; the choice is not collected in data exchange but read from the box when
 * BasicToRegistry runs. For that, FillCombo marks the item modified, and FromRegistry clears the
 * mark, so reading has to come before InitDisplay. The localised variant keeps two parallel lists,
 * where the same index links an option to its display text.
 */
#include "paneforge/framework/configoption.h"

#include "paneforge/framework/uipropertypage.h"
#include "platform/ui/controls.h"
#include "widgetry/txttranslator.h"

namespace {

// A null array gives an empty list, as does one that starts with the terminator.
RG<CString> ListOf(const wchar_t* const* texts) {
    RG<CString> list;
    for (const wchar_t* const* t = texts; t && *t; ++t) list.Add(CString(*t));
    return list;
}

int IndexOf(const RG<CString>& list, const CString& text) {
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i] == text) return i;
    return -1;
}

CString ItemText(CWnd* combo, int index) {
    const auto length = combo->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    // Covers an empty entry (0) as well as an error, which is negative.
    if (length <= 0) return CString();
    // The reported length leaves out the terminating null that CB_GETLBTEXT also writes, hence one
    // more character here and the cut back to length below.
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    combo->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<std::size_t>(length));
    return CString(std::move(buffer));
}

} // namespace

CUIConfigOption::CUIConfigOption(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                                 unsigned int companionId, LEVEL level, const wchar_t* defaultValue,
                                 const RG<CString>& options)
    : CUIConfigItem(page, key, std::move(tag), controlId, companionId, level), m_options(options),
      m_strDefault(defaultValue ? defaultValue : L"") {}

CUIConfigOption::CUIConfigOption(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                                 unsigned int companionId, LEVEL level, const wchar_t* defaultValue,
                                 const wchar_t* const* options)
    : CUIConfigOption(page, key, std::move(tag), controlId, companionId, level, defaultValue, ListOf(options)) {}

// The window handle is kept and checked on each use, because the box may not have been found yet
// or may already be destroyed with its page.
CWnd* CUIConfigOption::Combo() const { return m_hCombo && IsWindow(m_hCombo) ? CWnd::FromHandle(m_hCombo) : nullptr; }

bool CUIConfigOption::FillCombo(const RG<CString>& texts) {
    CWnd* combo = GetPage() ? GetPage()->GetDlgItem(static_cast<int>(GetControlId())) : nullptr;
    m_hCombo = combo ? combo->m_hWnd : nullptr;
    if (!combo) return false;
    // Marked so that OK always compares the box's text with the value read.
    SetModified(true);
    combo->SendMessage(CB_RESETCONTENT);
    for (const CString& text : texts) combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
    return true;
}

void CUIConfigOption::InitDisplay(LEVEL userLevel) {
    // FillCombo has to run first: it sets m_hCombo, without which SelectString finds no box.
    if (FillCombo(m_options)) SelectString(m_strValue);
    CUIConfigItem::InitDisplay(userLevel);
}

void CUIConfigOption::BasicFromRegistry() {
    m_strValue = Key().GetTagCString(GetTag(), m_strDefault, false, false);
    // Has no effect before the box is found; InitDisplay then makes the selection.
    SelectString(m_strValue);
}

void CUIConfigOption::BasicToRegistry() {
    CWnd* combo = Combo();
    // An item that was never displayed has no choice to store and writes nothing.
    if (!combo) return;
    CString text;
    combo->GetWindowText(text);
    if (text == m_strValue) return;
    if (!Key().SetTagCString(GetTag(), text, false)) ThrowWriteFailed();
}

int CUIConfigOption::SelectString(CString text) {
    CWnd* combo = Combo();
    if (!combo) return 0;
    // An empty text is looked for entry by entry. With the entries "A" and "" the second is
    // selected and 1 returned; with "A" alone the selection stays and the result is 0.
    if (text.IsEmpty()) {
        const auto count = static_cast<int>(combo->SendMessage(CB_GETCOUNT));
        if (count <= 0) return 1;
        for (int i = 0; i < count; ++i)
            if (ItemText(combo, i).IsEmpty()) {
                combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i));
                return 1;
            }
        return 0;
    }
    // The start index -1 makes the search cover the whole list from its first entry.
    const auto found =
        combo->SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString()));
    if (found == CB_ERR) return 0;
    combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(found));
    return 1;
}

// The option is recorded even without a box, and FillCombo shows it later.
void CUIConfigOption::AddString(CString text) {
    m_options.Add(text);
    if (CWnd* combo = Combo()) combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
}

void CUIConfigOption::DeleteString(CString text) {
    const int index = IndexOf(m_options, text);
    if (index < 0) return;
    m_options.RemoveAt(index);
    CWnd* combo = Combo();
    if (!combo) return;
    // Searched by text and not taken from index, since the place in the box need not match the
    // place in m_options.
    const auto found =
        combo->SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString()));
    if (found != CB_ERR) combo->SendMessage(CB_DELETESTRING, static_cast<WPARAM>(found));
}

void CUIConfigOption::UpdateString(CString oldText, CString newText) {
    if (oldText == newText) return;
    const int index = IndexOf(m_options, oldText);
    if (index < 0) return;
    m_options[index] = newText;
    CWnd* combo = Combo();
    if (!combo) return;
    // Fetched before the deletion, because deleting the selected entry drops the selection. The
    // new text goes in at the same place, so the old index still fits: with A, B, C and B selected
    // (1), renaming B to D deletes and inserts at 1 and selects 1 again. Without a selection the
    // index is -1, which selects nothing.
    const auto selected = combo->SendMessage(CB_GETCURSEL);
    const auto found =
        combo->SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(oldText.GetString()));
    if (found == CB_ERR) return;
    combo->SendMessage(CB_DELETESTRING, static_cast<WPARAM>(found));
    combo->SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(found), reinterpret_cast<LPARAM>(newText.GetString()));
    combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(selected));
}

CUILocalizedConfigOption::CUILocalizedConfigOption(CUIPropertyPage* page, const CGKey& key, CString tag,
                                                   unsigned int controlId, unsigned int companionId, LEVEL level,
                                                   const wchar_t* defaultValue, const wchar_t* const* options,
                                                   CString category)
    : CUIConfigOption(page, key, std::move(tag), controlId, companionId, level, defaultValue, options) {
    CTxtTranslator* translator = CTxtTranslator::Instance();
    // Adds one text per option, even without a translator, to keep both lists in step.
    for (const CString& option : m_options)
        m_displayTexts.Add(translator ? translator->GetDisplayString(option, category) : option);
}

// The display texts must stand in the order of the options. If the lists differ in length, entries
// without a partner are neither selected nor written.
CUILocalizedConfigOption::CUILocalizedConfigOption(CUIPropertyPage* page, const CGKey& key, CString tag,
                                                   unsigned int controlId, unsigned int companionId, LEVEL level,
                                                   const wchar_t* defaultValue, const wchar_t* const* options,
                                                   const RG<CString>& displayTexts)
    : CUIConfigOption(page, key, std::move(tag), controlId, companionId, level, defaultValue, options),
      m_displayTexts(displayTexts) {}

void CUILocalizedConfigOption::InitDisplay(LEVEL userLevel) {
    if (FillCombo(m_displayTexts)) SelectLocalized();
    // Calls the base of CUIConfigOption directly, as CUIConfigOption::InitDisplay would refill the
    // box with the untranslated options.
    CUIConfigItem::InitDisplay(userLevel);
}

void CUILocalizedConfigOption::BasicFromRegistry() {
    m_strValue = Key().GetTagCString(GetTag(), m_strDefault, false, false);
    SelectLocalized();
}

void CUILocalizedConfigOption::BasicToRegistry() {
    CWnd* combo = Combo();
    if (!combo) return;
    CString text;
    combo->GetWindowText(text);
    // Leads from the shown text back to the option: with options "0" and "1" shown as "Off" and
    // "On", picking "On" gives index 1 and stores "1". Display texts need to differ from each
    // other, since IndexOf returns the first match.
    const int index = IndexOf(m_displayTexts, text);
    if (index < 0 || index >= m_options.GetSize()) return;
    // As for the plain option: the choice read stays unwritten.
    if (m_options[index] == m_strValue) return;
    // A failed write is reported as for every other item, not passed over.
    if (!Key().SetTagCString(GetTag(), m_options[index], false)) ThrowWriteFailed();
}

// A stored value that matches no option leaves the selection as it is.
void CUILocalizedConfigOption::SelectLocalized() {
    for (int i = 0; i < m_options.GetSize() && i < m_displayTexts.GetSize(); ++i)
        if (m_options[i] == m_strValue) SelectString(m_displayTexts[i]);
}
