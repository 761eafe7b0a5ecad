// The PACS view-state loader over a committed XML fixture: its selections
// pick the nodes that xmllint picks with the same expressions; the images'
// orientation, window and annotations as the fixture says them; a UID that
// would change the expression finds nothing.
#include "inkmarks/annotfactory.h"
#include "modelcore/image.h"
#include "modelcore/lookuptable.h"
#include "modelcore/series.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/annot.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/pacsviewstate.h"
#include "pixelvane/rendercontext.h"
#include "tagstream/tags.h"

#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include "pixeltest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The UID of the one series the fixture builds. Its first part, 1.2.826.0.1.3680043.73.1, is the
// UID the loader is made with in Make(), and Uid() appends an image number to the whole.
const wchar_t kSeries[] = L"1.2.826.0.1.3680043.73.1.1";
const std::string kFixture = LV_PACS_VIEWSTATE;

// Uid(2) gives 1.2.826.0.1.3680043.73.1.1.2. The XPath builders take this text itself, while the
// images carry it wrapped in a CGUID.
CString Uid(int image) { return CString(kSeries) + L"." + CString::FromUtf8(std::to_string(image)); }

// What xmllint's XPath answers for an expression over the fixture, from
// the node that the cd expressions lead to (its shell reads lines of a
// limited length, so that long expressions go step by step).
std::string Xmllint(const CString& xpath, const std::vector<CString>& cds = {}) {
    NTest::CTempDir dir;
    const std::string script = dir / "script";
    {
        // The inner block closes the stream, which flushes the script to disk before the shell
        // below reads it.
        std::ofstream out(script);
        // The two prefixes are declared first, since the cd and xpath lines after them use both.
        out << "setns nexdata=" << CString(STR_NEXDATA_XML_NAMESPACE).ToUtf8()
            << "\nsetns dicom=x-schema:DicomSchema.xml\n";
        // Each cd starts from the node the one before it reached, so the order of the list
        // matters.
        for (const CString& cd : cds) out << "cd " << cd.ToUtf8() << "\n";
        out << "xpath " << xpath.ToUtf8() << "\n";
    }
    std::string out;
    EXPECT_EQ(NTest::Run("xmllint --shell '" + kFixture + "' < '" + script + "' 2>&1", &out), 0) << out;
    // The shell labels its answer by type. From "Object is a string : pr1" this returns "pr1", the
    // rest of the line after the mark.
    const std::string mark = "Object is a string : ";
    const auto at = out.find(mark);
    if (at != std::string::npos) return out.substr(at + mark.size(), out.find('\n', at) - at - mark.size());
    const std::string number = "Object is a number : ";
    const auto n = out.find(number);
    // With neither label in the output, the whole text comes back. An XPath error then fails the
    // caller's comparison and shows up in its message.
    return n == std::string::npos ? out : out.substr(n + number.size(), out.find('\n', n) - n - number.size());
}

// A null node gives "", which is also what XPath's string() gives for an empty node set. So
// "nothing found" compares equal on both sides without a special case.
std::string NameOf(const IXMLDOMNodePtr& node) {
    if (!node) return "";
    IXMLDOMElementPtr element(node);
    CString n;
    if (element) element->getAttribute(L"n", &n);
    return n.ToUtf8();
}

class PacsViewState : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterAnnotFactory(); }
    // The smart pointers report DOM failures by throwing, which is turned into a fatal failure
    // here. The work sits in Make() because an ASSERT returns from its own function only; gtest
    // still skips the test body after a fatal failure in SetUp.
    void SetUp() override {
        try {
            Make();
        } catch (const _com_error& e) {
            FAIL() << "DOM error " << std::hex << e.Error();
        }
    }
    void Make() {
        ASSERT_TRUE(SUCCEEDED(NPlat::CreateDOMDocument(false, &m_document)));
        ASSERT_TRUE(m_document->load(CString::FromUtf8(kFixture)));
        // The selections use the nexdata: and dicom: prefixes, so these are bound before anything
        // is selected from the document.
        BindViewStateXmlPrefixes(m_document->get_documentElement().GetInterfacePtr());
        m_loader = new CPacsViewStateLoader(CGUID(CString(L"1.2.826.0.1.3680043.73.1")), m_document->get_documentElement());
        auto series = std::make_unique<CDSeries>();
        series->SetInstanceUID(CGUID(CString(kSeries)));
        for (int i = 1; i <= 7; ++i) {
            // 24 * 16 samples with 24 columns make an image of 16 rows. The pixels are uniform, as
            // the tests look at the state and not at the grey values.
            auto image = NTest::GreyImage(std::vector<int>(24 * 16, 100), 12, false, PI_MONOCHROME2, nullptr, 24);
            // GreyImage gives every image the same instance UID, so each gets its own here, before
            // Image() has to tell them apart.
            image->SetInstanceUID(CGUID(Uid(i)));
            series->AddImage(std::move(image));
        }
        m_series = std::move(series);
    }
    // The pointer is lent: the image belongs to m_series and lives as long as the test.
    CDImage* Image(int i) { return m_series->FindImage(CGUID(Uid(i)), false); }

    IXMLDOMDocument2Ptr m_document;
    ref_ptr<CPacsViewStateLoader> m_loader;
    std::unique_ptr<CDSeries> m_series;
};

