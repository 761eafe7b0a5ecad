// CPropLVUserGeneral: the general page of the user preference sheet:
// window boxes, language, collation locale, data-selector and connection
// options, the user's name, and the user's and the machine's lock on
// customising toolbars and shortcuts.
#pragma once

#include "paneforge/framework/uipropertypage.h"
#include "platform/cstring.h"

#include "basecraft/rg.h"

class CPropLVUserGeneral : public CUIPropertyPage {
public:
    static constexpr unsigned int kTemplateId = 673;
    static constexpr unsigned int IDC_CHANGE_NAME = 672;
    static constexpr unsigned int IDC_MINIMIZE_BOX = 674;
    static constexpr unsigned int IDC_MAXIMIZE_BOX = 675;
    static constexpr unsigned int IDC_PRIOR_DELETE = 676;
    static constexpr unsigned int IDC_PRIOR_LOCK = 677;
    static constexpr unsigned int IDC_PRIOR_SET_STATUS = 678;
    static constexpr unsigned int IDC_IMPORT_PRIORITY = 679;
    static constexpr unsigned int IDC_PRIOR_SEND = 680;
    static constexpr unsigned int IDC_LANGUAGE = 681;
    static constexpr unsigned int IDC_LOCALE = 682;
    static constexpr unsigned int IDC_USER_NAME = 684;
    static constexpr unsigned int IDC_INITIAL_VIEW = 259;
    static constexpr unsigned int IDC_USER_LOCK = 30948;
    static constexpr unsigned int IDC_MACHINE_LOCK = 706;

    CPropLVUserGeneral();
    ~CPropLVUserGeneral() override;

    void Construct(int level);

    BOOL OnInitDialog() override;
    // Name, organisation and both locks are written on every OK; then the items.
    void OnOK() override;

    // The language codes of Common's resource bundles in the folder
    // ("Common_de-de.lvlang" gives "de-de"), in the listing's order.
    static RG<CString> InstalledLanguages(const CString& folder);

    const CString& GetUserName() const { return m_strUserName; }
    bool IsUserLocked() const { return m_bUserLock; }
    bool IsMachineLocked() const { return m_bMachineLock; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnChangeName();
    void OnMachineLock();

    DECLARE_MESSAGE_MAP()

private:
    void ReadLocks();
    void WriteLocks() const;

    CString m_strUserName;
    CString m_strUserOrganization;
    bool m_bUserLock = false;
    bool m_bMachineLock = false;
    int m_level = 0;
};
