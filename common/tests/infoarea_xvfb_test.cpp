// The read-only information area on a real X display (Xvfb) over the web
// module: a CT image of pydicom's test files shows as our page, whose
// script found the patient's name as its display text and the description
// of (0010,0010) through the scripting object, in the font of monitor
// group 0; sent to another file or to a server on loopback, it shows
// nothing of the patient: the navigation is refused, the server hears no
// request and the page is not loaded again.
#include "common/desktop/lvinfoarea.h"
#include "common/desktop/lvreadonlyarea.h"

#include "dcmtkstudy.h"
#include "langbundles.h"
#include "qt_dialog_fixture.h"

#include "basecraft/userinfo.h"
#include "modelcore/dicomiod.h"
#include "platform/ui/webbrowser.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/translator.h"
#include "testsupport/uipump.h"
#include "testsupport/weblogserver.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

constexpr double kInfoAreaWait = 120; // seconds: Chromium starts slowly on a loaded machine

class CInfoAreaHost : public CWnd {};

// A caller's area of the composite: takes or refuses every update, as told.
class CInfoAreaSecond : public CLVInfoDlgArea {
public:
    bool accept = true;
    int updates = 0;
    CInfoAreaSecond() : CLVInfoDlgArea(30366, nullptr) {}
    bool Create(CWnd* parent) override { return CDialog::Create(30366, parent) != FALSE; }
    bool Update(const CDDicomIOD*) override { return Take(); }
    bool Update(const CDSeries*) override { return Take(); }
    bool Update(const CDStudy*) override { return Take(); }
    bool Update(const CDPatient*) override { return Take(); }
    void ApplyChanges() override {}

private:
    bool Take() {
        ++updates;
        return accept;
    }
};

class InfoAreaOnX : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        if (HasFatalFailure()) return;
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        if (m_area.GetSafeHwnd()) m_area.DestroyWindow();
        if (m_host.GetSafeHwnd()) m_host.DestroyWindow();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CQtDialogTest::TearDown();
    }
    std::string Eval(const std::string& script) {
        bool done = false;
        CString out;
        EXPECT_TRUE(m_area.GetBrowser()->RunScript(CString::FromUtf8(script), [&](const CString& r) {
            out = r;
            done = true;
        }));
        EXPECT_TRUE(NTest::PumpUntil(
            m_app, [&] { return done; }, kInfoAreaWait))
            << script;
        return out.ToUtf8();
    }
    bool EvalUntil(const std::string& script, const std::string& expected) {
        bool waiting = false;
        CString last;
        return NTest::PumpUntil(
            m_app,
            [&] {
                if (!waiting && last.ToUtf8() == expected) return true;
                if (!waiting && m_area.GetBrowser()->RunScript(CString::FromUtf8(script), [&](const CString& r) {
                        last = r;
                        waiting = false;
                    }))
                    waiting = true;
                return false;
            },
            kInfoAreaWait);
    }
    static std::string Cell(const char* tag, const char* cls) {
        return std::string("(function() { var r = document.querySelector('tr[data-tag=\"") + tag +
               "\"]'); return r ? r.querySelector('td." + cls + "').textContent : '<none>'; })()";
    }

    NTagWidgetsTest::BundleList m_bundles;
    CInfoAreaHost m_host;
    CLVReadOnlyArea m_area;
};