TEST_F(PacsViewState, SelectionsPickWhatXmllintPicks) {
    ASSERT_EQ(NTest::Run("command -v xmllint >/dev/null"), 0) << "xmllint is needed (libxml2-utils)";
    IXMLDOMElementPtr root = m_document->get_documentElement();
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        // The same expression text goes to both engines, so a difference can come only from how it
        // is evaluated, not from how it was built.
        const CString pr = CPacsViewStateLoader::SelectPresentationXPath(kSeries, Uid(i));
        const IXMLDOMNodePtr ours = root->selectSingleNode(pr);
        // The brackets make [1] mean the first node of the whole result in document order, as
        // selectSingleNode picks it. Without them [1] would apply to the last step, once for each
        // parent.
        EXPECT_EQ(NameOf(ours), Xmllint(L"string((" + pr + L")[1]/@n)"));
        // An image without a state has been checked by now: both sides answered "".
        if (!ours) continue;
        const CString annotations = CPacsViewStateLoader::SelectAnnotationsXPath(Uid(i));
        const IXMLDOMNodePtr sequence = ours->selectSingleNode(annotations);
        // From the state's element, as the loader asks.
        const std::vector<CString> toState{L"(" + pr + L")[1]"};
        // The annotation expression is relative to the state, so xmllint is first moved to that
        // state with cd.
        EXPECT_EQ(NameOf(sequence), Xmllint(L"string((" + annotations + L")[1]/@n)", toState));
        if (!sequence) continue;
        // The second step is evaluated from the first, just as sequence was selected from ours.
        const std::vector<CString> toSequence{toState[0], L"(" + annotations + L")[1]"};
        // The leading dot keeps the search below the current sequence; a plain // would start
        // again at the document root.
        const CString items = L".//dicom:set/dicom:seq/dicom:set";
        IXMLDOMNodeListPtr list = sequence->selectNodes(items);
        // The counts must agree before the items are compared one by one, or surplus nodes on
        // xmllint's side would go unseen. Both are compared as text.
        ASSERT_EQ(std::to_string(list->get_length()), Xmllint(L"count(" + items + L")", toSequence));
        // The DOM list counts from 0 and XPath positions from 1, hence the k + 1 below.
        for (long k = 0; k < list->get_length(); ++k)
            EXPECT_EQ(NameOf(list->get_item(k)),
                      Xmllint(L"string((" + items + L")[" + CString::FromUtf8(std::to_string(k + 1)) + L"]/@n)", toSequence));
    }
    EXPECT_EQ(NameOf(root->selectSingleNode(CPacsViewStateLoader::SelectPresentationXPath(kSeries, Uid(1)))), "pr1")
        << "of two states of one image the first in document order";
}

TEST_F(PacsViewState, AUidHoldingAQuoteFindsNothing) {
    // Spliced into the expression this would select the first state of all.
    const CString hostile = L"1' or '1'='1";
    // Each UID argument is tried in turn with a good one beside it, and the empty expression says
    // that it was refused.
    EXPECT_EQ(CPacsViewStateLoader::SelectPresentationXPath(kSeries, hostile), L"");
    EXPECT_EQ(CPacsViewStateLoader::SelectPresentationXPath(hostile, Uid(1)), L"");
    EXPECT_EQ(CPacsViewStateLoader::SelectAnnotationsXPath(hostile), L"");
    // The quote ends the literal early, so the last predicate reads [@tag='00081155' and
    // text()='1' or '1'='1']. As "and" binds tighter than "or", it holds for every dicom:el.
    const CString spliced = CString(L"//nexdata:prg/nexdata:pr[dicom:set/dicom:seq[@tag='00081115']/dicom:set/"
                                    L"dicom:seq[@tag='00081140']/dicom:set/dicom:el[@tag='00081155' and text()='") +
                            hostile + L"']]";
    // The control for the checks above: the spliced text does match in this fixture, so finding
    // nothing comes from the refusal and not from an expression that matches nothing anyway.
    EXPECT_EQ(Xmllint(L"string((" + spliced + L")[1]/@n)"), "pr1") << "what the quote would have done";

    // The same UID again, now by way of an image that carries it, to see that the loader's own
    // calls find neither window nor annotations.
    auto image = NTest::GreyImage({1, 2}, 12);
    image->SetInstanceUID(CGUID(hostile));
    m_series->AddImage(std::move(image));
    CDImage* added = m_series->FindImage(CGUID(hostile), false);
    ASSERT_TRUE(added);
    EXPECT_EQ(m_loader->LoadWindowLevel(added, 0).GetType(), WT_NONE);
    RGR<CVAnnot> annots;
    m_loader->LoadImageAnnots(nullptr, &annots, nullptr, added, 0, CVDisplayedArea());
    EXPECT_EQ(annots.GetSize(), 0);
}

