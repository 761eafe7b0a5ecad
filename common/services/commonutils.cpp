// The shared helpers of Common: each reads what it needs and returns.
#include "common/services/commonutils.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/strutil.h"
#include "basecraft/userinfo.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/rconnection.h"
#include "orderlink/risitems.h"
#include "orderlink/rislist.h"
#include "orderlink/risnotify.h"
#include "paneforge/framework/uitoolbar.h"
#include "paneforge/framework/uiutils.h"
#include "platform/localeids.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/toolbtn.h"
#include "platform/wintime.h"
#include "queuegrid/control/queuegrid.h"
#include "svcbridge/database/autowritelock.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/serviceerror.h"
#include "svcbridge/serviceutils.h"
#include "tagstream/net/command.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/validator.h"
#include "tagstream/value.h"
#include "tagstream/vr.h"

#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kLogNoVestralKey = 31318;
constexpr int kLogNoStudy = 31319;
constexpr int kLogEmptyKeySeries = 31320;
constexpr int kLogNoKeyImageSet = 31321;
constexpr int kLogFirstTimeUser = 31322;

constexpr NDcm::CTag kImportCommand{0x3109, 0x1230};
constexpr NDcm::CTag kAuditText{0x3109, 0x1028};
constexpr NDcm::CTag kAuditStatus{0x3109, 0x1002};
constexpr NDcm::CTag kInstanceAvailability{0x0008, 0x0056};
constexpr NDcm::CTag kQueryRetrieveLevel{0x0008, 0x0052};

// The lock-error templates: one string per database error code 0 to 8.
constexpr UINT kLockErrorFirstString = 30824;
constexpr unsigned long kLockErrorLastCode = 8;

const wchar_t* const kProductName = L"Lumivue";

CString LockErrorTemplate(unsigned long code) {
    if (code == kDBErrorNone) return CString();
    if (code > kLockErrorLastCode)
        return L"ERROR: Unknown database error code " + CString::FromUtf8(std::to_string(code));
    CString text;
    NUi::LoadStringW(kLockErrorFirstString + static_cast<UINT>(code), &text);
    return text;
}

bool IsToday(const COleDateTime& time) {
    SYSTEMTIME local;
    NPlat::GetLocalTime(&local);
    return time.GetYear() == local.wYear && time.GetMonth() == local.wMonth && time.GetDay() == local.wDay;
}

CString FormatLockTime(const COleDateTime& time) {
    if (time.GetStatus() != COleDateTime::valid) return L"Invalid DateTime";
    if (IsToday(time)) return NGStrUtil::GetFormattedTime(time, LOCALE_USER_DEFAULT, 0);
    return NGStrUtil::GetFormattedDate(time, LOCALE_USER_DEFAULT, 0) + L" " +
           NGStrUtil::GetFormattedTime(time, LOCALE_USER_DEFAULT, 0);
}

// The patient- and study-level values of the study's first object, with
// what its containers impose.
void CopyPatientStudyValues(const CDStudy& study, NDcm::CSet* set) {
    if (const CDDicomIOD* first = study.GetFirstIOD())
        first->CopyValuesTo(set, NDcmValidator::GetTagListPatientStudy());
}

const NLVCommonUtils::CSF* FindRow(const CString& keyText, const NLVCommonUtils::CSF* table) {
    for (; table && table->m_key; ++table)
        if (keyText == table->m_key) return table;
    return nullptr;
}

} // namespace

int IsLocalClientOnServer() {
    const CString computer = NGUserInfo::GetComputerNameW();
    return !computer.IsEmpty() && NSServiceUtils::GetServerName().CompareNoCase(computer) == 0;
}

int IsRemoteClientFromServer() { return !IsLocalClientOnServer(); }

bool IsDatabaseServerClient() {
    CGKey key;
    if (!key.OpenVestral(L"Services", false))
        NGEventLog::LogIf(NGEventLog::Error, kLogNoVestralKey,
                          NGEventLog::CMessage(L"Cannot open base Vestral registry key"));
    const CString pipe = key.GetTagCString(L"DatabaseClientInterface", CString(), true, false);
    return pipe.Left(3) != L"\\\\.";
}