TEST_F(InfoAreaOnX, ShowsTheImagesPatientThroughOurPageAndNothingElsewhere) {
    std::string path;
    ASSERT_EQ(NTest::Run("/usr/bin/python3 -c \"import pydicom.data; "
                         "print(pydicom.data.get_testdata_file('CT_small.dcm'), end='')\"",
                         &path),
              0);
    std::string name;
    ASSERT_EQ(
        NTest::Run("/usr/bin/python3 -c \"import pydicom; print(pydicom.dcmread('" + path + "').PatientName, end='')\"",
                   &name),
        0);
    ASSERT_FALSE(name.empty());
    std::unique_ptr<CDDicomIOD> image = NTest::ReadObject(path);
    ASSERT_TRUE(image);

    // Group 0's font, 13 pixels high, for the area on no group.
    UseScreens({CRect(0, 0, 1280, 1024)});
    LOGFONTW font{};
    font.lfHeight = -13;
    std::wcscpy(font.lfFaceName, L"DejaVu Sans");
    CCtlMonitorSystem::Instance()->GetMonitorGroup(0).GetFontInfo().SetLogFont(font, 100);

    ASSERT_TRUE(m_host.CreateEx(0, nullptr, L"Information", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 740, 640),
                                nullptr, 0));
    ASSERT_TRUE(m_area.Create(&m_host));
    m_area.MoveWindow(0, 0, 680, 560);
    m_area.ShowWindow(SW_SHOW);
    ASSERT_NE(m_area.GetBrowser(), nullptr);
    ASSERT_TRUE(m_area.Update(image.get()));
    ASSERT_TRUE(EvalUntil("document.body && document.body.dataset.ready || ''", "1"));

    const CString display = NVevavAzo::GetDisplayString(NDcm::CTag(0x0010, 0x0010), CString::FromUtf8(name));
    EXPECT_EQ(Eval(Cell("00100010", "value")), display.ToUtf8());
    EXPECT_EQ(Eval(Cell("00100010", "desc")), NVevavAzo::GetTagDescription(NDcm::CTag(0x0010, 0x0010)).ToUtf8());
    EXPECT_EQ(Eval("document.body.style.fontSize"), "13px");
    EXPECT_NE(Eval("document.body.style.fontFamily").find("DejaVu Sans"), std::string::npos);
    EXPECT_EQ(Eval("document.documentElement.lang"), "en-us");

    // Elsewhere: the area stays on the page it showed, which is not loaded again.
    NTest::CWebLogServer server(LV_WEB_LOGSERVER);
    ASSERT_GT(server.Port(), 0);
    Eval("window.lvMarker = 'kept'; 1");
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "other.html", "<html><body>other</body></html>");
    EXPECT_FALSE(m_area.GetBrowser()->Navigate(CString::FromUtf8("file://" + dir / "other.html")));
    EXPECT_FALSE(m_area.GetBrowser()->Navigate(CString::FromUtf8(server.Url("/patient"))));
    Eval("location.href = '" + server.Url("/patient") + "'; 1");
    Eval("location.href = 'file://" + dir / "other.html" + "'; 1");
    // The refusals are decided before anything loads; the page answers as before.
    EXPECT_TRUE(EvalUntil("window.lvMarker + ' ' + location.href", "kept " + CLVReadOnlyArea::PageUrl().ToUtf8()));
    EXPECT_EQ(Eval(Cell("00100010", "value")), display.ToUtf8());
    EXPECT_EQ(server.Log(), "");

    // The composite: a refused update leaves its read-only area as it was;
    // a taken one reaches it.
    CInfoAreaSecond second;
    CLVInfoArea composite(&second);
    ASSERT_TRUE(composite.Create(&m_host));
    composite.MoveWindow(0, 0, 680, 560);
    composite.ShowWindow(SW_SHOW);
    ASSERT_NE(composite.GetSplitter(), nullptr);
    second.accept = false;
    EXPECT_FALSE(composite.Update(image.get()));
    EXPECT_EQ(second.updates, 1);
    EXPECT_EQ(composite.GetReadOnlyArea().GetDocument(), nullptr);
    EXPECT_EQ(composite.GetReadOnlyArea().GetBrowser()->GetLocationURL(), CString());
    second.accept = true;
    EXPECT_TRUE(composite.Update(image.get()));
    EXPECT_EQ(second.updates, 2);
    EXPECT_NE(composite.GetReadOnlyArea().GetDocument(), nullptr);
    EXPECT_TRUE(NTest::PumpUntil(
        m_app, [&] { return composite.GetReadOnlyArea().GetBrowser()->GetLocationURL() == CLVReadOnlyArea::PageUrl(); },
        kInfoAreaWait));
    composite.DestroyWindow();
}

} // namespace
