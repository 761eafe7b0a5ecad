// The reporting configuration's profile list and the default profile's
// wizard on a real X display (Xvfb), driven by xdotool: both look as their
// committed grabs, and a file chosen with Browse below the program folder
// shows as "%PROGRAMDIR%..." while the profile stores the expanded path.
#include "config_xvfb_fixture.h"

#include "reports/config/pagestructured.h"

#include "basecraft/gkey.h"
#include "platform/folders.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace NConfigOnX;

// Gives the first visible file dialog, or null. The test uses it both to wait for the dialog and
// to see that it has closed, and the teardown to dismiss one left open.
QFileDialog* ShownFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

class ConfigWizardOnX : public ConfigOnX {
protected:
    // The base class goes first, as it sets up the registry written to here. A failed ASSERT there
    // returns only from its own function, so the failure has to be asked for before going on.
    void SetUp() override {
        ConfigOnX::SetUp();
        if (HasFatalFailure()) return;
        // The program's start registers its folders; a test program does not.
        CString program = L"%PROGRAMDIR%";
        // The string is expanded in place. If it still reads as the placeholder, no folder is
        // registered under that name, and only then are the folders added.
        CGKey::ExpandString(&program);
        if (program == L"%PROGRAMDIR%") CGKey::AddFolderExpands();
        // A fixed page for the grab, not one below this build's folder.
        CGKey profile;
        ASSERT_TRUE(profile.Open(MachineKey(L"Modules\\Reports"), L"Profiles\\Default", true));
        ASSERT_TRUE(profile.SetTagCString(L"InfoHtmlFile", L"/srv/reports/info.htm"));
        // The base class has already initialized the settings manager, before the value above was
        // written. It is started again so that the sheet works with the fixed page.
        CSettingMgr::Instance()->Terminate();
        ASSERT_TRUE(CSettingMgr::Instance()->Initialize(MachineKey(L"Modules\\Reports")));
        m_programDir = NPlat::ProgramDir().ToUtf8();
        // The process id keeps test processes running side by side out of each other's folder.
        m_below = m_programDir + "/browse-" + std::to_string(::getpid());
        std::filesystem::create_directories(m_below);
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before a step can choose it.
        std::ofstream(m_below + "/info.htm") << "<html></html>\n";
    }
    void TearDown() override {
        std::error_code ignored;
        // The path is still empty when the setup stopped early. The error code overload keeps a
        // failed removal from throwing out of the teardown.
        if (!m_below.empty()) std::filesystem::remove_all(m_below, ignored);
        if (QFileDialog* files = ShownFileDialog()) files->reject();
        ConfigOnX::TearDown();
    }

    // A value of the default profile's key as the store holds it.
    std::string DefaultProfileValue(const std::string& folded) {
        // Walks from the value to its key and on to the parent key, matching the folded names; the
        // caller therefore passes the value's name in lower case, as in "infohtmlfile".
        return Sql("SELECT v.data FROM vals v JOIN keys k ON v.key = k.id JOIN keys p ON k.parent = p.id "
                   "WHERE p.folded = 'profiles' AND k.folded = 'default' AND v.folded = '" +
                   folded + "'");
    }

    std::string m_programDir;
    std::string m_below;
};

TEST_F(ConfigWizardOnX, BrowseBelowTheProgramFolderShowsItsPlaceholderAndStoresTheExpandedPathAndPagesLookAsGrabs) {
    CReportsCfgPropSheet sheet(nullptr, CSettingMgr::Instance());
    CWnd* shown = &sheet;
    // Filled by the Await step during the run. The steps are built before that, so they take the
    // pointer's address and not its value.
    CWnd* wizard = nullptr;
    const std::string chosen = m_below + "/info.htm";
    const std::string grabProfiles = OutDir() + "/config_profiles.png";
    const std::string grabLocal = OutDir() + "/config_local.png";
    std::string field, fileDialogTitle;
    const INT_PTR result = Run(
        sheet,
        {[&] { return sheet.GetSafeHwnd() && sheet.IsWindowVisible(); },
         [&] { return sheet.SetActivePage(1) != FALSE; },
         [&] { return PageItem(&shown, CReportsCfgPropPageProfiles::kList) != nullptr; },
         Grab(&shown, grabProfiles),
         // The default profile: no name page, the local page first.
         SelectProfile(&shown, "Default"), Click([&] { return PageItem(&shown, CReportsCfgPropPageProfiles::kModify); }),
         Await(kLocalWizard, &wizard),
         [&] { return PageItem(&wizard, CReportsCfgPropPageStructured::kHtmlFile) != nullptr; },
         Grab(&wizard, grabLocal),
         Click([&] { return PageItem(&wizard, CReportsCfgPropPageStructured::kBrowse); }),
         [&] {
             // Returning false while the dialog or one of its parts is missing makes the step run
             // again on a later tick.
             QFileDialog* files = ShownFileDialog();
             if (!files) return false;
             fileDialogTitle = files->windowTitle().toStdString();
             auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
             auto* box = files->findChild<QDialogButtonBox*>();
             if (!name || !box) return false;
             name->setText(QString::fromStdString(chosen));
             // The button is found by its role, so its label does not matter.
             for (QAbstractButton* b : box->buttons())
                 if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) b->click();
             return true;
         },
         [&] {
             // Read again on each tick until the dialog is gone and the text begins with the
             // placeholder; the last reading is the one checked after the run.
             field = Text(PageItem(&wizard, CReportsCfgPropPageStructured::kHtmlFile));
             return !ShownFileDialog() && field.find("%PROGRAMDIR%") == 0;
         },
         Click([&] { return Item(&wizard, static_cast<int>(ID_WIZFINISH)); }), Gone(kLocalWizard),
         [&] {
             // Posted and not sent, so the step returns before the sheet acts on OK.
             sheet.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
             return true;
         }});
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(fileDialogTitle, "Select HTML File for readonly display of structured reports");
    // With a program folder /opt/app, the file /opt/app/browse-7/info.htm has to show as
    // %PROGRAMDIR%/browse-7/info.htm.
    EXPECT_EQ(field, "%PROGRAMDIR%" + chosen.substr(m_programDir.size()));
    ASSERT_TRUE(sheet.ApplySettings());
    EXPECT_EQ(DefaultProfileValue("infohtmlfile"), chosen);
    EXPECT_TRUE(NTest::ShotWithin(grabProfiles, std::string(LV_REPORTS_SHOTS) + "/config_profiles.png", 40));
    EXPECT_TRUE(NTest::ShotWithin(grabLocal, std::string(LV_REPORTS_SHOTS) + "/config_local.png", 40));
}

} // namespace
