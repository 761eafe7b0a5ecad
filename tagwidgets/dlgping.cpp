#include "tagwidgets/dlgping.h"

#include "basecraft/cmdprocessor/cmd.h"
#include "basecraft/cmdprocessor/cmdstate.h"
#include "basecraft/gkey.h"
#include "basecraft/guidts.h"
#include "tagstream/servicetable.h"
#include "tagstream/transfersyntax.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/pingexchange.h"
#include "widgetry/msgstr.h"
#include "widgetry/runcommand.h"

#include <memory>
#include <mutex>

namespace NVevavAzo {

namespace {

const wchar_t kVerification[] = L"1.2.840.10008.1.1";
const wchar_t kStorageCommitment[] = L"1.2.840.10008.1.20.1";
const wchar_t kDetachedStudy[] = L"1.2.840.10008.3.1.2.3.1";
const wchar_t kCrLf[] = L"\r\n";

struct SAreaContexts {
    EPingArea area;
    std::vector<const wchar_t*> uids; // empty: the storage SOP class table
};

// The order in which the areas are examined and their contexts appended.
const std::vector<SAreaContexts>& AreaTable() {
    static const std::vector<SAreaContexts> table = {
        {PA_VERIFICATION, {kVerification}},
        {PA_STORAGE, {}},
        {PA_QUERY, {L"1.2.840.10008.5.1.4.1.2.1.1", L"1.2.840.10008.5.1.4.1.2.2.1"}},
        {PA_RETRIEVE, {L"1.2.840.10008.5.1.4.1.2.1.2", L"1.2.840.10008.5.1.4.1.2.2.2"}},
        {PA_STORAGE_COMMITMENT, {kStorageCommitment}},
        {PA_MPPS, {L"1.2.840.10008.3.1.2.3.3"}},
        {PA_WORKLIST, {L"1.2.840.10008.5.1.4.31"}},
        {PA_STUDY_MANAGEMENT, {kDetachedStudy}},
        {PA_DETACHED_MANAGEMENT,
         {L"1.2.840.10008.3.1.2.1.1", kDetachedStudy, L"1.2.840.10008.3.1.2.5.1", L"1.2.840.10008.3.1.2.6.1"}},
        {PA_PRINT,
         {L"1.2.840.10008.5.1.1.1", L"1.2.840.10008.5.1.1.2", L"1.2.840.10008.5.1.1.4", L"1.2.840.10008.5.1.1.4.1",
          L"1.2.840.10008.5.1.1.4.2", L"1.2.840.10008.5.1.1.9", L"1.2.840.10008.5.1.1.9.1", L"1.2.840.10008.5.1.1.14",
          L"1.2.840.10008.5.1.1.15", L"1.2.840.10008.5.1.1.16", L"1.2.840.10008.5.1.1.17", L"1.2.840.10008.5.1.1.18",
          L"1.2.840.10008.5.1.1.18.1", L"1.2.840.10008.5.1.1.22", L"1.2.840.10008.5.1.1.23",
          L"1.2.840.10008.5.1.1.24"}},
    };
    return table;
}

void AddUnique(RG<CGUID>* list, const CGUID& uid) {
    for (int i = 0; i < list->GetSize(); ++i)
        if ((*list)[i] == uid) return;
    list->Add(uid);
}

// The network exchange on the command's worker thread; a cancel reaches
// the association under way at once.
class CPingCmd : public CGCmd {
public:
    CPingCmd(const CString& name, CPingExchange* exchange, RG<NDcm::CPresCtxt>* contexts)
        : CGCmd(std::make_unique<CGCmdState>(1, INFINITE_TICK, name, 0)), m_exchange(exchange),
          m_contexts(contexts) {}