namespace NLVCommonUtils {

CString GetFormat(CString keyText, const CSF* table) {
    const CSF* row = FindRow(keyText, table);
    return row ? CString(row->m_format) : CString(L"?");
}

CString GetSampleText(CString keyText, const CSF* table) {
    const CSF* row = FindRow(keyText, table);
    return row ? CString(row->m_sample) : CString(L"<invalid>");
}

CString GetImageLabelSample(CString seriesKeyText, CString separator, CString imageKeyText) {
    return GetSampleText(seriesKeyText, SERIES_LABEL_FORMATS) + separator +
           GetSampleText(imageKeyText, IMAGE_LABEL_FORMATS);
}

void SetImageLabelFormat(const CGKey& key) {
    auto read = [&key](const wchar_t* name, const wchar_t* fallback) {
        CString value;
        return key.GetTagCString(&value, name, true) ? value : CString(fallback);
    };
    const CString series = read(L"LabelRefSeries", SERIES_LABEL_FORMATS[0].m_key);
    const CString separator = read(L"LabelSeparator", L"/");
    const CString image = read(L"LabelRefImage", IMAGE_LABEL_FORMATS[0].m_key);
    NLVUilUtils::SetImageLabelFormat(GetFormat(series, SERIES_LABEL_FORMATS) + separator +
                                     GetFormat(image, IMAGE_LABEL_FORMATS));
}

bool SendKeyImagesToRIS(const CDKeyNote& note) {
    const CDStudy* study = note.GetStudy();
    if (!study) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoStudy, NGEventLog::CMessage(L"No study object"));
        return false;
    }
    if (note.IsEmpty()) return true;
    const CDSeries* series = note.GetVirtualSeries();
    if (!series) {
        NGEventLog::LogIf(NGEventLog::Warning, kLogEmptyKeySeries,
                          NGEventLog::CMessage(L"Found an empty Key Image series"));
        return false;
    }
    RG<CDImage*> images;
    for (int i = 0; i < series->GetImageCount(); ++i) images.Add(const_cast<CDImage*>(series->GetImage(i)));
    NDcm::CSet set;
    if (!CreateKeyImageSet(&set, study->GetInstanceUID(), images)) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoKeyImageSet,
                          NGEventLog::CMessage(L"Could not create a set of dcmSet of Key Images"));
        return false;
    }
    CRRisNotify notify(set, RIS_N_KEY_IMAGES, study->GetFirstIOD(), ref_ptr<IRisWorkListItem>());
    return notify.Notify();
}

bool CreateKeyImageSet(NDcm::CSet* set, CGUID studyUid, const RG<CDImage*>& images) {
    if (!set || !studyUid.IsValid() || images.GetSize() == 0) return false;
    for (const CDImage* image : images)
        if (!image) return false;
    auto sequence = std::make_unique<NDcm::CSequence>();
    for (const CDImage* image : images) {
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(NDcm::tagReferencedSOPClassUID, image->GetClassUID());
        item->InsertValue(NDcm::tagReferencedSOPInstanceUID, image->GetInstanceUID());
        sequence->InsertSet(sequence->GetSize(), std::move(item));
    }
    set->InsertValue(NDcm::tagStudyInstanceUID, studyUid);
    set->InsertValue(NDcm::tagReferencedImageSequence, std::move(sequence));
    return true;
}

CString FormatError(CAutoWriteLock* lock) {
    if (!lock) return CString();
    return FormatLockError(lock->GetError(), lock->GetUser(), lock->GetComputer(), lock->GetDateTime());
}

CString FormatLockError(unsigned long code, const CString& user, const CString& computer, const COleDateTime& since) {
    if (code == kDBErrorNone) return CString();
    RG<CString> parameters;
    parameters.Add(user);
    parameters.Add(computer);
    parameters.Add(FormatLockTime(since));
    parameters.Add(kProductName);
    parameters.Add(CString());
    parameters.Add(CString());
    return CSError(code, std::move(parameters)).CreateLocalizedError(&LockErrorTemplate);
}

void LogAuditTrail(CString text, const NDcm::CSet& set, bool success) {
    NDcm::CSet record;
    record.InsertSet(set);
    record.InsertValue(kAuditText, text);
    if (!success) record.InsertValue(kAuditStatus, L"ERROR");
    NRUtils::LogAuditTrail(record);
}

void LogAuditTrail(CString text, const CDStudy& study, bool success) {
    NDcm::CSet values;
    CopyPatientStudyValues(study, &values);
    LogAuditTrail(std::move(text), values, success);
}

bool IsAccessAllowed(EAccess access, const CDStudy& study) {
    NDcm::CSet values;
    CopyPatientStudyValues(study, &values);
    return NRUtils::IsAccessAllowed(access, values);
}

bool IsSuitableForPaletteColor(const CDImage* image) { return image && !image->GetNormalizedMetaPixelData().IsColor(); }

bool IsOnLongTermStorage(const NDcm::CSet& set) {
    const CString availability = set.GetString(kInstanceAvailability);
    return !availability.IsEmpty() && availability != NDcm::STR_AVAILABLE_ONLINE;
}

bool IsFirstTimeUser() {
    CGKey key;
    if (!key.OpenUser(L"", true)) return true;
    if (!key.GetTagBool(L"FirstTimeUser", false, false)) return false;
    NGEventLog::LogIf(NGEventLog::Information, kLogFirstTimeUser, NGEventLog::CMessage(L"First time user"));
    return true;
}

