// CPropLVUserProfiles: the preference page on which a user saves the
// current settings as a named profile, chooses a profile to be loaded for
// them at the next start, and (from user level 1) chooses a profile as the
// default of all users or saves the current settings as that default.
#pragma once

#include "paneforge/framework/uipropertypage.h"
#include "platform/ui/controls.h"

class CPropLVUserProfiles : public CUIPropertyPage {
public:
    static constexpr unsigned int kTemplateId = 30940;
    static constexpr unsigned int IDC_LOAD = 30941;
    static constexpr unsigned int IDC_SAVE_AS_DEFAULT = 30942;
    static constexpr unsigned int IDC_SAVE = 30943;
    static constexpr unsigned int IDC_PROFILE_NAME = 30944;
    static constexpr unsigned int IDC_LOAD_FOR_ALL = 30957;

    CPropLVUserProfiles();
    ~CPropLVUserProfiles() override;

    void Construct(int userLevel);

    BOOL OnInitDialog() override;
    // Writes the page's items, then applies what the user confirmed.
    void OnOK() override;

    const CString& GetProfileName() const { return m_strProfileName; }
    const CString& GetProfilePath() const { return m_strProfilePath; }
    bool IsLoadConfirmed() const { return m_bLoad; }
    bool IsLoadForAllConfirmed() const { return m_bLoadForAll; }

protected:
    void DoDataExchange(CDataExchange* dx) override;

    void OnLoad();
    void OnLoadForAll();
    void OnSave();

private:
    // The user picks a profile; false on Cancel or for a file that is no profile.
    bool LoadProfile();
    // Asks the question (text id with the profile name) about the chosen profile.
    bool Confirm(unsigned int textId);

    CButton m_saveAsDefault;
    CButton m_loadForAll;
    CString m_strProfileName;
    CString m_strProfilePath;
    // The profiles the user confirmed, each kept from its own confirmation.
    CString m_strLoadPath;
    CString m_strLoadForAllPath;
    int m_nUserLevel = 0;
    bool m_bLoad = false;
    bool m_bLoadForAll = false;

    DECLARE_MESSAGE_MAP()
};