    void CancelExecution() override {
        CGCmd::CancelExecution();
        m_exchange->Cancel();
    }
    CPingExchange::EOutcome GetOutcome() const { return m_outcome; }

protected:
    bool DoExecute() override {
        m_outcome = m_exchange->Run(m_contexts);
        return m_outcome != CPingExchange::cancelled;
    }

private:
    CPingExchange* m_exchange;
    RG<NDcm::CPresCtxt>* m_contexts;
    CPingExchange::EOutcome m_outcome = CPingExchange::cancelled;
};

CString ContextLine(const NDcm::CPresCtxt& context, bool showTransferSyntax, bool* accepted) {
    const CString uid = context.m_abstractSyntax.ToString();
    CString line = uid;
    const CString name = NVevavAzo::GetDisplayString(NDcm::CTag(0x00080016), uid);
    if (name != uid) line += L" (" + name + L")";
    if (context.m_role == NDcm::roleSCP) line += L"(SCP)";
    *accepted = context.m_result == NDcm::CPresCtxt::acceptance;
    if (*accepted) {
        if (showTransferSyntax && context.m_transferSyntaxes.GetSize() > 0)
            line += L", " + CUIMsgStr(10960, 0).ToString() + context.m_transferSyntaxes[0].ToString();
        return line;
    }
    unsigned int id = 10965;
    switch (context.m_result) {
    case NDcm::CPresCtxt::userRejection: id = 10961; break;
    case NDcm::CPresCtxt::noReason: id = 10962; break;
    case NDcm::CPresCtxt::abstractSyntaxNotSupported: id = 10963; break;
    case NDcm::CPresCtxt::transferSyntaxesNotSupported: id = 10964; break;
    default: break;
    }
    return line + L", " + CUIMsgStr(id, 0).ToString();
}

CString FormatList(const RG<CString>& lines, unsigned int none, unsigned int one, unsigned int several) {
    if (lines.GetSize() == 0) return CString(kCrLf) + kCrLf + CUIMsgStr(none, 0).ToString();
    CString text = kCrLf;
    text += lines.GetSize() == 1 ? CUIMsgStr(one, 0).ToString() : (CUIMsgStr(several, 1) << lines.GetSize()).ToString();
    for (int i = 0; i < lines.GetSize(); ++i) text += CString(kCrLf) + L"\t" + lines[i];
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgPing, CUIDialogEx)
ON_BN_CLICKED(IDOK, OnBnClickedClose)
END_MESSAGE_MAP()

CDlgPing::CDlgPing(CWnd* parent, const CGKey& key, CString host, int port, CString calledAETitle,
                   CString callingAETitle)
    : CUIDialogEx(kTemplate, parent, false), m_parentWnd(parent), m_host(std::move(host)), m_port(port),
      m_calledAETitle(std::move(calledAETitle)), m_callingAETitle(std::move(callingAETitle)) {
    m_uncompressedTS.Add(NDcm::uidTSImplicitLittleEndian);
    m_allTS.Add(NDcm::uidTSImplicitLittleEndian);
    CUIDialogEx::InitDialog(key, L"DicomTestDialog", true);
}

CDlgPing::~CDlgPing() = default;

void CDlgPing::AddPingArea(EPingArea area) { m_areas |= area; }

void CDlgPing::AddPreferredTransferSyntax(CGUID transferSyntax) {
    AddUnique(&m_allTS, transferSyntax);
    if (!NDcm::IsCompressedTS(transferSyntax)) AddUnique(&m_uncompressedTS, transferSyntax);
}

CString CDlgPing::GetAETitleFromRegistry() {
    static std::mutex s_lock;
    static CString s_title;
    std::lock_guard lock(s_lock);
    if (s_title.IsEmpty()) {
        CGKey key;
        if (key.OpenVestral(L"DICOM", false)) s_title = key.GetTagCString(L"AETitle", L"OSTREL_DICOM40", true, false);
    }
    return s_title;
}

void CDlgPing::TranslatePingAreas(RG<NDcm::CPresCtxt>* contexts) const {
    for (const SAreaContexts& entry : AreaTable()) {
        if (!(m_areas & entry.area)) continue;
        if (entry.area == PA_STORAGE) {
            const RG<CGUID>& classes = NDcm::GetStorageSopClassTable();
            for (int i = 0; i < classes.GetSize(); ++i)
                contexts->Add(NDcm::CPresCtxt(classes[i], m_allTS, NDcm::roleSCU));
            contexts->Add(NDcm::CPresCtxt(CGUID(kStorageCommitment), m_uncompressedTS, NDcm::roleSCU));
            continue;
        }
        for (const wchar_t* uid : entry.uids) contexts->Add(NDcm::CPresCtxt(CGUID(uid), m_uncompressedTS, NDcm::roleSCU));
    }
}

CString CDlgPing::PingImpl() {
    if (m_callingAETitle.IsEmpty()) return L"Cannot retrieve AE-Title Self";
    if (m_calledAETitle.IsEmpty()) return CUIMsgStr(10973, 0);
    if (m_host.IsEmpty()) return CUIMsgStr(10972, 0);
    // A port beyond 16 bits would wrap to another port.
    if (m_port <= 0 || m_port > 65535) return CUIMsgStr(10974, 1) << m_port;

    RG<NDcm::CPresCtxt> contexts;
    TranslatePingAreas(&contexts);
    CPingExchange exchange(m_host, static_cast<unsigned>(m_port), m_calledAETitle, m_callingAETitle);
    ref_ptr<CPingCmd> command(
        new CPingCmd(CUIMsgStr(10956, 3) << m_calledAETitle << m_host << m_port, &exchange, &contexts));
    bool cancelled = false;
    NUIWndUtils::RunCommand(&cancelled, command.get(), m_parentWnd);
    switch (cancelled ? CPingExchange::cancelled : command->GetOutcome()) {
    case CPingExchange::cancelled: return CString();
    case CPingExchange::noConnection: return CUIMsgStr(10957, 3) << m_calledAETitle << m_host << m_port;
    case CPingExchange::rejected:
        return CUIMsgStr(10958, 4) << m_calledAETitle << m_host << m_port << m_callingAETitle;
    case CPingExchange::accepted: break;
    }
    CString text = CUIMsgStr(10959, 4) << m_calledAETitle << m_host << m_port << m_callingAETitle;
    RG<CString> acceptedLines;
    RG<CString> rejectedLines;
    for (int i = 0; i < contexts.GetSize(); ++i) {
        bool accepted = false;
        const CString line = ContextLine(contexts[i], m_allTS.GetSize() > 1, &accepted);
        (accepted ? acceptedLines : rejectedLines).Add(line);
    }
    text += FormatList(acceptedLines, 10966, 10967, 10968);
    text += FormatList(rejectedLines, 10969, 10970, 10971);
    return text;
}

void CDlgPing::Ping() {
    m_resultText = PingImpl();
    if (m_resultText.IsEmpty()) return;
    DoModal();
}

void CDlgPing::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kResultEdit, m_result);
    DDX_Control(dx, IDOK, m_close);
    DDX_Control(dx, kHelpButton, m_help);
    DDX_Text(dx, kResultEdit, m_resultText);
}

BOOL CDlgPing::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_result.InitSizing(0, 0, 100, 100);
    m_close.InitSizing(100, 100, 100, 100);
    m_help.InitSizing(100, 100, 100, 100);
    return TRUE;
}

void CDlgPing::OnBnClickedClose() { OnOK(); }

} // namespace NVevavAzo
