/*
 * Handles path values that are typed or picked with a browse button, and may hold a placeholder
 * instead of the sheet's root folder. Browse runs a dialog and passes the result to TakePicked,
 * which can put the placeholder in, stores the path and shows it. CUIConfigROOT edits the root
 * folder itself: it publishes its value through the page, where the other items fetch it with
 * GetRoot whenever they need it.
 */
#include "paneforge/framework/configpath.h"

#include "paneforge/framework/uipropertypage.h"
#include "platform/ui/dialog.h"
#include "platform/ui/filedialog.h"
#include "widgetry/dirpicker.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

namespace {

constexpr unsigned int kOutsideRootText = 10149;
constexpr unsigned int kOutsideRootCaption = 10150;
constexpr unsigned int kChangeRootText = 10151;
constexpr unsigned int kChangeRootCaption = 10152;
constexpr unsigned int kFolderTitle = 10219;
constexpr unsigned int kFileTitle = 10220;
constexpr unsigned int kYesNoQuestion = 0x04 | 0x20;

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

} // namespace

CUIConfigItemWithButton::CUIConfigItemWithButton(CUIPropertyPage* page, const CGKey& key, CString tag,
                                                 unsigned int controlId, unsigned int companionId, LEVEL level,
                                                 CString defaultValue, unsigned int buttonId)
    : CUIConfigString(page, key, std::move(tag), controlId, companionId, level, std::move(defaultValue), 0),
      m_nButtonId(buttonId) {
    if (page) page->RegisterBrowser(this, buttonId);
}

void CUIConfigItemWithButton::InitDisplay(LEVEL userLevel) {
    CUIConfigString::InitDisplay(userLevel);
    // The button follows the same level and write access as the text control; 0 because it has no
    // companion of its own.
    CheckAvailability(userLevel, m_nButtonId, 0);
}

void CUIConfigItemWithButton::DoDataExchange(CDataExchange* dx) {
    CString typed = m_strValue;
    DDX_Text(dx, static_cast<int>(GetControlId()), typed);
    if (dx->m_bFailed) return;
    typed.Trim();
    if (typed == m_strValue) return;
    const CString root = GetRoot();
    // Only the placeholder is looked for, anywhere in the text; the typed path is not compared
    // with the root. Without a root, or for an emptied control, no question is asked.
    if (!root.IsEmpty() && !typed.IsEmpty() && typed.Find(s_strRoot.GetString()) < 0) {
        CUIMsgStr question(kOutsideRootText, 2);
        question << typed << root;
        if (NUIWndUtils::MessageBoxW(question, kOutsideRootCaption, kYesNoQuestion, GetPage(), false) != IDYES) return;
    }
    m_strValue = typed;
    SetModified(true);
}

// With the root "/data", "%ROOT%/img" becomes "/data/img". A placeholder further inside the path
// is left alone.
void CUIConfigItemWithButton::ExpandRoot(CString* path) const {
    if (!path || path->Left(s_strRoot.GetLength()) != s_strRoot) return;
    *path = GetRoot() + path->Mid(s_strRoot.GetLength());
}

// The reverse of ExpandRoot: with the root "/data", "/data/img" becomes "%ROOT%/img". A root that
// ends in a separator keeps it, so "/data/" gives "%ROOT%img", which expands to the same path
// again.
void CUIConfigItemWithButton::CollapseRoot(CString* path) const {
    const CString root = GetRoot();
    if (!path || root.IsEmpty() || path->Left(root.GetLength()) != root) return;
    // Only the root itself or a path below it: "/data/lumivue2" does not lie in "/data/lumivue".
    const CString rest = path->Mid(root.GetLength());
    if (!rest.IsEmpty() && !IsSeparator(rest.GetAt(0)) && !IsSeparator(root.GetAt(root.GetLength() - 1))) return;
    *path = s_strRoot + rest;
}

void CUIConfigItemWithButton::TakePicked(CString path, int collapseRoot) {
    if (collapseRoot) CollapseRoot(&path);
    m_strValue = path;
    // The control is updated at once, or the next data exchange would read the old text back over
    // the picked path. Without a window only the value changes.
    if (CUIPropertyPage* page = GetPage(); page && page->m_hWnd) {
        CDataExchange show(page, FALSE);
        DDX_Text(&show, static_cast<int>(GetControlId()), m_strValue);
    }
    SetModified(true);
}

void CUIConfigDirectory::Browse(int expandRoot) {
    CString path = m_strValue;
    if (expandRoot) ExpandRoot(&path);
    // The browser starts at no particular folder and may leave any.
    CUIDirPickerDlg picker(CUIMsgStr(kFolderTitle, 0).ToString(), 0, GetPage());
    // Cancelling leaves both the value and the modified flag untouched.
    if (picker.DoModal() != IDOK || picker.GetPathName().IsEmpty()) return;
    TakePicked(picker.GetPathName(), expandRoot);
}

void CUIConfigFile::Browse(int expandRoot) {
    CString path = m_strValue;
    if (expandRoot) ExpandRoot(&path);
    CFileDialog dialog(TRUE, nullptr, path.GetString(), 0, nullptr, GetPage());
    const CString title = CUIMsgStr(kFileTitle, 0).ToString();
    // Only the pointer is stored, so title has to live until DoModal returns.
    dialog.m_ofn.lpstrTitle = title.GetString();
    if (dialog.DoModal() != IDOK) return;
    TakePicked(dialog.GetPathName(), expandRoot);
}

CUIConfigROOT::CUIConfigROOT(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                             unsigned int companionId, LEVEL level, CString defaultValue, unsigned int buttonId)
    : CUIConfigDirectory(page, key, std::move(tag), controlId, companionId, level, std::move(defaultValue), buttonId) {
    // Read during construction so that the page has its root before any item is displayed. Virtual
    // calls made here stop at this class: an override of BasicFromRegistry in a further derived
    // class would not be used.
    FromRegistry();
    SetRoot(m_strValue);
}

void CUIConfigROOT::Browse(int) {
    if (NUIWndUtils::MessageBoxW(kChangeRootText, kChangeRootCaption, kYesNoQuestion, GetPage(), false) != IDYES)
        return;
    // FALSE keeps the picked path literal; collapsed, a root picked again would be stored as its
    // own placeholder.
    CUIConfigDirectory::Browse(FALSE);
    SetRoot(m_strValue);
}

void CUIConfigROOT::DoDataExchange(CDataExchange* dx) {
    CString typed = m_strValue;
    DDX_Text(dx, static_cast<int>(GetControlId()), typed);
    // When dx fills the control, typed comes back unchanged and the method ends here without a
    // question.
    if (dx->m_bFailed || typed == m_strValue) return;
    if (NUIWndUtils::MessageBoxW(kChangeRootText, kChangeRootCaption, kYesNoQuestion, GetPage(), false) == IDYES) {
        m_strValue = typed;
        SetModified(true);
        return;
    }
    // Puts the stored root back into the control after a refusal. It needs an exchange of its own,
    // as dx runs from control to member.
    CDataExchange restore(dx->m_pDlgWnd, FALSE);
    DDX_Text(&restore, static_cast<int>(GetControlId()), m_strValue);
}
