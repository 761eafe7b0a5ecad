#include "tasklane/config/dlgmodifysource.h"

#include "archlink/session/nexdatarequest.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "tagwidgets/dlgping.h"
#include "tasklane/config/comboboxexpacs.h"
#include "tasklane/sources/mgrdbclient.h"
#include "tasklane/sources/sourceutils.h"
#include "widgetry/messageboxes.h"

#include <string>

namespace {

// Message box types: an OK button alone, and with the exclamation icon.
constexpr unsigned int kSourcePlainBox = 0;
constexpr unsigned int kSourceWarningBox = 48;

constexpr int kWorklistsReadFailed = 13470;

// The labels of one kind of source: first, second and third field, port
// and PACS view; an empty label hides its field.
struct SSourceLabels {
    const wchar_t* type;
    const wchar_t* labels[5];
};

constexpr SSourceLabels kSourceLabels[] = {
    {L"Local", {L"", L"", L"", L"", L""}},
    {L"KXS", {L"&Hostname:", L"&Pipename:", L"", L"", L""}},
    {L"DICOM", {L"&Hostname:", L"&AE Title:", L"", L"&Port number:", L""}},
    {L"DICOM_VOLUME", {L"&Device:", L"", L"", L"", L""}},
    {L"Archeon", {L"&Hostname:", L"Archive &Id:", L"Archive &AE Title:", L"&Port number:", L""}},
    {L"PACS", {L"", L"", L"", L"", L"&PACS worklist:"}},
};

// The entries of the type list, in the order of the type indexes.
constexpr const wchar_t* kTypeEntries[] = {L"Local workstation", L"Shared database server", L"DICOM Server",
                                           L"DICOM Volume",      L"Archeon Server",         L"PACS"};

constexpr int kLabelIds[5] = {CDlgModifySource::kLabel1, CDlgModifySource::kLabel2, CDlgModifySource::kLabel3,
                              CDlgModifySource::kPortLabel, CDlgModifySource::kPacsLabel};
constexpr int kFieldIds[5] = {CDlgModifySource::kEdit1, CDlgModifySource::kEdit2, CDlgModifySource::kEdit3,
                              CDlgModifySource::kPortEdit, CDlgModifySource::kPacsCombo};

// The port as typed: digits only; an empty field, or one whose text is no
// port number (pasted text, too many digits), counts as no port.
unsigned int PortOf(const CString& text) {
    const std::wstring& digits = text.Str();
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of(L"0123456789") != std::wstring::npos) return 0;
    const unsigned long long value = std::stoull(digits);
    return value <= 0xFFFFFFFFull ? static_cast<unsigned int>(value) : 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgModifySource, CUIDialogEx)
ON_CBN_SELCHANGE(CDlgModifySource::kTypeCombo, OnChangeType)
ON_BN_CLICKED(CDlgModifySource::kTestButton, OnTest)
ON_EN_CHANGE(CDlgModifySource::kEdit1, OnChangeField)
ON_EN_CHANGE(CDlgModifySource::kEdit2, OnChangeField)
ON_EN_CHANGE(CDlgModifySource::kEdit3, OnChangeField)
ON_EN_CHANGE(CDlgModifySource::kPortEdit, OnChangeField)
END_MESSAGE_MAP()

CDlgModifySource::CDlgModifySource(CWnd* parent, const CSource& source, int listKind)
    : CUIDialogEx(kTemplate, parent), m_source(source), m_listKind(listKind),
      m_pacsCombo(std::make_unique<CComboBoxExPacs>()) {}

CDlgModifySource::~CDlgModifySource() = default;

void CDlgModifySource::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kTypeCombo, m_typeCombo);
    DDX_Control(dx, kPacsCombo, *m_pacsCombo);
    // Written only where the text differs, so that the refresh after a
    // change notification raises none of its own and leaves the caret
    // where the user types.
    auto text = [this, dx](int id, CString& value) {
        CString shown;
        GetDlgItemText(id, shown);
        if (dx->m_bSaveAndValidate)
            value = shown;
        else if (shown != value)
            SetDlgItemText(id, value);
    };
    text(kEdit1, m_text1);
    text(kEdit2, m_text2);
    text(kEdit3, m_text3);
    CString port;
    GetDlgItemText(kPortEdit, port);
    if (dx->m_bSaveAndValidate)
        m_number = PortOf(port);
    else if (PortOf(port) != m_number || port.IsEmpty())
        SetDlgItemText(kPortEdit, CString::FromUtf8(std::to_string(m_number)));
}

