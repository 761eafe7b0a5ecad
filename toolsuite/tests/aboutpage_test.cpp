// The about box's page: the installed page copied into the work folder and
// filled through the document object model, read back with xmllint; what a
// page without its places, a missing or broken page and an external entity
// do; and the hot area of the credits gesture.
#include "toolsuite/dialogs/aboutpage.h"
#include "toolsuite/dialogs/dlgaboutbox.h"

#include "registry_fixture.h"

#include "platform/com.h"
#include "platform/ui/input.h"
#include "tagwidgets/tests/langbundles.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// These ids drive AllPlaces, and the first test's table has a row for every one of them. An id
// added here also needs a row there, or its text goes unchecked.
const char* const kPlaces[] = {"idCopyrightTitle",
                               "idCopyrightStatement",
                               "idAdditionalInfo",
                               "idDisclaimerTitle",
                               "idDisclaimer",
                               "idRestrictedSaleTitle",
                               "idRestrictedSale",
                               "idVersionsTitle",
                               "idOperatingSystemVersionTitle",
                               "idOperatingSystemVersion",
                               "idWorkstationVersionTitle",
                               "idWorkstationVersion",
                               "idProduct"};

// The prolog lands between the XML declaration and the root element, the only spot where a
// document type declaration is allowed. The root's default namespace covers the body, so a div in
// it is an XHTML div unless it sets its own xmlns.
std::string Page(const std::string& prolog, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog +
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>About</title>"
           "<link rel=\"stylesheet\" href=\"about.css\"/></head><body>\n" +
           body + "</body></html>\n";
}

// The empty default drops nothing, since no id is empty. Each div starts out with the word
// placeholder, so a place that was not filled shows up as that word and not as an empty string.
std::string AllPlaces(const std::string& except = std::string()) {
    std::string body;
    for (const char* id : kPlaces)
        if (except != id) body += std::string("<div id=\"") + id + "\">placeholder</div>\n";
    return body;
}

// Plays the installation with two folders under m_dir: data holds the installed page and its
// companions, work receives the copy. No about.html is written here, so each test supplies its own
// or relies on there being none.
class AboutPage : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        NTagWidgetsTest::AddBundles(m_bundles, {"ToolSuite_en-us.lvlang"});
        std::filesystem::create_directories(m_dir / "data");
        std::filesystem::create_directories(m_dir / "work");
        NTest::WriteFile(m_dir / "data/about.css", "body { font-family: sans-serif; }\n");
        m_texts.operatingSystem = L"Linux";
        m_texts.workstationVersion = L"Lumivue <b>Reading</b> & 8.0 (SPa05)";
        m_texts.product = L"Lumivue Reading 8.0";
    }
    void TearDown() override {
        // The bundles go before the base class tears down, the reverse of the order in SetUp.
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CRegistryTest::TearDown();
    }
    CString Data() const { return CString::FromUtf8(m_dir / "data"); }
    CString Work() const { return CString::FromUtf8(m_dir / "work"); }
    std::string Copy() const { return m_dir / "work/about.html"; }
    // xmllint's answer to an XPath over the copy, the XHTML namespace bound to "h".
    std::string Ask(const std::string& xpath) const {
        std::string out;
        // The expression stands in double quotes for the shell, so XPath strings inside it must
        // use single quotes, as Div does. Error output is merged in, so a failure carries its
        // reason.
        const int rc = NTest::Run("xmllint --nonet --noent --xpath \"" + xpath + "\" '" + Copy() + "' 2>&1", &out);
        // A failed run comes back as text that matches no expected value, so the comparison fails
        // and prints the cause. An XPath that selects no nodes also counts as a failure for
        // xmllint, which is why the queries are wrapped in string() or count().
        if (rc != 0) return "xmllint " + std::to_string(rc) + ": " + out;
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // A plain div step would match only elements in no namespace and miss the XHTML ones, hence
    // local-name(). It follows that a div of a foreign namespace matches too, and that string()
    // takes the first match in document order.
    static std::string Div(const std::string& id) { return "string(//*[local-name()='div'][@id='" + id + "'])"; }

    NTagWidgetsTest::BundleList m_bundles;
    NAboutPage::SPageTexts m_texts;
};

