// The information dialog's object tree on a real X display (Xvfb): the
// texts of patients, studies, series, images and objects, the initial
// selection, a selection change the dialog refuses (the old item stays)
// or takes with the item's level and object, and the tree as committed.
#include "common/desktop/lvinfotree.h"

#include "langbundles.h"
#include "modeltest.h"
#include "qt_dialog_fixture.h"

#include "modelcore/keynote.h"
#include "platform/ui/treectrl.h"
#include "queuegrid/tree/wltreectrlex.h"
#include "tagwidgets/displayconv.h"
#include "testsupport/shotcompare.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The information dialog as the tree sees it: it records each update and answers as told.
class CInfoTreeDialog : public CWnd, public ILVInfoTreeOwner {
public:
    // Answer that UpdateInfo gives to the tree; a test sets it to false to refuse a selection
    // change.
    bool accept = true;
    std::vector<std::pair<ELevel, DWORD_PTR>> updates;
    // The request is recorded before the answer is given, so refused changes appear in updates as
    // well.
    bool UpdateInfo(ELevel level, DWORD_PTR object) override {
        updates.emplace_back(level, object);
        return accept;
    }
};

// Builds one patient with one study, which holds a series of three images, a series without images
// or description, and a key note. Open then shows a fresh tree over this data, as often as a test
// needs.
class InfoTreeOnX : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        // A fatal assertion returns only from the function it fails in, so each step that may
        // raise one is checked before the setup goes on.
        if (HasFatalFailure()) return;
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
        if (HasFatalFailure()) return;

        m_patient.SetPatientName(L"DOE^JANE");
        auto study = std::make_unique<CDStudy>();
        auto series = std::make_unique<CDSeries>();
        series->SetSeriesNumber(12);
        series->SetModality(L"CT");
        series->SetDescription(L"Head");
        // Numbers start at 55 so that an image's number can't be mistaken for its place in the
        // series: the first image has the UID 1.2.3.4.55 and is listed as "1 : 55".
        for (const wchar_t* number : {L"55", L"56", L"57"}) {
            const CString sop = CString(L"1.2.3.4.") + number;
            series->AddImage(NTest::MakeImage(sop.GetString(), L"1.2.3.4", number));
        }
        // Same number and modality as the first series but no description, so its text must end
        // after the modality: "12:CT".
        auto bare = std::make_unique<CDSeries>();
        bare->SetSeriesNumber(12);
        bare->SetModality(L"CT");
        // The raw pointers are taken before the moves, which leave the unique_ptrs empty. The
        // objects themselves stay where they are, so the pointers hold as long as m_patient owns
        // the study.
        m_series = series.get();
        m_third = series->GetImage(2);
        study->AddSeries(std::move(series));
        study->AddSeries(std::move(bare));
        auto note = NTest::MakeObject<CDKeyNote>(L"1.2.3.9.1", L"KO", L"1.2.3.9");
        m_note = note.get();
        study->AddKeyNote(std::move(note));
        m_study = study.get();
        m_patient.AddStudy(std::move(study));
    }
    void TearDown() override {
        // The tree goes before the windows it was created in, and the language bundles are removed
        // only once both are gone.
        m_tree.reset();
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CQtDialogTest::TearDown();
    }
    // May be called repeatedly in one test: the previous tree and dialog are dropped first. The
    // selection is the address of an object, compared with the items' data.
    void Open(DWORD_PTR selection) {
        m_tree.reset();
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        ASSERT_TRUE(m_dialog.CreateEx(0, nullptr, L"Information", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                      CRect(40, 40, 440, 440), nullptr, 0));
        ASSERT_TRUE(m_pane.Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 380, 380), &m_dialog, 1));
        m_tree = std::make_unique<CLVInfoTree>(std::vector<CDPatient*>{&m_patient});
        ASSERT_TRUE(m_tree->Create(&m_pane, selection));
        m_tree->MoveWindow(0, 0, 360, 360);
        m_tree->ShowWindow(SW_SHOW);
    }
    // The texts of the tree, depth first, one a line, indented by level.
    std::string Texts(HTREEITEM item, int level = 0) {
        SECTreeCtrl* tree = m_tree->GetTree();
        std::string out;
        // Walks the siblings too, so passing the root item covers every top-level item; a null
        // item yields an empty string.
        for (; item; item = tree->GetNextSiblingItem(item)) {
            out += std::string(static_cast<std::size_t>(level) * 2, ' ') + tree->GetItemText(item).ToUtf8() + "\n";
            out += Texts(tree->GetChildItem(item), level + 1);
        }
        return out;
    }
    // Depth-first search by item data over the item, its later siblings and their descendants;
    // null if nothing matches. Because the address is compared as a plain number, images and key
    // notes must be passed as CDDicomIOD pointers: a cast to another base could give a different
    // address.
    HTREEITEM ItemOf(const void* object, HTREEITEM item) {
        SECTreeCtrl* tree = m_tree->GetTree();
        for (; item; item = tree->GetNextSiblingItem(item)) {
            if (tree->GetItemData(item) == reinterpret_cast<DWORD_PTR>(object)) return item;
            if (HTREEITEM found = ItemOf(object, tree->GetChildItem(item))) return found;
        }
        return nullptr;
    }
    DWORD_PTR Selected() { return m_tree->GetTree()->GetItemData(m_tree->GetTree()->GetSelectedItem()); }

    NTagWidgetsTest::BundleList m_bundles;
    CDPatient m_patient;
    // These four point into m_patient's data and own nothing.
    CDStudy* m_study = nullptr;
    CDSeries* m_series = nullptr;
    CDImage* m_third = nullptr;
    CDKeyNote* m_note = nullptr;
    CInfoTreeDialog m_dialog;
    CWnd m_pane;
    std::unique_ptr<CLVInfoTree> m_tree;
};