BOOL CDlgModifySource::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    for (const wchar_t* entry : kTypeEntries) m_typeCombo.AddString(entry);
    m_typeCombo.SetCurSel(NSource::GetTypeIndex(m_source.GetType()));
    FillFields();
    FillPacsWorklists(m_source.GetType() == L"PACS" ? m_source.GetPacsWlID() : CString());
    m_ready = true;
    OnChangeType();
    return TRUE;
}

void CDlgModifySource::CollectFields() {
    UpdateData(TRUE);
    const CString type = m_source.GetType();
    if (type == L"Local") {
        m_source.SetPipename(NSource::GetDefaultPipename());
    } else if (type == L"KXS") {
        m_source.SetHostname(m_text1);
        m_source.SetPipename(m_text2);
    } else if (type == L"DICOM") {
        m_source.SetHostname(m_text1);
        m_source.SetAETitle(m_text2);
        m_source.SetPortNumber(m_number);
    } else if (type == L"Archeon") {
        m_source.SetHostname(m_text1);
        m_source.SetID(m_text2);
        m_source.SetAETitle(m_text3);
        m_source.SetPortNumber(m_number);
    } else if (type == L"DICOM_VOLUME") {
        m_source.SetDevice(m_text1);
    } else if (type == L"PACS") {
        m_source.SetPacsWl(m_pacsCombo->GetSelectedId(), m_pacsCombo->GetSelectedName());
    }
}

void CDlgModifySource::FillFields() {
    const CString type = m_source.GetType();
    m_text1.Empty();
    m_text2.Empty();
    m_text3.Empty();
    m_number = 0;
    if (type == L"KXS") {
        m_text1 = m_source.GetHostname();
        m_text2 = m_source.GetPipename();
    } else if (type == L"DICOM") {
        m_text1 = m_source.GetHostname();
        m_text2 = m_source.GetAETitle();
        m_number = m_source.GetPortNumber();
    } else if (type == L"Archeon") {
        m_text1 = m_source.GetHostname();
        m_text2 = m_source.GetID();
        m_text3 = m_source.GetAETitle();
        m_number = m_source.GetPortNumber();
    } else if (type == L"DICOM_VOLUME") {
        m_text1 = m_source.GetDevice();
    }
    // The fields are written one by one: a change notification in between
    // would collect the ones not yet written as emptied.
    m_filling = true;
    UpdateData(FALSE);
    m_filling = false;
}

bool CDlgModifySource::CanTest() const {
    const CString type = m_source.GetType();
    if (type == L"Local" || type == L"PACS") return true;
    if (type == L"KXS") return !m_source.GetHostname().IsEmpty() && !m_source.GetPipename().IsEmpty();
    if (type == L"DICOM")
        return !m_source.GetHostname().IsEmpty() && m_source.GetPortNumber() != 0 && !m_source.GetAETitle().IsEmpty();
    if (type == L"DICOM_VOLUME") return !m_source.GetDevice().IsEmpty();
    if (type == L"Archeon")
        return !m_source.GetHostname().IsEmpty() && m_source.GetPortNumber() != 0 && !m_source.GetID().IsEmpty() &&
               !m_source.GetAETitle().IsEmpty();
    return false;
}