TEST_F(AboutPage, TheCopyIsFilledPlaceByPlaceAndTheInstalledPageStays) {
    const std::string installed = Page("", "<h1>Lumivue</h1>\n" + AllPlaces() + "<p id=\"free\">kept</p>\n");
    NTest::WriteFile(m_dir / "data/about.html", installed);
    // Prepare has to replace a copy left from an earlier run, not keep it or fail on it.
    NTest::WriteFile(m_dir / "work/about.html", "an older copy");
    NTest::WriteFile(m_dir / "data/CE-0459-logo.gif", "GIF89a logo");

    const CString path = NAboutPage::Prepare(Data(), Work(), m_texts);
    EXPECT_EQ(path.ToUtf8(), Copy());
    EXPECT_EQ(NTest::ReadFile(m_dir / "data/about.html"), installed);
    EXPECT_EQ(NTest::ReadFile(m_dir / "work/about.css"), NTest::ReadFile(m_dir / "data/about.css"));
    // The box shows only what lies beside the page: the logo is copied there.
    EXPECT_EQ(NTest::ReadFile(m_dir / "work/CE-0459-logo.gif"), "GIF89a logo");
    // Asserted first because every query below needs a well-formed copy.
    ASSERT_EQ(NTest::Run("xmllint --noout --nonet '" + Copy() + "'"), 0);

    struct SPlace {
        const char* id;
        std::string text;
    } const places[] = {
        {"idCopyrightTitle", "Copyright"},
        {"idCopyrightStatement", "Copyright (c) Lumivue developers. All rights reserved."},
        {"idDisclaimerTitle", "Disclaimer"},
        {"idDisclaimer", "This software is a medical device. Use it only as its instructions for use describe."},
        {"idRestrictedSaleTitle", "Restricted sale"},
        {"idRestrictedSale", "Federal law restricts this device to sale by or on the order of a physician."},
        {"idVersionsTitle", "Versions"},
        {"idOperatingSystemVersionTitle", "Operating system:"},
        {"idOperatingSystemVersion", "Linux"},
        {"idWorkstationVersionTitle", "Workstation:"},
        // Markup in a text stays text.
        {"idWorkstationVersion", "Lumivue <b>Reading</b> & 8.0 (SPa05)"},
        {"idProduct", "Lumivue Reading 8.0"},
        // The logo's place keeps its text and gets the logo after it.
        {"idAdditionalInfo", "placeholder"},
    };
    for (const SPlace& place : places) {
        SCOPED_TRACE(place.id);
        EXPECT_EQ(Ask(Div(place.id)), place.text);
    }
    EXPECT_EQ(Ask("count(//*[local-name()='b'])"), "0");
    EXPECT_EQ(Ask("string(//*[@id='free'])"), "kept");
    // The star counts elements only, so the placeholder text beside the logo's td does not add to
    // the one.
    EXPECT_EQ(Ask("count(//*[local-name()='div'][@id='idAdditionalInfo']/*)"), "1");
    // The unprefixed td and img steps match only elements in no namespace. If the logo's nodes
    // took on the XHTML namespace of the div around them, this would yield an empty string.
    EXPECT_EQ(Ask("string(//*[local-name()='div'][@id='idAdditionalInfo']/td/@align)"), "right");
    EXPECT_EQ(Ask("string(//*[local-name()='div'][@id='idAdditionalInfo']/td/img/@src)"),
              m_dir / "work/CE-0459-logo.gif");
}