TEST_F(InfoTreeOnX, ShowsTheObjectsTextsAndKeepsARefusedSelection) {
    Open(reinterpret_cast<DWORD_PTR>(static_cast<CDDicomIOD*>(m_third)));
    ASSERT_FALSE(HasFatalFailure());
    // The expected name goes through the display conversion for the patient name tag, so the test
    // doesn't depend on how that conversion formats DOE^JANE.
    const std::string name = NVevavAzo::GetDisplayString(NDcm::CTag(0x0010, 0x0010), CString(L"DOE^JANE")).ToUtf8();
    EXPECT_EQ(Texts(m_tree->GetTree()->GetRootItem()), name + "\n"
                                                              "  (no description)\n"
                                                              "    12:CT Head\n"
                                                              "      1 : 55\n"
                                                              "      2 : 56\n"
                                                              "      3 : 57\n"
                                                              "    12:CT\n"
                                                              "    (no number)\n");
    EXPECT_EQ(Selected(), reinterpret_cast<DWORD_PTR>(static_cast<CDDicomIOD*>(m_third)));

    // Refused: the old item stays; the dialog was asked for the series level.
    m_dialog.accept = false;
    // Cleared so that the single update expected below can only come from this selection.
    m_dialog.updates.clear();
    EXPECT_FALSE(m_tree->GetTree()->SelectItem(ItemOf(m_series, m_tree->GetTree()->GetRootItem())));
    EXPECT_EQ(Selected(), reinterpret_cast<DWORD_PTR>(static_cast<CDDicomIOD*>(m_third)));
    ASSERT_EQ(m_dialog.updates.size(), 1u);
    EXPECT_EQ(m_dialog.updates[0].first, ILVInfoTreeOwner::levelSeries);
    EXPECT_EQ(m_dialog.updates[0].second, reinterpret_cast<DWORD_PTR>(m_series));

    // Taken: each level as its item's image says.
    m_dialog.accept = true;
    struct SPick {
        const void* object;
        ILVInfoTreeOwner::ELevel level;
    };
    // Each pick differs from the item selected before it, starting from the third image, so each
    // one is a real change and must cause exactly one update.
    const SPick picks[] = {
        {&m_patient, ILVInfoTreeOwner::levelPatient},
        {m_study, ILVInfoTreeOwner::levelStudy},
        {m_series, ILVInfoTreeOwner::levelSeries},
        {static_cast<CDDicomIOD*>(m_series->GetImage(0)), ILVInfoTreeOwner::levelObject},
        {static_cast<CDDicomIOD*>(m_note), ILVInfoTreeOwner::levelObject},
    };
    for (const SPick& pick : picks) {
        m_dialog.updates.clear();
        EXPECT_TRUE(m_tree->GetTree()->SelectItem(ItemOf(pick.object, m_tree->GetTree()->GetRootItem())));
        EXPECT_EQ(Selected(), reinterpret_cast<DWORD_PTR>(pick.object));
        ASSERT_EQ(m_dialog.updates.size(), 1u);
        EXPECT_EQ(m_dialog.updates[0].first, pick.level);
    }

    // A selection that is not in the tree selects the first patient.
    Open(reinterpret_cast<DWORD_PTR>(this));
    // The fixture's own address served as the selection, a value that no item carries.
    EXPECT_EQ(Selected(), reinterpret_cast<DWORD_PTR>(&m_patient));
}

TEST_F(InfoTreeOnX, LooksAsCommitted) {
    Open(reinterpret_cast<DWORD_PTR>(m_series));
    // The captured picture goes to the directory named by LV_XVFB_OUT, or to the current directory
    // if that isn't set.
    const char* out = std::getenv("LV_XVFB_OUT");
    const std::string file = std::string(out ? out : ".") + "/info_tree.png";
    CRect r;
    m_tree->GetWindowRect(&r);
    // The condition is never true, so each call pumps events for the full 0.2 limit, giving the
    // tree time to finish painting.
    NTest::GrabSettled(r, file, [this] { NTest::PumpUntil(m_app, [] { return false; }, 0.2); });
    const std::string committed = std::string(LV_COMMON_SHOTS) + "/info_tree.png";
    std::string why;
    const int pixels = NTest::PixelsApart(file, committed, &why);
    // A negative result means that no comparison was made, with the reason in why. It has to be
    // ruled out first, since it would also pass the upper limit below.
    ASSERT_GE(pixels, 0) << why;
    // Up to 40 differing pixels are tolerated; the message names the captured file for a look by
    // eye.
    EXPECT_LE(pixels, 40) << file;
}

} // namespace