void CDlgModifySource::OnChangeType() {
    CollectFields();
    m_source.SetType(NSource::GetTypeFromIndex(m_typeCombo.GetCurSel()));
    const SSourceLabels* labels = nullptr;
    for (const SSourceLabels& kind : kSourceLabels)
        if (m_source.GetType() == kind.type) labels = &kind;
    for (int i = 0; i < 5; ++i) {
        const CString label = labels ? labels->labels[i] : L"";
        const int show = label.IsEmpty() ? SW_HIDE : SW_SHOW;
        SetDlgItemText(kLabelIds[i], label);
        if (CWnd* wnd = GetDlgItem(kLabelIds[i])) wnd->ShowWindow(show);
        if (CWnd* wnd = GetDlgItem(kFieldIds[i])) wnd->ShowWindow(show);
    }
    if (CWnd* test = GetDlgItem(kTestButton)) test->EnableWindow(CanTest() ? TRUE : FALSE);
    FillFields();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CDlgModifySource::OnChangeField() {
    if (m_ready && !m_filling) OnChangeType();
}

void CDlgModifySource::OnOK() {
    CollectFields();
    if (m_source.IsValid()) {
        EndDialog(IDOK);
        return;
    }
    NUIWndUtils::MessageBoxI18N(
        L"The settings applied are invalid for this source. Please enter correct settings or press cancel.",
        L"Invalid source settings", kSourcePlainBox, this);
}

void CDlgModifySource::OnTest() {
    CollectFields();
    const CString caption = L"Test - " + m_source.GetDisplayString();
    const CString type = m_source.GetType();
    if (type == L"Archeon") {
        CMgrDBClient archive(nullptr, m_source);
        if (!archive.Open(true)) {
            NUIWndUtils::MessageBoxI18N(L"Connection to archive failed!", caption, kSourceWarningBox, this);
            return;
        }
    }
    if (type == L"DICOM" || type == L"Archeon") {
        CGKey layer;
        CGKey dicom;
        if (!layer.OpenVestral(CString()) || !dicom.OpenUser(layer, L"DICOM", true)) return;
        NVevavAzo::CDlgPing ping(this, dicom, m_source.GetHostname(), static_cast<int>(m_source.GetPortNumber()),
                                 m_source.GetAETitle(), NVevavAzo::CDlgPing::GetAETitleFromRegistry());
        ping.AddPingArea(NVevavAzo::PA_QUERY);
        ping.AddPingArea(NVevavAzo::PA_RETRIEVE);
        ping.Ping();
        return;
    }
    CMgrDBClient manager(nullptr, m_source);
    if (manager.Open(true))
        NUIWndUtils::MessageBoxI18N(L"Connection established", caption, kSourcePlainBox, this);
    else
        NUIWndUtils::MessageBoxI18N(L"Connection failed!", caption, kSourceWarningBox, this);
}

void CDlgModifySource::FillPacsWorklists(const CString& selectedId) {
    try {
        IXMLDOMDocument2Ptr document =
            NGXml::CreateDocumentX(NGUserInfo::GetApplicationDataURL() + L"\\worklists.xml", false, false, false);
        if (!document) return;
        document->setProperty(L"SelectionNamespaces", CString(L"xmlns:nexdata='") + NNexdata::kNamespace + L"'");
        IXMLDOMNodeListPtr worklists = document->selectNodes(L"//nexdata:worklist[@wlid]");
        if (!worklists) return;
        const CString filter = m_listKind == kStudyList     ? CString(L"studies")
                               : m_listKind == kPatientList ? CString(L"patients")
                                                            : CString();
        for (long i = 0; i < worklists->get_length(); ++i) {
            IXMLDOMNodePtr worklist = worklists->get_item(i);
            const CString id = NGXml::GetAttribute(worklist, L"wlid");
            // A view without a name is listed with an empty one.
            const CString name = NGXml::GetAttribute(worklist, L"name", true);
            if (id.Find(filter) >= 0) m_pacsCombo->AddWorklist(name, id);
        }
        const int count = m_pacsCombo->GetCount();
        int selected = count > 0 ? 0 : -1;
        for (int i = 0; i < count; ++i) {
            m_pacsCombo->SetCurSel(i);
            if (m_pacsCombo->GetSelectedId() == selectedId) {
                selected = i;
                break;
            }
        }
        m_pacsCombo->SetCurSel(selected);
    } catch (const _com_error& error) {
        NGEventLog::LogIf(NGEventLog::Error, kWorklistsReadFailed, [&] {
            return NGEventLog::CMessage(L"Failed to read worklists views for PACS: %1") << error.Description();
        });
    }
}