TEST_F(AboutPage, AMissingPlaceStaysAwayAndAMissingLogoPlaceIsLogged) {
    NTest::CLogCapture log(m_dir / "log.txt");
    // A div outside the XHTML namespace is no place either.
    NTest::WriteFile(m_dir / "data/about.html",
                     Page("", AllPlaces("idAdditionalInfo") + "<div xmlns=\"urn:other\" id=\"idAdditionalInfo\"/>\n"));
    ASSERT_FALSE(NAboutPage::Prepare(Data(), Work(), m_texts).IsEmpty());
    // Comparing the whole list also demands that the message is logged exactly once.
    EXPECT_EQ(log.Logged(NAboutPage::kLogInit),
              std::vector<std::string>{"Error initializing aboutbox: AdditionalInfo node was not found"});
    EXPECT_EQ(Ask("count(//*[local-name()='img'])"), "0");
    // The lost logo place does not stop the other places from being filled.
    EXPECT_EQ(Ask(Div("idDisclaimerTitle")), "Disclaimer");
}

TEST_F(AboutPage, ACopyThatCannotBeMadeOrReadIsNoPage) {
    {
        NTest::CLogCapture log(m_dir / "log.txt");
        // No page has been written to the data folder yet, so the copying itself fails, which
        // gives an empty path and a log entry.
        EXPECT_TRUE(NAboutPage::Prepare(Data(), Work(), m_texts).IsEmpty());
        EXPECT_EQ(log.Logged(NAboutPage::kLogCopy),
                  std::vector<std::string>{"Cannot copy file " + (m_dir / "data/about.html") + " to " + Copy()});
    }
    NTest::WriteFile(m_dir / "data/about.html", "<html><body><div id=\"idProduct\"></body></html>");
    // The div is never closed, so the file copies but does not parse. That failure arrives as an
    // exception and not as an empty path, so a caller has to handle both.
    EXPECT_THROW(NAboutPage::Prepare(Data(), Work(), m_texts), _com_error);
}

TEST_F(AboutPage, AnExternalEntityOfThePageIsNeverRead) {
    NTest::WriteFile(m_dir / "secret.txt", "the secret");
    NTest::WriteFile(m_dir / "data/about.html",
                     Page("<!DOCTYPE html [<!ENTITY leak SYSTEM \"file://" + (m_dir / "secret.txt") + "\">]>\n",
                          AllPlaces() + "<p id=\"free\">&leak;</p>\n"));
    ASSERT_FALSE(NAboutPage::Prepare(Data(), Work(), m_texts).IsEmpty());
    // The raw bytes are searched because Ask runs xmllint with --noent, which could expand the
    // entity itself and put the secret into the answer.
    EXPECT_EQ(NTest::ReadFile(Copy()).find("the secret"), std::string::npos);
    EXPECT_EQ(Ask(Div("idProduct")), "Lumivue Reading 8.0");
}

// Points are measured from the origin given as the third argument, here (10, 10). Offsets 25 to
// 117 across and 180 to 269 down are inside, while 118 and 270 are already out: (127, 279) less
// the origin is (117, 269) and counts, (128, 210) gives 118 across and does not. Other buttons
// held along with Ctrl do not matter.
TEST(AboutBoxGesture, OnlyCtrlWithinTheHotAreaShowsTheCredits) {
    struct SCase {
        const char* name;
        UINT flags;
        CPoint point;
        bool credits;
    } const cases[] = {
        {"top-left corner", MK_CONTROL, CPoint(10 + 25, 10 + 180), true},
        {"last pixel inside", MK_CONTROL | MK_LBUTTON, CPoint(10 + 117, 10 + 269), true},
        {"right edge", MK_CONTROL, CPoint(10 + 118, 10 + 200), false},
        {"bottom edge", MK_CONTROL, CPoint(10 + 50, 10 + 270), false},
        {"left of it", MK_CONTROL, CPoint(10 + 24, 10 + 200), false},
        {"without Ctrl", MK_LBUTTON, CPoint(10 + 50, 10 + 200), false},
        {"Shift for Ctrl", MK_SHIFT, CPoint(10 + 50, 10 + 200), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CDlgAboutBox::IsCreditsGesture(c.flags, c.point, CPoint(10, 10)), c.credits);
    }
}

} // namespace
