// CUIDlgExport: the modal dialog in which the user picks which items are
// exported, in which order, into which text file and with which separator.
// It writes nothing itself: its parent window, a CExportFileGenerator,
// writes the file when the user presses Export.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"

// One exportable item: the key that names it to the generator (compared
// exactly) and the name the lists show.
class CExportItem {
public:
    CExportItem() = default;
    CExportItem(const CString& key, const CString& name) : m_key(key), m_name(name) {}
    CString m_key;
    CString m_name;
};

class CExportFileGenerator {
public:
    virtual ~CExportFileGenerator() = default;
    // True when the file was written.
    virtual bool GenerateFile(const RG<CString>& selectedKeys, const CString& fileName, const CString& separator) = 0;
};

class CUIDlgExport : public CUIDialogEx {
public:
    // The parent must be a CExportFileGenerator by the time Export is pressed.
    explicit CUIDlgExport(CWnd* parent);

    // All items, and the keys selected at first, in export order (both copied).
    void SetExportItems(const RG<CExportItem>& items, const RG<CString>& selectedKeys);
    void SetSeparator(const CString& separator) { m_sSeparator = separator; }
    CString GetSeparator() const { return m_sSeparator; }
    void SetNrItems(const CString& text) { m_sNrItems = text; }
    void SetFileName(const CString& fileName) { m_sFileName = fileName; }
    CString GetFileName() const { return m_sFileName; }
    // The selected keys: those set, until an Export press reaches the generator and puts the list's in their place.
    const RG<CString>& GetSelected() const { return m_selected; }

    // The result of DoModal when the file was written.
    static constexpr int kExported = 110;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnBrowse();
    void OnExport();
    void OnAdd();
    void OnRemove();

private:
    // Moves the current entry of one list to the end of the other.
    void Move(CListBox& from, CListBox& to);
    void UpdateExportButton();
    // The dialog's copy of the item with the key; null for none.
    const CExportItem* FindItem(const CString& key) const;

    CUIControl<CStatic> m_labelCount, m_count, m_labelFile, m_labelSeparator, m_labelAvailable, m_labelSelected;
    CUIControl<CEdit> m_fileName, m_separator;
    CUIControl<CButton> m_browse, m_add, m_remove, m_cancel, m_export, m_help;
    CUIControl<CListBox> m_available, m_chosen;

    RG<CExportItem> m_items;
    RG<CString> m_selected;
    CString m_sSeparator;
    CString m_sNrItems;
    CString m_sFileName;
    DECLARE_MESSAGE_MAP()
};
