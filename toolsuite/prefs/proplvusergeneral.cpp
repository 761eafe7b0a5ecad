/*
 * Binds most of its controls to registry values through config items that Construct adds, and
 * handles the user's name, organisation and the two customising locks itself. Construct reads
 * those into members, DoDataExchange moves the name and the locks between members and controls,
 * and OnOK writes them out before the base class handles its part. A lock is the mere presence of
 * a tag below the user's or the machine's key, which HasLockTag tests and WriteLockTag sets or
 * deletes.
 */
#include "toolsuite/prefs/proplvusergeneral.h"

#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "basecraft/rgr.h"
#include "basecraft/userinfo.h"
#include "paneforge/framework/configoption.h"
#include "paneforge/framework/configscalar.h"
#include "platform/ui/winapp.h"
#include "queuegrid/control/wlfacade.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/control/wlviewmgr.h"
#include "tagwidgets/username.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <memory>

namespace {

constexpr wchar_t kPermissions[] = L"Permissions";
constexpr wchar_t kCustomizeUI[] = L"CustomizeUI";
constexpr unsigned int kTextRestart = 30833;
constexpr unsigned int kCaptionRestart = 30834;
constexpr unsigned int kRestartIcon = 0x30;

// Passed on without a count, so the closing nullptr must stay last; the same holds for
// kPriorities.
const wchar_t* const kLocales[] = {L"chinese-simplified", L"chinese-traditional", L"danish", L"dutch",
                                   L"english-uk", L"english-usa", L"finnish", L"french", L"german", L"greek",
                                   L"italian", L"japanese", L"korean", L"norwegian-bokmal", L"norwegian-nynorsk",
                                   L"polish", L"portuguese", L"russian", L"spanish-modern", L"spanish-traditional",
                                   L"swedish", L"turkish", nullptr};
const wchar_t* const kPriorities[] = {L"High", L"Medium", L"Low", nullptr};

bool OpenUserRoot(CGKey* key) { return key->OpenUser(CString(), true); }

bool OpenAppKey(CGKey* key, bool create) { return key->OpenApp(CString(), create, true); }

// Only the tag's presence counts, not its value. The Permissions key is not created by asking, and
// a missing key reads as not locked.
bool HasLockTag(const CGKey& parent) {
    CGKey permissions;
    return permissions.OpenIfExists(parent, kPermissions) && permissions.ExistsTag(kCustomizeUI);
}

// Unlocking deletes the tag instead of storing FALSE, because HasLockTag would take a stored FALSE
// for a lock. The result is false when the key cannot be opened or the tag cannot be set.
bool WriteLockTag(const CGKey& parent, bool locked) {
    CGKey permissions;
    if (!permissions.Open(parent, kPermissions, true)) return false;
    if (locked) return permissions.SetBOOL(kCustomizeUI, TRUE) != 0;
    // A lock that is not there is no failure.
    permissions.DeleteTag(kCustomizeUI);
    return true;
}

} // namespace

CPropLVUserGeneral::CPropLVUserGeneral() = default;

CPropLVUserGeneral::~CPropLVUserGeneral() = default;

RG<CString> CPropLVUserGeneral::InstalledLanguages(const CString& folder) {
    RG<CString> files;
    NGFileUtils::GetFileList(&files, folder + L"/Common_*.lvlang", false, false);
    RG<CString> languages;
    for (int i = 0; i < files.GetSize(); ++i) {
        const CString name = NGFileUtils::GetLeaf(files[i]);
        const int underscore = name.Find(L'_');
        const int dot = name.ReverseFind(L'.');
        // Skips names without an underscore, without a dot after it, or with nothing between the
        // two: "Common_.lvlang" has them at 6 and 7.
        if (underscore < 0 || dot <= underscore + 1) continue;
        // For "Common_de-de.lvlang" the underscore is at 6 and the dot at 12, so 5 characters are
        // taken from position 7.
        languages.Add(name.Mid(underscore + 1, dot - underscore - 1));
    }
    return languages;
}

void CPropLVUserGeneral::Construct(int level) {
    m_level = level;
    CUIPropertyPage::Construct(kTemplateId, level);
    const auto any = CUIConfigItem::LEVEL_ANY;
    CGKey root, selector, connection;
    OpenUserRoot(&root);
    selector.OpenUser(root, L"Modules\\Selector", true);
    connection.OpenUser(root, L"Modules\\Connection", true);

    Add(std::make_unique<CUIConfigBOOL>(this, root, L"MinimizeBox", IDC_MINIMIZE_BOX, 0, any, FALSE));
    Add(std::make_unique<CUIConfigBOOL>(this, root, L"MaximizeBox", IDC_MAXIMIZE_BOX, 0, any, FALSE));
    Add(std::make_unique<CUIConfigBOOL>(this, selector, L"PriorDelete", IDC_PRIOR_DELETE, 0, any, FALSE));
    Add(std::make_unique<CUIConfigBOOL>(this, selector, L"PriorLock", IDC_PRIOR_LOCK, 0, any, FALSE));
    Add(std::make_unique<CUIConfigBOOL>(this, selector, L"PriorSetStatus", IDC_PRIOR_SET_STATUS, 0, any, FALSE));
    RG<CString> priorityTexts;
    // Three texts for the three entries of kPriorities, handed over beside them; a change to that
    // array needs a matching change to this range.
    for (unsigned int id = 14173; id <= 14175; ++id) priorityTexts.Add(CUIMsgStr(id, 0).ToString());
    Add(std::make_unique<CUILocalizedConfigOption>(this, selector, L"ImportPriority", IDC_IMPORT_PRIORITY, 0, any,
                                                   L"Medium", kPriorities, priorityTexts));
    Add(std::make_unique<CUIConfigBOOL>(this, connection, L"PriorSend", IDC_PRIOR_SEND, 0, any, FALSE));
    Add(std::make_unique<CUIConfigOption>(this, root, L"Language", IDC_LANGUAGE, 0, any, L"en-us",
                                          InstalledLanguages(NGUserInfo::GetApplicationDataURL())));
    Add(std::make_unique<CUIConfigOption>(this, root, L"Locale", IDC_LOCALE, 0, any, L"english-usa", kLocales));
    RG<CString> views;
    views.Add(CString());
    RGR<IUIWLView> list;
    // Without a view manager, or when it gives no list, the option offers just the entry added
    // above.
    if (CUIWLViewMgr* manager = CUIWLFacade::ViewMgr(); manager && manager->GetViewList(&list))
        for (int i = 0; i < list.GetSize(); ++i)
            if (list[i]) views.Add(list[i]->GetDescription());
    Add(std::make_unique<CUIConfigOption>(this, selector, L"InitialView", IDC_INITIAL_VIEW, 0, any, L"", views));

    m_strUserName = NVevavAzo::GetUserNameW();
    m_strUserOrganization = NVevavAzo::GetUserOrganization();
    // Fills the lock members before any exchange with the controls, so the boxes start from the
    // stored state.
    ReadLocks();
}