TEST_F(PacsViewState, OrientationWindowAndAnnotationsOfEachImage) {
    NTest::CTempDir dir;
    // The capture starts before the loop, as the message counts after it cover the calls for all
    // seven images.
    NTest::CLogCapture log(dir / "log");
    const struct {
        int image;
        // Clockwise quarter turns, brought into 0 to 3: 450 degrees is five turns and so 1, and
        // -90 is 3.
        int turns;
        bool mirror;
        EDWindowType window;
        double center, width;
        std::vector<std::string> texts;
    } cases[] = {
        // 270 with flip: three turns mirrored; only the first window values.
        {1, 3, true, WT_DICOM, 40, 400, {"Hello", "World"}},
        {2, 3, true, WT_DICOM, 40, 400, {}},
        // 450 is one turn; a VOI LUT with a centre only is no window.
        {3, 1, false, WT_NONE, 0, 0, {}},
        // A flip without rotation: neither.
        {4, 0, false, WT_NONE, 0, 0, {}},
        // -90 turns counter-clockwise once: three clockwise turns.
        {5, 3, false, WT_NONE, 0, 0, {}},
        // No state at all.
        {6, 0, false, WT_NONE, 0, 0, {}},
        // Half a turn back is half a turn.
        {7, 2, true, WT_NONE, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        CDImage* image = Image(c.image);
        ASSERT_TRUE(image);
        // Each image starts with a fresh context and area, so nothing carries over from the case
        // before.
        ref_ptr<CVRenderContext> render(new CVRenderContext);
        CVDisplayedArea area;
        // True for image 6 as well, which has no state: a missing state is logged but is no
        // failure.
        EXPECT_TRUE(m_loader->LoadRenderContext(render.get(), &area, image, 0));
        EXPECT_EQ(render->GetOrient().GetTurns(), c.turns);
        EXPECT_EQ(render->GetOrient().GetMirror(), c.mirror);
        EXPECT_EQ(area.GetOrient().GetTurns(), c.turns) << "the displayed area takes the orientation";
        const CDWindowLevel window = m_loader->LoadWindowLevel(image, 2);
        EXPECT_EQ(window.GetType(), c.window);
        // The zeros in the other rows are fillers; centre and width are compared just where a
        // window is expected.
        if (c.window == WT_DICOM) {
            EXPECT_DOUBLE_EQ(window.GetCenter(), c.center);
            EXPECT_DOUBLE_EQ(window.GetWidth(), c.width);
            EXPECT_EQ(render->GetWindowLevel().GetType(), WT_DICOM);
        }
        RGR<CVAnnot> annots;
        // The area is the one LoadRenderContext has filled above, so that call has to come first.
        m_loader->LoadImageAnnots(nullptr, &annots, nullptr, image, 0, area);
        std::vector<std::string> texts;
        for (int i = 0; i < annots.GetSize(); ++i) texts.push_back(annots[i]->GetText().ToUtf8());
        // Comparing whole vectors checks the number, the order and the text of the annotations at
        // once.
        EXPECT_EQ(texts, c.texts);
    }
    EXPECT_EQ(log.Logged(13271).size(), 1u) << "image 4's state has no rotation";
    ASSERT_EQ(log.Logged(13269).size(), 1u);
    // The one message under this number names image 6, so the other six images were found.
    EXPECT_NE(log.Logged(13269)[0].find(Uid(6).ToUtf8()), std::string::npos);

    // The view state answers with a fixed label, refuses to save, and offers neither shutter nor
    // presentation table, even for image 1, which has a state.
    EXPECT_EQ(m_loader->GetLabel(), L"View State");
    EXPECT_FALSE(m_loader->SaveImageContexts(RGR<CVImageContext>(), true));
    EXPECT_FALSE(m_loader->LoadDisplayShutter(Image(1), 0));
    EXPECT_FALSE(m_loader->LoadPresentationTable(Image(1), 0));

    // Without a view state nothing is found, and nothing fails.
    ref_ptr<CPacsViewStateLoader> empty(new CPacsViewStateLoader(CGUID(), IXMLDOMElementPtr()));
    ref_ptr<CVRenderContext> render(new CVRenderContext);
    CVDisplayedArea area;
    EXPECT_TRUE(empty->LoadRenderContext(render.get(), &area, Image(1), 0));
    EXPECT_EQ(empty->LoadWindowLevel(Image(1), 0).GetType(), WT_NONE);
}

} // namespace
