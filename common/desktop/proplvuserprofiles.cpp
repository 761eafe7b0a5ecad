/*
 * Lets the user load a settings profile from an XML file, for themselves or as the default for
 * all, and save the current one to a file. The load buttons change nothing at once: they check the
 * file, ask for confirmation and record its path with a flag. OnOK then carries out what was
 * recorded, so leaving the page without OK drops it. Saving to a file, in contrast, happens as
 * soon as the file is chosen.
 */
#include "common/desktop/proplvuserprofiles.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "common/desktop/lvuserprofiles.h"
#include "platform/ui/filedialog.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

namespace {

constexpr unsigned int kProfilesAskLoad = 30945;
constexpr unsigned int kProfilesNoProfile = 30946;
constexpr unsigned int kProfilesCaption = 30947;
constexpr unsigned int kProfilesSaveFailed = 30949;
constexpr unsigned int kProfilesAskLoadForAll = 30155;
constexpr unsigned int kProfilesYesNo = 0x4;
constexpr unsigned int kProfilesIconInfo = 0x40;
const wchar_t* const kProfilesFilter = L"XML-files (*.xml)|*.xml||";

// The folder the file dialogs start in, with the pattern they list.
CString ProfilesInitialName() { return NLVUserProfiles::GetUserProfilesDir() + L"/*.xml"; }

// A path ending in \Profiles\Night.xml gives "Night".
CString ProfilesNameOf(const CString& path) {
    return NGFileUtils::RemoveExtension(NGFileUtils::GetLeaf(NGFileUtils::GetNormalizedPath(path)));
}

} // namespace

CPropLVUserProfiles::CPropLVUserProfiles() = default;

CPropLVUserProfiles::~CPropLVUserProfiles() = default;

// The flags are cleared so that a page constructed again does not repeat an earlier choice. The
// level must be set before OnInitDialog reads it.
void CPropLVUserProfiles::Construct(int userLevel) {
    m_nUserLevel = userLevel;
    m_bLoad = false;
    m_bLoadForAll = false;
    CUIPropertyPage::Construct(kTemplateId, userLevel);
}

void CPropLVUserProfiles::DoDataExchange(CDataExchange* dx) {
    CUIPropertyPage::DoDataExchange(dx);
    DDX_Text(dx, static_cast<int>(IDC_PROFILE_NAME), m_strProfileName);
    DDX_Control(dx, static_cast<int>(IDC_SAVE_AS_DEFAULT), m_saveAsDefault);
    DDX_Control(dx, static_cast<int>(IDC_LOAD_FOR_ALL), m_loadForAll);
}

BOOL CPropLVUserProfiles::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // Level 0 hides both controls, level 1 and above shows them. A hidden checkbox stays
    // unchecked, so OnOK skips its step.
    if (m_nUserLevel < 1) {
        m_saveAsDefault.ShowWindow(SW_HIDE);
        m_loadForAll.ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// Leaves its result in m_strProfilePath and m_strProfileName, which the next call overwrites.
// Cancelling keeps their old values; an invalid file clears them after the message.
bool CPropLVUserProfiles::LoadProfile() {
    const CString initial = ProfilesInitialName();
    CFileDialog dialog(TRUE, L"xml", initial.GetString(), OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, kProfilesFilter, this);
    if (dialog.DoModal() != IDOK) return false;
    m_strProfilePath = dialog.GetPathName();
    m_strProfileName = ProfilesNameOf(m_strProfilePath);
    if (NLVUserProfiles::IsValidUserProfile(m_strProfilePath)) return true;
    NUIWndUtils::MessageBoxW(kProfilesNoProfile, kProfilesCaption, kProfilesIconInfo, this);
    m_strProfilePath.Empty();
    m_strProfileName.Empty();
    return false;
}

// Puts m_strProfileName into the question, so LoadProfile must have succeeded before.
bool CPropLVUserProfiles::Confirm(unsigned int textId) {
    CUIMsgStr question(textId, 1);
    question << m_strProfileName;
    return NUIWndUtils::MessageBoxW(question, kProfilesCaption, kProfilesYesNo | kProfilesIconInfo, this) == IDYES;
}

void CPropLVUserProfiles::OnLoad() {
    if (!LoadProfile() || !Confirm(kProfilesAskLoad)) return;
    m_bLoad = true;
    // The path is copied because a later OnLoadForAll reuses m_strProfilePath. Of several
    // confirmed loads the last one counts; a declined one leaves the earlier choice in place.
    m_strLoadPath = m_strProfilePath;
    SetDlgItemText(static_cast<int>(IDC_PROFILE_NAME), m_strProfileName);
}

void CPropLVUserProfiles::OnLoadForAll() {
    if (!LoadProfile() || !Confirm(kProfilesAskLoadForAll)) return;
    m_bLoadForAll = true;
    m_strLoadForAllPath = m_strProfilePath;
}

void CPropLVUserProfiles::OnSave() {
    const CString folder = NLVUserProfiles::GetUserProfilesDir();
    // The folder is created before the dialog opens, as the dialog starts in it.
    if (!folder.IsEmpty() && !NGFileUtils::IsDirectory(folder)) NGFileUtils::CreateDirectoryW(folder);
    const CString initial = ProfilesInitialName();
    CFileDialog dialog(FALSE, L"xml", initial.GetString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kProfilesFilter,
                       this);
    if (dialog.DoModal() != IDOK) return;
    const CString path = dialog.GetPathName();
    // The profile is named after the chosen file, not after the name shown on the page.
    if (NLVUserProfiles::SaveUserProfile(path, ProfilesNameOf(path))) return;
    NUIWndUtils::MessageBoxW(kProfilesSaveFailed, kProfilesCaption, kProfilesIconInfo, this);
    NGEventLog::LogIf(NGEventLog::Error, 32618,
                      [&] { return NGEventLog::CMessage(L"Unable to save user profile %1") << path; });
}

// Both loads can be pending together and run in this order, with saving the default last. The
// checkbox has no window until the page has been created, hence the test of m_hWnd before
// GetCheck.
void CPropLVUserProfiles::OnOK() {
    CUIPropertyPage::OnOK();
    if (m_bLoad) NLVUserProfiles::SelectProfileForUser(m_strLoadPath);
    if (m_bLoadForAll) NLVUserProfiles::InstallDefaultProfile(m_strLoadForAllPath);
    if (m_saveAsDefault.m_hWnd && m_saveAsDefault.GetCheck() == BST_CHECKED) NLVUserProfiles::SaveDefaultProfile();
}

BEGIN_MESSAGE_MAP(CPropLVUserProfiles, CUIPropertyPage)
ON_BN_CLICKED(CPropLVUserProfiles::IDC_LOAD, OnLoad)
ON_BN_CLICKED(CPropLVUserProfiles::IDC_LOAD_FOR_ALL, OnLoadForAll)
ON_BN_CLICKED(CPropLVUserProfiles::IDC_SAVE, OnSave)
END_MESSAGE_MAP()
