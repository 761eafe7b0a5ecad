// Test support of the report windows over Qt's offscreen platform: a report
// dialog double with scripted answers, a reporter that makes such doubles,
// the module's bundle and settings, an audit listener, and an answerer that
// acts on the message boxes and questions that show while a call runs.
#pragma once

#include "reports/reporter.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/reportsres.h"
#include "reports/settings/settingmgr.h"
#include "reports/windows/reportmonitorwnd.h"
#include "reports/windows/studyreportdlg.h"

#include "modeltest.h"
#include "qt_dialog_fixture.h"
#include "reports_bundle.h"

#include "authority/audittrail.h"
#include "basecraft/terminatemgr.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "paneforge/framework/permissiondb.h"
#include "tagstream/set.h"
#include "testsupport/logcapture.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NTest {

// What the report dialogs did, by title.
struct SReportCalls {
    std::vector<std::string> saved, loaded, printed;
};

// A report dialog whose answers the test sets.
class CReportDouble : public CStudyReportDlg {
public:
    CReportDouble(std::string title, CDStudy* study, SReportCalls* calls)
        : CStudyReportDlg(nullptr), m_study(study), m_calls(calls) {
        m_title = CString::FromUtf8(title);
    }
    ~CReportDouble() override {
        if (GetSafeHwnd()) DestroyWindow();
    }

    bool SetStudy(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client*) override {
        if (study) m_study = study;
        m_set.Copy(set);
        return m_setStudy;
    }
    bool SelectReport(const CDDicomIOD*) override { return false; }
    NDcm::CSet* GetSet() override { return &m_set; }
    const CDStudy* GetStudy() const override { return m_study; }
    CDStudy* GetStudy() override { return m_study; }
    CSDB_Local_Client* GetLocalClient() override { return nullptr; }
    bool LoadReport() override {
        m_calls->loaded.push_back(m_title.ToUtf8());
        return true;
    }
    bool SaveReport() override {
        m_calls->saved.push_back(m_title.ToUtf8());
        if (m_saves && m_editStatus == 2) m_editStatus = 0;
        return m_saves;
    }
    bool SaveToDatabase() override { return SaveReport(); }
    int GetEditStatus() override { return m_editStatus; }
    bool IsReadyToLeave() override { return m_ready; }
    bool Print(CDC*, const CString& printerName) override {
        m_calls->printed.push_back(m_title.ToUtf8() + "@" + printerName.ToUtf8());
        return m_prints;
    }
    // A child dialog with one placeholder that fills it.
    UINT GetTemplateID() const override { return NReportsRes::kTemplateDicomReport; }

    CDStudy* m_study;
    SReportCalls* m_calls;
    NDcm::CSet m_set;
    int m_editStatus = 0;
    bool m_ready = true;
    bool m_saves = true;
    bool m_prints = true;
    bool m_setStudy = true;
};

// A reporter whose report dialogs are doubles, titled after the study's status.
class CReporterDouble : public CReporter {
public:
    explicit CReporterDouble(SReportCalls* calls) : m_calls(calls) {}
    std::unique_ptr<CStudyReportDlg> CreateReportDlg(const CString& statusID) override {
        auto report = std::make_unique<CReportDouble>(statusID.ToUtf8(), nullptr, m_calls);
        report->m_setStudy = !m_failLoad;
        return report;
    }
    SReportCalls* m_calls;
    bool m_failLoad = false;
};

// Records every audit record.
class CAuditRecorder : public IAuditTrailListener {
public:
    explicit CAuditRecorder(std::vector<std::string>* records) : m_records(records) {}
    void Write(const CAuditTrailMessage& message) override {
        m_records->push_back(std::to_string(message.GetAuditTrailMessageType()) + " " + message.GetReason().ToUtf8() +
                             " " + message.GetStudyGuid().ToUtf8());
    }
    std::vector<std::string>* m_records;
};