int GetComboBtns(CCmdUI* cmdUI, RG<CComboBox*>* combos) {
    combos->RemoveAll();
    if (!cmdUI) return 0;
    if (auto* combo = dynamic_cast<CComboBox*>(cmdUI->m_pOther)) {
        combos->Add(combo);
    } else if (auto* toolbar = dynamic_cast<CUIToolBar*>(cmdUI->m_pOther)) {
        for (int i = 0; i < toolbar->GetBtnCount(); ++i) {
            if (toolbar->GetItemID(i) != cmdUI->m_nID) continue;
            if (auto* button = dynamic_cast<CComboBox*>(toolbar->GetBtn(i))) combos->Add(button);
        }
    }
    return combos->GetSize();
}

bool GetCommonKey(CGKey* key) {
    *key = CCommonModuleInfo::Instance()->GetKeyUser();
    return true;
}

CRegisterImport::CRegisterImport(CGUID studyUid) : m_uidStudy(std::move(studyUid)), m_shared(true) {
    RegisterImport(true);
}

CRegisterImport::CRegisterImport(CGUID studyUid, ref_ptr<CSDB_Local_Client> client)
    : m_uidStudy(std::move(studyUid)), m_client(std::move(client)) {
    RegisterImport(true);
}

CRegisterImport::~CRegisterImport() { RegisterImport(false); }

CRegisterImport::CRegisterImport(CRegisterImport&& other) noexcept
    : m_uidStudy(std::move(other.m_uidStudy)), m_client(std::move(other.m_client)), m_shared(other.m_shared),
      m_holding(std::exchange(other.m_holding, false)) {
    other.m_client = ref_ptr<CSDB_Local_Client>();
}

CRegisterImport& CRegisterImport::operator=(CRegisterImport&& other) noexcept {
    if (this != &other) {
        RegisterImport(false);
        m_uidStudy = std::move(other.m_uidStudy);
        m_client = std::move(other.m_client);
        other.m_client = ref_ptr<CSDB_Local_Client>();
        m_shared = other.m_shared;
        m_holding = std::exchange(other.m_holding, false);
    }
    return *this;
}

void CRegisterImport::RegisterImport(bool registering) {
    if (!m_holding) return;
    const ref_ptr<CSDB_Local_Client> client = m_shared ? CLVListFacade::LocalDBClient() : m_client;
    if (!client) return;
    NDcm::CValue command(NDcm::EVR_CS);
    NDcm::CSet set;
    if (!command.Set(CString(registering ? L"REGISTER" : L"UNREGISTER")) ||
        !set.InsertValueImpl(kImportCommand, &command))
        return;
    client->SetStudyProperties(m_uidStudy, set);
}

void QueueGridForceUpdate() {
    CUIQueueGrid* active = CLVListFacade::Config()->GetActive();
    if (!active) return;
    const ref_ptr<IRisListCtrl> listCtrl(active->GetListCtrl());
    if (listCtrl) listCtrl->ForceUpdate();
}

bool GetFolders(RG<CString>* folders, CUIQueueGrid* ctrl) {
    if (!ctrl) return false;
    const ref_ptr<IRisList> list = ctrl->GetList();
    if (!list) return false;
    ref_ptr<CSDB_Local_Client> client;
    if (auto* connection = dynamic_cast<IRConnection*>(list.get())) client = connection->GetLocalDBClient();
    if (!client) client = CLVListFacade::LocalDBClient();
    return client && client->GetFolders(folders);
}

bool IsStudyInLocalDatabase(ref_ptr<IRisList> list, CGUID studyUid) {
    NDcm::CSet query;
    query.InsertValue(kQueryRetrieveLevel, L"STUDY");
    query.InsertValue(NDcm::tagStudyInstanceUID, studyUid);
    query.InsertEmptyValue(NDcm::tagNumberOfStudyRelatedSeries);
    query.InsertEmptyValue(NDcm::tagNumberOfStudyRelatedInstances);

    const ref_ptr<CSDB_Local_Client> client = CLVListFacade::LocalDBClient();
    RGQ<NDcm::CSet> local;
    if (!client || !client->Query(query, &local, 0) || local.IsEmpty()) return false;
    RGQ<NDcm::CSet> listed;
    if (!list || !list->DoQuery(query, &listed)) return false;
    if (listed.IsEmpty()) return true;
    // A count the list does not report imposes nothing; one the local record
    // lacks counts as -1.
    for (const NDcm::CTag tag : {NDcm::tagNumberOfStudyRelatedInstances, NDcm::tagNumberOfStudyRelatedSeries}) {
        int wanted = 0, held = -1;
        if (!listed[0]->GetValue(tag, &wanted)) continue;
        if (!local[0]->GetValue(tag, &held)) held = -1;
        if (wanted > held) return false;
    }
    return true;
}

} // namespace NLVCommonUtils
