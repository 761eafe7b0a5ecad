// Path configuration items with a browse button beside their edit box.
// A path may be kept relative to the sheet's root folder by the
// placeholder "%ROOT%" in front of it: the browse dialogs see it expanded
// and a pick below the root is stored with the placeholder again; a typed
// path that ignores the root is taken only when the user agrees.
// CUIConfigROOT edits the root itself and keeps the sheet's root current.
#pragma once

#include "paneforge/framework/configstring.h"

class CUIConfigItemWithButton : public CUIConfigString {
public:
    // Registers the button with the page: a click on it browses.
    CUIConfigItemWithButton(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                            unsigned int companionId, LEVEL level, CString defaultValue, unsigned int buttonId);

    // The button is enabled exactly when the edit box is.
    void InitDisplay(LEVEL userLevel) override;
    // Takes the trimmed text; one that ignores a non-empty root only after the user agrees.
    void DoDataExchange(CDataExchange* dx) override;
    // Lets the user pick a path; expandRoot: the placeholder is replaced for the dialog and put back.
    virtual void Browse(int expandRoot) = 0;

    // "%ROOT%..." (case-sensitive) becomes the root followed by the rest.
    void ExpandRoot(CString* path) const;
    // A path that starts with the non-empty root (case-sensitive) gets the placeholder in its place.
    void CollapseRoot(CString* path) const;
    unsigned int GetButtonId() const { return m_nButtonId; }

protected:
    // Takes a picked path: collapsed when asked, shown in the edit box, marked.
    void TakePicked(CString path, int collapseRoot);

private:
    unsigned int m_nButtonId;
};

class CUIConfigDirectory : public CUIConfigItemWithButton {
public:
    using CUIConfigItemWithButton::CUIConfigItemWithButton;
    // The folder browser.
    void Browse(int expandRoot) override;
};

class CUIConfigFile : public CUIConfigItemWithButton {
public:
    using CUIConfigItemWithButton::CUIConfigItemWithButton;
    // The file-open dialog, starting at the (expanded) value.
    void Browse(int expandRoot) override;
};

class CUIConfigROOT : public CUIConfigDirectory {
public:
    // Reads the value at once and makes it the sheet's root: the page must already be in its sheet.
    CUIConfigROOT(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                  unsigned int companionId, LEVEL level, CString defaultValue, unsigned int buttonId);

    // After the user confirms, the folder browser without placeholders; the sheet's root is set afterwards.
    void Browse(int expandRoot) override;
    // A typed change is taken only when the user confirms; the sheet's root stays.
    void DoDataExchange(CDataExchange* dx) override;
};