void CPropLVUserGeneral::ReadLocks() {
    CGKey root, app;
    // A key that cannot be opened counts as no lock. The machine key is opened here without being
    // created, unlike in WriteLocks.
    m_bUserLock = OpenUserRoot(&root) && HasLockTag(root);
    m_bMachineLock = OpenAppKey(&app, false) && HasLockTag(app);
}

void CPropLVUserGeneral::WriteLocks() const {
    CGKey root, app;
    if (!OpenUserRoot(&root)) return;
    // A user without administrator rights cannot write the machine layer:
    // the key refuses, and only the user's lock is written. Else the two
    // locks are stored together or not at all.
    if (!OpenAppKey(&app, true)) {
        WriteLockTag(root, m_bUserLock);
        return;
    }
    // Covers both keys. Each write runs only if the step before it succeeded, and End receives the
    // joint result: when the user's lock is written but the machine's fails, it gets false.
    CGKeyTransaction txn(app, root);
    bool ok = txn.IsActive() && WriteLockTag(root, m_bUserLock);
    ok = ok && WriteLockTag(app, m_bMachineLock);
    txn.End(ok);
}

void CPropLVUserGeneral::DoDataExchange(CDataExchange* dx) {
    CUIPropertyPage::DoDataExchange(dx);
    DDX_Text(dx, static_cast<int>(IDC_USER_NAME), m_strUserName);
    // DDX_Check works on an int, not a bool, so the locks pass through BOOL locals in both
    // directions.
    BOOL user = m_bUserLock ? TRUE : FALSE;
    BOOL machine = m_bMachineLock ? TRUE : FALSE;
    DDX_Check(dx, static_cast<int>(IDC_USER_LOCK), user);
    DDX_Check(dx, static_cast<int>(IDC_MACHINE_LOCK), machine);
    m_bUserLock = user != FALSE;
    m_bMachineLock = machine != FALSE;
    // Runs on loading and on saving alike. While the machine lock is ticked the user's box is
    // greyed, but its own value is kept and still written on OK.
    EnableControl(IDC_USER_LOCK, m_bMachineLock ? FALSE : TRUE);
}

BOOL CPropLVUserGeneral::OnInitDialog() {
    const BOOL result = CUIPropertyPage::OnInitDialog();
    // Hiding the box does not take it out of the exchange: at other levels it still carries the
    // stored machine lock through to WriteLocks.
    ShowControl(IDC_MACHINE_LOCK, m_level == 1 ? TRUE : FALSE);
    (void)result;
    return TRUE;
}

// Changes only the members and the field shown; the new name and organisation are stored in OnOK.
// Cancelling the inner dialog changes nothing.
void CPropLVUserGeneral::OnChangeName() {
    NVevavAzo::CDlgSetUserName dialog(this, true);
    dialog.SetName(m_strUserName);
    dialog.SetOrganization(m_strUserOrganization);
    if (dialog.DoModal() != IDOK) return;
    m_strUserName = dialog.GetName();
    m_strUserOrganization = dialog.GetOrganization();
    UpdateData(FALSE);
}

// Reads the controls into the members at once, so that the end of DoDataExchange greys or frees
// the user's lock box as soon as the machine box is clicked.
void CPropLVUserGeneral::OnMachineLock() { UpdateData(TRUE); }

void CPropLVUserGeneral::OnOK() {
    NVevavAzo::SetUserName(m_strUserName);
    NVevavAzo::SetUserOrganization(m_strUserOrganization);
    WriteLocks();
    CUIPropertyPage::OnOK();
    // Without a main window (a sheet opened on its own) the page owns the note.
    CWnd* owner = AfxGetMainWnd();
    // Shown after everything has been written, and on each OK, whether or not a setting was
    // changed.
    NUIWndUtils::MessageBoxW(kTextRestart, kCaptionRestart, kRestartIcon, owner ? owner : this);
}

BEGIN_MESSAGE_MAP(CPropLVUserGeneral, CUIPropertyPage)
ON_BN_CLICKED(CPropLVUserGeneral::IDC_CHANGE_NAME, OnChangeName)
ON_BN_CLICKED(CPropLVUserGeneral::IDC_MACHINE_LOCK, OnMachineLock)
END_MESSAGE_MAP()