class CReportWindowsTest : public CQtDialogTest {
protected:
    void SetUp() override {
        CQtDialogTest::SetUp();
        if (HasFatalFailure()) return;
        AddReportsBundle(&m_bundle);
        if (HasFatalFailure()) return;
        m_log = std::make_unique<CLogCapture>(m_dir / "reports.log");
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
        CReportsModuleInfo::Instance()->ReadPermissions();
        CAuditTrail::Instance()->SetListener(new CAuditRecorder(&m_audit));
        m_parent.CreateEx(0, L"Static", L"reports", WS_POPUP | WS_VISIBLE, CRect(10, 10, 900, 700), nullptr, 0);
        ASSERT_TRUE(m_parent.GetSafeHwnd());
        m_answerer.start(10);
        QObject::connect(&m_answerer, &QTimer::timeout, [this] { Answer(); });
    }
    void TearDown() override {
        m_answerer.stop();
        if (m_parent.GetSafeHwnd()) m_parent.DestroyWindow();
        CAuditTrail::Instance()->SetListener(nullptr);
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
        CReportsModuleInfo::Instance()->ReadPermissions();
        m_log.reset();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        // The shared database client goes with each test, not at the process's exit.
        if (auto* manager = dynamic_cast<CGTerminateable*>(CLVListFacade::Config())) manager->Terminate();
        CQtDialogTest::TearDown();
    }

    // A study of one image (SOP instance uid) under a patient the test keeps.
    CDStudy* Study(const wchar_t* uid, const wchar_t* status = L"NEW") {
        auto patient = std::make_unique<CDPatient>();
        auto study = std::make_unique<CDStudy>();
        study->AddIOD(MakeImage(uid, L"2.1", L"1", (std::wstring(L"1.2.") + uid).c_str()));
        study->SetStatusID(status);
        CDStudy* s = study.get();
        patient->AddStudy(std::move(study));
        m_patients.push_back(std::move(patient));
        return s;
    }
    std::unique_ptr<CReportDouble> Report(const std::string& title, CDStudy* study) {
        return std::make_unique<CReportDouble>(title, study, &m_calls);
    }
    static void WithoutWriteReports() {
        CPermissionDatabase::Instance()->SetRevokedPermission(MODULE_ORIGIN_REPORTING, ENormalizedPermission(2));
        CReportsModuleInfo::Instance()->OnPermissionsChanged(false);
    }

    // The titles of the window's reports in order, "|" between.
    static std::string Titles(CReportMonitorWnd* window) {
        std::string out;
        for (int i = 0; i < window->GetReportCount(); ++i)
            out += (i ? "|" : "") + window->GetReportAt(i)->GetTitle().ToUtf8();
        return out;
    }

    // Acts on what shows: a message box is noted ("box <text>") and closed;
    // a save question is noted ("save <title>" plus " +" when answers for
    // further reports are offered) and answered with the next of m_answers.
    void Answer() {
        if (CDialog* box = ShownDialog(19001)) {
            if (box->GetSafeHwnd() == m_lastBox) return;
            m_lastBox = box->GetSafeHwnd();
            CString text;
            if (CWnd* label = box->GetDlgItem(1001)) label->GetWindowText(text);
            m_shown.push_back("box " + text.ToUtf8());
            box->PostMessage(WM_COMMAND, IDOK);
            return;
        }
        if (CDialog* question = ShownDialog(NReportsRes::kTemplateSaveReport)) {
            if (question->GetSafeHwnd() == m_lastBox) return;
            m_lastBox = question->GetSafeHwnd();
            CString title;
            question->GetDlgItem(NReportsRes::kCtrlSaveTitle)->GetWindowText(title);
            const bool more = question->GetDlgItem(NReportsRes::kSaveAll)->IsWindowVisible();
            m_shown.push_back("save " + title.ToUtf8() + (more ? " +" : ""));
            const int answer = m_answers.empty() ? NReportsRes::kSaveCancel : m_answers.front();
            if (!m_answers.empty()) m_answers.erase(m_answers.begin());
            question->PostMessage(WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED));
        }
    }
    // The texts of the language bundle, for comparisons.
    static std::string Text(UINT id) { return CUIMsgStr(id, 0).operator CString().ToUtf8(); }

    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    std::unique_ptr<CLogCapture> m_log;
    std::vector<std::string> m_audit;
    std::vector<std::unique_ptr<CDPatient>> m_patients;
    SReportCalls m_calls;
    CWnd m_parent;
    QTimer m_answerer;
    HWND m_lastBox = nullptr;
    std::vector<std::string> m_shown;
    std::vector<int> m_answers;
};

} // namespace NTest
