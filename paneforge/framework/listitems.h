// CListItems: the composite that edits a value made of entries, one per
// line (a list box, Add, Remove and Replace, and the entry editor of the
// subclass below it); CListTimes edits times of day.
#pragma once

#include "paneforge/framework/setgetdialog.h"

#include "platform/ui/controls.h"

class CListItems : public CSetGetDialog {
public:
    // Made from the template as the parent's child with the id, over the
    // rectangle in the parent's dialog units. Without addRemove only
    // Replace shows. The style is not used.
    BOOL Create(DWORD style, const RECT& rect, CDialog* parent, UINT id, UINT templateId, int addRemove);

    void GetWindowTextW(CString* text) const { GetWindowTextW(*text); }
    // The entries joined by "\r\n".
    void GetWindowTextW(CString& text) const override;
    // Empties the list and takes every part of the text, split at "\r\n", that Validate accepts quietly.
    void SetWindowTextW(const wchar_t* text) override;

    // The entry editor changed.
    void EditChanged();

    virtual void GetEdit(CString* entry) = 0;
    virtual void SetEdit(const CString& entry) = 0;
    virtual void SetEditFocus() = 0;
    // Whether the entry may go into the list, possibly rewritten; quiet shows no message.
    virtual bool Validate(CString* entry, int quiet) = 0;

protected:
    // Lays the entry editor into the bottom row (list width, row height, top y).
    virtual void PlaceEditor(int y) = 0;
    void DoDataExchange(CDataExchange* dx) override;
    void OnAdd();
    void OnRemove();
    void OnReplace();
    void OnDoubleClickedList();
    void OnSelList();
    // The index of an entry equal to text, letter case aside; -1 for none.
    int FindExact(const CString& text) const;
    void AfterStoring(int index);

    BOOL m_bAddRemove = FALSE;
    int m_nRowHeight = 20;
    int m_nListWidth = 0;
    CButton m_add;
    CButton m_remove;
    CButton m_replace;
    CListBox m_list;
    DECLARE_MESSAGE_MAP()
};

// Times of day "HH:MM".
class CListTimes : public CListItems {
public:
    BOOL Create(DWORD style, const RECT& rect, CDialog* parent, UINT id, int addRemove);
    void GetEdit(CString* entry) override;
    void SetEdit(const CString& entry) override;
    void SetEditFocus() override;
    // Hours 0 to 23 and minutes 0 to 59, rewritten as "%02d:%02d"; a
    // refused entry shows message 10050 unless quiet (which accepts it as it is).
    bool Validate(CString* entry, int quiet) override;

protected:
    void PlaceEditor(int y) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnEditChange() { EditChanged(); }

    CEdit m_edit;
    DECLARE_MESSAGE_MAP()
};
