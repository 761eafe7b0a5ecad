// NLVCommonUtils and the station predicates: small stateless helpers that the
// main program, the modules and Common's own dialogs share (where this
// station stands towards the database service, key-image sets, the text of
// a refused study lock, the image-label format, import registration).
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "orderlink/risutils.h"
#include "platform/cstring.h"

class CAutoWriteLock;
class CCmdUI;
class CComboBox;
class CDImage;
class CDKeyNote;
class CDStudy;
class COleDateTime;
class CGKey;
class CSDB_Local_Client;
class CUIQueueGrid;
class IRisList;

namespace NDcm {
class CSet;
}

// True when the database service runs on this computer. Host names are
// compared without regard to case: the service's name comes back in capitals.
int IsLocalClientOnServer();
int IsRemoteClientFromServer();
// True unless the database client interface is a pipe on this machine.
bool IsDatabaseServerClient();

namespace NLVCommonUtils {

// One choice of an image-label part: the text stored and listed, an example,
// and what the viewport label formatter receives. Tables end at a null key.
struct CSF {
    const wchar_t* m_key;
    const wchar_t* m_sample;
    const wchar_t* m_format;
};

inline constexpr CSF SERIES_LABEL_FORMATS[] = {
    {L"@0020.0011@ (Series No.)", L"103", L"@00200011@"},
    {L"<index series> (default)", L"1", L"@SeriesIndex@"},
    {nullptr, nullptr, nullptr},
};
inline constexpr CSF IMAGE_LABEL_FORMATS[] = {
    {L"@0020.0013@ (Image No.)", L"9", L"@00200013@"},
    {L"<index image> (default)", L"4", L"@ImageIndex@"},
    {nullptr, nullptr, nullptr},
};

// "?" when the key text is in no row.
CString GetFormat(CString keyText, const CSF* table);
// "<invalid>" when the key text is in no row.
CString GetSampleText(CString keyText, const CSF* table);
CString GetImageLabelSample(CString seriesKeyText, CString separator, CString imageKeyText);
// Hands the label format the key's choices give to the viewports.
void SetImageLabelFormat(const CGKey& key);

// Tells the RIS which images the note marks; true, nothing sent, for a note
// that references nothing.
bool SendKeyImagesToRIS(const CDKeyNote& note);

// Fills set with the study UID and one Referenced Image Sequence item per
// image in list order; false, set untouched, for an invalid UID, an empty
// list or a null image.
bool CreateKeyImageSet(NDcm::CSet* set, CGUID studyUid, const RG<CDImage*>& images);

// The user-facing text of a refused study lock, naming its holder; empty
// for the "no error" code.
CString FormatError(CAutoWriteLock* lock);
// The same text of any refused lock from its database error code and the
// holder the database named.
CString FormatLockError(unsigned long code, const CString& user, const CString& computer, const COleDateTime& since);

// Audit records through the RIS: the set whole, or the patient and study
// values of the study's first object; "ERROR" marks a failure.
void LogAuditTrail(CString text, const NDcm::CSet& set, bool success);
void LogAuditTrail(CString text, const CDStudy& study, bool success);
// Asked of the RIS with the patient and study values of the study's first object.
bool IsAccessAllowed(EAccess access, const CDStudy& study);

// True for a grey-scale image (MONOCHROME1 or MONOCHROME2); false for null.
bool IsSuitableForPaletteColor(const CDImage* image);

// True for an availability other than online; false when none is given.
bool IsOnLongTermStorage(const NDcm::CSet& set);
bool IsFirstTimeUser();
// The combo boxes that serve the command: the command's own window when it
// is one, else the toolbar's combo buttons of the command's id. Returns
// their count.
int GetComboBtns(CCmdUI* cmdUI, RG<CComboBox*>* combos);

// Only after Common's module entry took its module information from the host.
bool GetCommonKey(CGKey* key);

// Makes the active worklist control refresh its list; nothing without one.
void QueueGridForceUpdate();
// The folders of the database behind the control's list: its connection's
// client, else the shared one. False without control, list or client.
bool GetFolders(RG<CString>* folders, CUIQueueGrid* ctrl);
// True when the local database holds the study with at least as many series
// and instances as the list reports; false when it lacks the study or
// either query fails.
bool IsStudyInLocalDatabase(ref_ptr<IRisList> list, CGUID studyUid);

// Registers an import of a study with the local database while it lives.
// Move-only: one registration is unregistered exactly once, and a
// moved-from object unregisters nothing.
class CRegisterImport {
public:
    // Through the shared client, taken afresh for each request.
    explicit CRegisterImport(CGUID studyUid);
    // A null client registers nothing and unregisters nothing.
    CRegisterImport(CGUID studyUid, ref_ptr<CSDB_Local_Client> client);
    ~CRegisterImport();
    CRegisterImport(const CRegisterImport&) = delete;
    CRegisterImport& operator=(const CRegisterImport&) = delete;
    CRegisterImport(CRegisterImport&& other) noexcept;
    // Unregisters what this object held first.
    CRegisterImport& operator=(CRegisterImport&& other) noexcept;

private:
    void RegisterImport(bool registering);

    CGUID m_uidStudy;
    ref_ptr<CSDB_Local_Client> m_client;
    bool m_shared = false;
    // False once moved from.
    bool m_holding = true;
};

} // namespace NLVCommonUtils
