// The new-view, filter and font condition dialogs on a real X display
// (Xvfb), driven by xdotool: a new view named, its list and model chosen,
// copied from the model with a fresh UID and written below the views key;
// names that are empty or shown by another view refused; no view without
// a model; the view manager taking the new view. A filter's tag, switch and
// initial values ("*" for all), a tag of another filter refused. A font
// condition typed in display form and kept in DICOM form. Each dialog as
// it first shows, against its committed picture.
#include "xvfb_fixture.h"

#include "queuegrid/control/wlfacade.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/control/wlviewmgr.h"
#include "queuegrid/dialogs/dlgviewadd.h"
#include "queuegrid/dialogs/dlgviewfilter.h"
#include "queuegrid/dialogs/dlgviewfont.h"
#include "queuegrid/header/wlfilter.h"
#include "queuegrid/header/wlfont.h"

#include "basecraft/guidgen.h"
#include "basecraft/keyenum.h"
#include "orderlink/risresult.h"
#include "platform/ui/resources.h"
#include "tagwidgets/edittag.h"
#include "tagwidgets/translator.h"
#include "widgetry/txttranslator.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Group in the upper half, element in the lower: 0x00080060 appears in the tag edit as 0008 and
// 0060.
constexpr unsigned long kModalityTag = 0x00080060;
constexpr unsigned long kStudyDescriptionTag = 0x00081030;
constexpr unsigned long kSexTag = 0x00100040;
// The child fields of a tag edit.
constexpr int kTagGroupField = 1234;
constexpr int kTagElementField = 1235;

// Expected texts are read from the string resources by id, so the tests do not repeat the wording.
// A missing string would give an empty text, which is why one test also checks that a box text is
// not empty.
std::string ViewDlgString(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text.ToUtf8();
}

// The caller must pass a combo box, as the cast is not checked. A null window gives an empty list,
// the same as a box without entries.
std::vector<std::string> ComboEntries(CWnd* wnd) {
    std::vector<std::string> entries;
    auto* combo = static_cast<CComboBox*>(wnd);
    for (int i = 0; combo && i < combo->GetCount(); ++i) {
        CString text;
        combo->GetLBText(i, text);
        entries.push_back(text.ToUtf8());
    }
    return entries;
}

// Returns -2 for a missing control, so that it differs from -1, a combo box in which nothing is
// selected.
int ComboSelection(CWnd* wnd) { return wnd ? static_cast<CComboBox*>(wnd)->GetCurSel() : -2; }

// Prepares what the dialogs read: the texts of the tag edit, the UID generator and the views key.
// Each test first stores its views and then initializes a manager from the key. The helpers return
// steps, small functions that look at the windows when they run and answer whether they are done.
class ViewDialogsOnX : public NTest::CQueueGridOnXTest {
protected:
    void SetUp() override {
        NTest::CQueueGridOnXTest::SetUp();
        // The tag edit's page.
        NTagWidgetsTest::AddBundles(m_bundles, {"TagWidgets_en-us.lvlang"});
        // Must come before StoredView and the new-view dialog, which both generate UIDs.
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        // The user's copy of the views key, as the module makes it.
        MachineKey(L"Worklists");
        CGKey worklists;
        ASSERT_TRUE(worklists.OpenUser(L"Worklists"));
        ASSERT_TRUE(m_viewsKey.SetKey(worklists, L"Views"));
        // Parks the pointer at a fixed place, so that the pictures do not depend on where an
        // earlier test left it.
        ASSERT_TRUE(Xdo("mousemove 1275 1020"));
    }
    void TearDown() override {
        // The manager goes with its views before the registry of the test does.
        CUIWLViewMgr::Instance()->Terminate();
        NTest::CQueueGridOnXTest::TearDown();
    }

    // A view written below the views key, as a stored view the manager reads.
    ref_ptr<CUIWLView> StoredView(const wchar_t* description, const wchar_t* listUid, int pollTime) {
        const ref_ptr<CUIWLView> view(new CUIWLView());
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. The poll time is set after InitEx and reaches the key through
        // Store.
        EXPECT_TRUE(view->InitEx(&m_viewsKey, description, CGUID::GenerateUID(OSTREL_UID_DATA_WORKLIST), CGUID(listUid),
                                 nullptr));
        view->SetPollTime(pollTime);
        view->Store();
        return view;
    }

    // The shown dialog of the template.
    static CDialog* Shown(UINT templateId) {
        // The template id is read from the window property "ID", where it is kept as a number in
        // the handle. Hidden windows are skipped, and the result is null while no such dialog is
        // up, so steps can ask again.
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(w->GetProp(L"ID")) == templateId)
                return dynamic_cast<CDialog*>(w);
        return nullptr;
    }

    // Clicks at half height, 6 pixels inside the left edge or 4 inside the right one: a control
    // from 100 to 200 is hit at 106 or 196. The left suits buttons and check boxes, whose mark is
    // there; the right suits text fields. A control that does not exist yet gives false.
    static bool ClickAt(CWnd* control, bool onTheLeft) {
        if (!control) return false;
        CRect r;
        control->GetWindowRect(&r);
        const int x = onTheLeft ? r.left + 6 : r.right - 4;
        return Xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(r.CenterPoint().y) + " click 1");
    }
    // Takes a function and not a window, because the steps are put together before the dialog and
    // its controls exist.
    static Step Press(const std::function<CWnd*()>& control) {
        return [control] { return ClickAt(control(), true); };
    }
    // Steps: a click into the field, the keyboard there, its text replaced by
    // the typed one; done once the field shows it (when check is set).
    static std::vector<Step> TypeInto(const std::function<CWnd*()>& field, const std::string& text, bool check = true) {
        // The focus is awaited before any key is sent, since xdotool types into whatever has the
        // keyboard. The text goes into a quoted command and must not contain a single quote. An
        // empty text only clears the field.
        std::vector<Step> steps{[field] { return ClickAt(field(), false); },
                                [field] { return field() && CWnd::GetFocus() == field(); },
                                Keys("key --delay 30 ctrl+a BackSpace")};
        if (!text.empty()) steps.push_back(Keys("type --delay 40 '" + text + "'"));
        if (check) steps.push_back([field, text] { return NTest::WindowText(field()) == text; });
        return steps;
    }
    // Steps: the box that shows next, its text and caption kept, then closed.
    static std::vector<Step> ExpectBox(std::string* text, std::string* caption) {
        // The texts are read before the box is told to close. The close is posted, so this step
        // returns while the box is still up, and the second step waits until it is gone, so that
        // the next click cannot land on it. Both strings must outlive the steps.
        return {[text, caption] {
                    CWnd* box = NTest::ShownBox();
                    if (!box) return false;
                    *text = NTest::WindowText(box->GetDlgItem(1001));
                    *caption = NTest::WindowText(box);
                    box->PostMessage(WM_CLOSE);
                    return true;
                },
                [] { return NTest::ShownBox() == nullptr; }};
    }
    // The tag edit's field of the dialog.
    template <class D>
    static std::function<CWnd*()> TagField(D& dialog, int field) {
        // Holds the dialog by reference, so the dialog must outlive the steps. The result is null
        // until the dialog has made its tag edit.
        return [&dialog, field]() -> CWnd* {
            return dialog.GetTagEdit() ? dialog.GetTagEdit()->GetDlgItem(field) : nullptr;
        };
    }
    template <class D>
    static std::function<CWnd*()> Item(D& dialog, int id) {
        // Asks for the handle first, so the lookup gives null before the dialog is created and
        // after it is gone.
        return [&dialog, id] { return dialog.GetSafeHwnd() ? dialog.GetDlgItem(id) : nullptr; };
    }

    CGKeyEnumParent m_viewsKey;
};

TEST_F(ViewDialogsOnX, ANewViewIsANamedCopyOfTheChosenViewForTheChosenList) {
    // The translations make shown and stored names differ, here for one list and one view. Without
    // them the test could not tell which of the two the dialog compares and offers.
    CTxtTranslator::Instance()->AddTranslation(L"Local studies", L"Studies here", L"Worklist");
    CTxtTranslator::Instance()->AddTranslation(L"Mine", L"My studies", L"Worklist");
    StoredView(L"Mine", NTest::kStudyListUid, 120000);
    {
        const ref_ptr<CUIWLView> other = StoredView(L"Other", NTest::kPatientListUid, 180000);
        // StoredView has already written the view once; the reconnect time is added and the view
        // written again, before the manager reads the key.
        other->SetReconnectTime(7000);
        other->Store();
    }
    // Init reads the views from the key, so it has to follow the storing above.
    ASSERT_TRUE(CUIWLFacade::ViewMgr()->Init(m_viewsKey));
    RGR<IUIWLView> views;
    CUIWLFacade::ViewMgr()->GetViewList(&views);
    ASSERT_EQ(views.GetSize(), 2);
    // The order the manager holds them in is the order offered.
    std::vector<std::string> shownViews;
    // A plain pointer to a view which the array holds. It is last used before the array is emptied
    // further down.
    IUIWLView* model = nullptr;
    for (const auto& view : views) {
        shownViews.push_back(CTxtTranslator::Instance()->GetDisplayString(view->GetDescription(), L"Worklist").ToUtf8());
        if (view->GetDescription() == CString(L"Other")) model = view.get();
    }
    ASSERT_NE(model, nullptr);
    // There are two views and Other has no translation, so it is either the first or the second
    // entry.
    const int modelIndex = shownViews[0] == "Other" ? 0 : 1;

    CUIDlgViewAdd dialog(&m_parent, &m_viewsKey);
    const auto name = Item(dialog, CUIDlgViewAdd::kNameEdit);
    const auto lists = Item(dialog, CUIDlgViewAdd::kListCombo);
    const auto models = Item(dialog, CUIDlgViewAdd::kModelCombo);
    std::string emptyBox, emptyCaption, takenBox, takenCaption;
    // The first step looks at the dialog before anything is typed: first list and first view
    // chosen, no name. The picture has to be compared here too, as later steps change what is
    // shown. The limit of 300 allows small differences in drawing.
    std::vector<Step> steps{[&] {
        EXPECT_EQ(ComboEntries(lists()), (std::vector<std::string>{"Local patients", "Studies here", "Modality work list"}));
        EXPECT_EQ(ComboSelection(lists()), 0);
        EXPECT_EQ(ComboEntries(models()), shownViews);
        EXPECT_EQ(ComboSelection(models()), 0);
        EXPECT_EQ(NTest::WindowText(name()), "");
        EXPECT_LT(DiffersFromShot(&dialog, "viewadd_default"), 300);
        return true;
    }};
    // OK with the name still empty: a box appears and the dialog stays open for the next steps.
    steps.push_back(Press(Item(dialog, IDOK)));
    Append(&steps, ExpectBox(&emptyBox, &emptyCaption));
    // Another view shows this name, though it is stored as "Mine".
    Append(&steps, TypeInto(name, "My studies"));
    steps.push_back(Press(Item(dialog, IDOK)));
    Append(&steps, ExpectBox(&takenBox, &takenCaption));
    // Names differing in case only are different names.
    Append(&steps, TypeInto(name, "my studies"));
    // The keyboard picks the last list and the model.
    steps.push_back(Keys("key Tab"));
    steps.push_back([&] { return CWnd::GetFocus() == lists(); });
    // Two steps down from entry 0 reach entry 2, the modality work list. Each key is followed by a
    // wait for its effect, so that a Tab cannot overtake the selection.
    steps.push_back(Keys("key --delay 60 Down Down"));
    steps.push_back([&] { return ComboSelection(lists()) == 2; });
    steps.push_back(Keys("key Tab"));
    steps.push_back([&] { return CWnd::GetFocus() == models(); });
    // Entry 0 is chosen already when the dialog opens, so a key is needed only if the model is the
    // second entry.
    if (modelIndex == 1) {
        steps.push_back(Keys("key Down"));
        steps.push_back([&] { return ComboSelection(models()) == 1; });
    }
    steps.push_back(Press(Item(dialog, IDOK)));
    ASSERT_EQ(Run(dialog, steps), IDOK);
    EXPECT_EQ(emptyBox, ViewDlgString(10160));
    EXPECT_EQ(emptyCaption, ViewDlgString(10161));
    EXPECT_EQ(takenBox, ViewDlgString(10162));
    EXPECT_EQ(takenCaption, ViewDlgString(10161));
    // If the string were missing, both sides of the comparisons above would be empty and still
    // equal.
    EXPECT_FALSE(emptyBox.empty());

    const ref_ptr<IUIWLView> made = dialog.GetView();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetDescription().ToUtf8(), "my studies");
    // The third list was chosen, while the model belongs to the patient list: the list comes from
    // the dialog's choice and not from the model.
    EXPECT_EQ(made->GetListUID(), CGUID(NTest::kWorkListUid));
    const std::string uid = made->GetUID().ToString().ToUtf8();
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(uid.rfind("1.2.999.31.4107.100.16.", 0), 0u) << uid << ": a worklist UID";
    EXPECT_TRUE(CGUID::IsValidDicomUID(made->GetUID())) << uid;
    EXPECT_FALSE(made->GetUID() == model->GetUID());
    // The model's settings, its filters copied (not shared).
    EXPECT_EQ(made->GetPollTime(), 180000);
    EXPECT_EQ(made->GetReconnectTime(), 7000);
    ASSERT_EQ(made->GetAllFilters().GetSize(), model->GetAllFilters().GetSize());
    for (int i = 0; i < made->GetAllFilters().GetSize(); ++i) {
        EXPECT_EQ(made->GetAllFilters()[i]->GetTag(), model->GetAllFilters()[i]->GetTag());
        // Different objects with equal tags: changing a filter of the new view leaves the model
        // alone.
        EXPECT_NE(made->GetAllFilters()[i], model->GetAllFilters()[i]);
    }
    // Emptied first, so that the count comes from this call alone.
    views.RemoveAll();
    CUIWLFacade::ViewMgr()->GetViewList(&views);
    EXPECT_EQ(views.GetSize(), 2) << "the dialog adds nothing to the manager";

    // Written below the views key: a manager reading the key finds it.
    CUIWLViewMgr reader;
    // A manager of its own, separate from the shared one, so what it lists can only come from the
    // key: Mine, Other and the new view.
    ASSERT_TRUE(reader.Init(m_viewsKey));
    RGR<IUIWLView> read;
    reader.GetViewList(&read);
    ASSERT_EQ(read.GetSize(), 3);
    int found = 0;
    // Looked up by UID and counted, so the test depends neither on the order of reading nor on
    // there being no duplicate.
    for (const auto& view : read) {
        if (!(view->GetUID() == made->GetUID())) continue;
        ++found;
        EXPECT_EQ(view->GetDescription().ToUtf8(), "my studies");
        EXPECT_EQ(view->GetListUID(), CGUID(NTest::kWorkListUid));
        EXPECT_EQ(view->GetPollTime(), 180000);
    }
    EXPECT_EQ(found, 1);
}

TEST_F(ViewDialogsOnX, WithoutViewsNoNewViewCanBeMade) {
    // Init returns false when the key holds no views. The manager then has nothing to offer as a
    // model.
    ASSERT_FALSE(CUIWLFacade::ViewMgr()->Init(m_viewsKey));
    CUIDlgViewAdd dialog(&m_parent, &m_viewsKey);
    const auto name = Item(dialog, CUIDlgViewAdd::kNameEdit);
    // The lists come from the RIS and are there without any view; just the models are missing,
    // which -1 confirms as no selection.
    std::vector<Step> steps{[&] {
        EXPECT_EQ(ComboEntries(Item(dialog, CUIDlgViewAdd::kListCombo)()).size(), 3u);
        EXPECT_TRUE(ComboEntries(Item(dialog, CUIDlgViewAdd::kModelCombo)()).empty());
        EXPECT_EQ(ComboSelection(Item(dialog, CUIDlgViewAdd::kModelCombo)()), -1);
        return true;
    }};
    Append(&steps, TypeInto(name, "Fresh"));
    steps.push_back(Press(Item(dialog, IDOK)));
    // Typed after the click, shown once the click was taken: OK left the dialog as it was.
    Append(&steps, TypeInto(name, "Fresher"));
    // OK without a model is refused silently: no message box, and the dialog stays.
    steps.push_back([&] {
        EXPECT_EQ(NTest::ShownBox(), nullptr);
        EXPECT_TRUE(dialog.IsWindowVisible());
        return true;
    });
    steps.push_back(Press(Item(dialog, IDCANCEL)));
    EXPECT_EQ(Run(dialog, steps), IDCANCEL);
    EXPECT_FALSE(dialog.GetView());
    CUIWLViewMgr reader;
    // Init would succeed if the dialog had written a view, so its failure here shows that the key
    // is still empty.
    EXPECT_FALSE(reader.Init(m_viewsKey)) << "nothing was written";
}

TEST_F(ViewDialogsOnX, WithoutTheRisListsNoViewIsMade) {
    StoredView(L"Only", NTest::kStudyListUid, 60000);
    ASSERT_TRUE(CUIWLFacade::ViewMgr()->Init(m_viewsKey));
    // Steps: OK pressed on a name, then a name typed after the click and shown
    // once the click was taken: OK left the dialog as it was.
    const auto pressedInVain = [](CUIDlgViewAdd& dialog) {
        // The steps keep a reference to the caller's dialog and not to anything of this lambda, so
        // they remain usable after it returns.
        const auto name = Item(dialog, CUIDlgViewAdd::kNameEdit);
        std::vector<Step> steps = TypeInto(name, "Fresh");
        steps.push_back(Press(Item(dialog, IDOK)));
        Append(&steps, TypeInto(name, "Fresher"));
        // An unusable choice is refused without a message, unlike an empty name or one already
        // shown.
        steps.push_back([] {
            EXPECT_EQ(NTest::ShownBox(), nullptr);
            return true;
        });
        steps.push_back(Press(Item(dialog, IDCANCEL)));
        return steps;
    };

    // The RIS offers no list: no list to choose.
    ASSERT_TRUE(Implementation(L"Scripted", CString())
                    .SetTagDWORD(L"AnswerQueryMetaList", static_cast<DWORD>(RIS_E_NOT_AVAILABLE)));
    {
        // The RIS answers here, but with "not available". The models are still offered, as they
        // come from the view manager; without a list to go with them OK does nothing.
        CUIDlgViewAdd dialog(&m_parent, &m_viewsKey);
        std::vector<Step> steps{[&] {
            EXPECT_TRUE(ComboEntries(Item(dialog, CUIDlgViewAdd::kListCombo)()).empty());
            EXPECT_EQ(ComboEntries(Item(dialog, CUIDlgViewAdd::kModelCombo)()), std::vector<std::string>{"Only"});
            return true;
        }};
        Append(&steps, pressedInVain(dialog));
        EXPECT_EQ(Run(dialog, steps), IDCANCEL);
        EXPECT_FALSE(dialog.GetView());
    }
    // An answer of "not available" is not treated as an error, so nothing is logged so far. That
    // also makes the entries counted below belong to the second dialog alone.
    EXPECT_TRUE(m_log->Logged(11442).empty());

    // No RIS set up at all: the query fails, is logged, and nothing is offered.
    Manager()->Terminate();
    {
        // Now the query itself fails. Not even the stored view is offered as a model, although the
        // view manager still has it.
        CUIDlgViewAdd dialog(&m_parent, &m_viewsKey);
        std::vector<Step> steps{[&] {
            EXPECT_TRUE(ComboEntries(Item(dialog, CUIDlgViewAdd::kListCombo)()).empty());
            EXPECT_TRUE(ComboEntries(Item(dialog, CUIDlgViewAdd::kModelCombo)()).empty());
            return true;
        }};
        Append(&steps, pressedInVain(dialog));
        EXPECT_EQ(Run(dialog, steps), IDCANCEL);
        EXPECT_FALSE(dialog.GetView());
    }
    // The failure is logged under two ids with the same text, once each.
    EXPECT_EQ(m_log->Logged(11442), std::vector<std::string>{"Could not query for META list"});
    EXPECT_EQ(m_log->Logged(11443), std::vector<std::string>{"Could not query for META list"});
}

TEST_F(ViewDialogsOnX, TheManagerListsTheNewViewAndTellsItsObservers) {
    StoredView(L"Only", NTest::kStudyListUid, 60000);
    CUIWLViewMgr* manager = CUIWLFacade::ViewMgr();
    ASSERT_TRUE(manager->Init(m_viewsKey));
    // Keeps the view's plain address and not a reference. It is compared while the manager still
    // holds the view.
    struct CAdded : TIObserver<CUIWLViewEvent> {
        void OnNotify(const CUIWLViewEvent& event) override { events.emplace_back(event.GetKind(), event.GetView()); }
        std::vector<std::pair<int, IUIWLView*>> events;
    } added;
    manager->AttachObserver(&added);

    // AddNew makes the dialog itself, so the test has no object to ask and must find the window by
    // its template each time.
    const auto shown = [] { return static_cast<CUIDlgViewAdd*>(Shown(CUIDlgViewAdd::kTemplate)); };
    std::vector<Step> steps{[&] { return shown() != nullptr; }};
    // Each lookup allows for a missing dialog, because the steps run before it opens and may run
    // again while it closes.
    Append(&steps, TypeInto([&]() -> CWnd* { return shown() ? shown()->GetDlgItem(CUIDlgViewAdd::kNameEdit) : nullptr; },
                            "Second"));
    steps.push_back(Press([&]() -> CWnd* { return shown() ? shown()->GetDlgItem(IDOK) : nullptr; }));
    bool result = false;
    // AddNew returns only after its dialog has closed, so the steps have to be run while the call
    // is in progress.
    DriveModal([&] { result = manager->AddNew(&m_parent); }, {}, steps);
    // Detached before the checks, because a failing ASSERT leaves the test at once and the manager
    // would keep a pointer to a local object.
    manager->DetachObserver(&added);
    EXPECT_TRUE(result);
    RGR<IUIWLView> views;
    manager->GetViewList(&views);
    ASSERT_EQ(views.GetSize(), 2);
    // The new view comes after those already listed.
    EXPECT_EQ(views[1]->GetDescription().ToUtf8(), "Second");
    EXPECT_EQ(views[1]->GetListUID(), CGUID(NTest::kPatientListUid)) << "the first list";
    ASSERT_EQ(added.events.size(), 1u);
    // One event of kind 6, carrying the very object that the list now holds.
    EXPECT_EQ(added.events[0], std::make_pair(6, views[1]));
}

TEST_F(ViewDialogsOnX, AFilterTakesItsTagSwitchAndValuesButNoTagOfAnotherFilter) {
    RGR<CUIWLFilter> filters;
    const ref_ptr<CUIWLFilter> modality(new CUIWLFilter(kModalityTag, true));
    modality->SetDescription(L"Modality");
    RG<CString> initial;
    initial.Add(L"CT");
    initial.Add(L"MR");
    modality->SetInitial(initial);
    // The edited filter is itself in the array, as it is in a view, so the check for a taken tag
    // has to pass over it. The second filter owns the tag that is tried below.
    filters.Add(modality.get());
    filters.Add(new CUIWLFilter(kStudyDescriptionTag, true));

    // Shown as it is; its tag changed to the other filter's is refused, Cancel keeps it.
    std::string box, caption;
    {
        CUIDlgViewFilter dialog(&m_parent, &filters, modality.get());
        std::vector<Step> steps{[&] {
            EXPECT_EQ(NTest::WindowText(TagField(dialog, kTagGroupField)()), "0008");
            EXPECT_EQ(NTest::WindowText(TagField(dialog, kTagElementField)()), "0060");
            EXPECT_EQ(static_cast<CButton*>(dialog.GetDlgItem(CUIDlgViewFilter::kEnabledCheck))->GetCheck(),
                      BST_CHECKED);
            // The edit field shows one initial value per line, separated by carriage return and
            // line feed.
            EXPECT_EQ(NTest::WindowText(dialog.GetDlgItem(CUIDlgViewFilter::kValuesEdit)), "CT\r\nMR");
            EXPECT_LT(DiffersFromShot(&dialog, "viewfilter_default"), 300);
            return true;
        }};
        // Only the element changes, from 0060 to 1030, and with group 0008 this gives the tag of
        // the second filter.
        Append(&steps, TypeInto(TagField(dialog, kTagElementField), "1030"));
        // Waits until the tag edit has turned the typed digits into a tag; a click on OK before
        // that could still see the old one.
        steps.push_back([&] { return dialog.GetTagEdit()->m_tag == NDcm::CTag(kStudyDescriptionTag); });
        steps.push_back(Press(Item(dialog, IDOK)));
        Append(&steps, ExpectBox(&box, &caption));
        // After the refusal the dialog is still open with the refused tag in it, and Cancel has to
        // discard that.
        steps.push_back(Press(Item(dialog, IDCANCEL)));
        EXPECT_EQ(Run(dialog, steps), IDCANCEL);
    }
    EXPECT_EQ(box, ViewDlgString(10173));
    EXPECT_EQ(caption, ViewDlgString(10174));
    // The refused OK must not have written part of the input, so the tag, description, values and
    // switch are each checked.
    EXPECT_EQ(modality->GetTag(), kModalityTag);
    EXPECT_EQ(modality->GetDescription().ToUtf8(), "Modality");
    EXPECT_EQ(modality->GetInitial().GetSize(), 2);
    EXPECT_TRUE(modality->IsEnabled());

    // A single line "*": every value, none named; switched off by the check box.
    {
        CUIDlgViewFilter dialog(&m_parent, &filters, modality.get());
        // The typing replaces both lines, CT and MR, by the star.
        std::vector<Step> steps = TypeInto(Item(dialog, CUIDlgViewFilter::kValuesEdit), "*");
        steps.push_back(Press(Item(dialog, CUIDlgViewFilter::kEnabledCheck)));
        // Waits for the check mark to go before OK is pressed, as OK takes the state the box has
        // at that moment.
        steps.push_back([&] {
            return static_cast<CButton*>(dialog.GetDlgItem(CUIDlgViewFilter::kEnabledCheck))->GetCheck() == BST_UNCHECKED;
        });
        steps.push_back(Press(Item(dialog, IDOK)));
        ASSERT_EQ(Run(dialog, steps), IDOK);
    }
    // Keeping its own tag is no conflict, although the filter is in the array that is searched.
    EXPECT_EQ(modality->GetTag(), kModalityTag);
    EXPECT_TRUE(modality->IsInitialSet());
    // The star sets the flag and is not kept as a value, so the list is empty while IsInitialSet
    // is true.
    EXPECT_EQ(modality->GetInitial().GetSize(), 0);
    EXPECT_FALSE(modality->IsEnabled());
    // OK takes the description from the dictionary entry of the tag.
    EXPECT_EQ(modality->GetDescription(), NVevavAzo::GetTagDescription(NDcm::CTag(kModalityTag)));

    // Shown again: "*" alone on its line.
    {
        CUIDlgViewFilter dialog(&m_parent, &filters, modality.get());
        std::vector<Step> steps{[&] {
            EXPECT_EQ(NTest::WindowText(dialog.GetDlgItem(CUIDlgViewFilter::kValuesEdit)), "*");
            EXPECT_EQ(static_cast<CButton*>(dialog.GetDlgItem(CUIDlgViewFilter::kEnabledCheck))->GetCheck(),
                      BST_UNCHECKED);
            return true;
        }};
        steps.push_back(Press(Item(dialog, IDCANCEL)));
        EXPECT_EQ(Run(dialog, steps), IDCANCEL);
    }
}

TEST_F(ViewDialogsOnX, ANewFilterNeedsATagAndTakesOneValuePerLine) {
    // Without the view's filters no tag is refused as taken.
    const ref_ptr<CUIWLFilter> filter(new CUIWLFilter(NDcm::CTag().GetValue(), true));
    std::string box, caption;
    // The filter starts with the value of a default tag, which the dialog shows as two blank
    // fields. The null array leaves out the search for a taken tag.
    CUIDlgViewFilter dialog(&m_parent, nullptr, filter.get());
    std::vector<Step> steps{[&] {
        EXPECT_EQ(NTest::WindowText(TagField(dialog, kTagGroupField)()), "");
        EXPECT_EQ(NTest::WindowText(TagField(dialog, kTagElementField)()), "");
        return true;
    }};
    // OK without a tag brings up a box and leaves the dialog open, so the same dialog is then
    // filled in.
    steps.push_back(Press(Item(dialog, IDOK)));
    Append(&steps, ExpectBox(&box, &caption));
    Append(&steps, TypeInto(TagField(dialog, kTagGroupField), "0010"));
    Append(&steps, TypeInto(TagField(dialog, kTagElementField), "0040"));
    // Blanks around a value go; a blank line is no value.
    Append(&steps, TypeInto(Item(dialog, CUIDlgViewFilter::kValuesEdit), " M ", false));
    // The first Return ends the line with M and the second leaves a blank line. With F and its own
    // Return the field has three line ends and four lines: M with blanks, blank, F, blank.
    steps.push_back(Keys("key --delay 40 Return Return"));
    steps.push_back(Keys("type --delay 40 'F'"));
    steps.push_back(Keys("key --delay 40 Return"));
    // Typing is not finished when the commands return, so the step waits for the F and three line
    // ends before OK is pressed.
    steps.push_back([&] {
        const std::string text = NTest::WindowText(dialog.GetDlgItem(CUIDlgViewFilter::kValuesEdit));
        return std::count(text.begin(), text.end(), '\n') == 3 && text.find('F') != std::string::npos;
    });
    steps.push_back(Press(Item(dialog, IDOK)));
    ASSERT_EQ(Run(dialog, steps), IDOK);
    EXPECT_EQ(box, ViewDlgString(10183));
    EXPECT_EQ(caption, ViewDlgString(10195));
    // Group 0010 and element 0040 join to 0x00100040.
    EXPECT_EQ(filter->GetTag(), kSexTag);
    EXPECT_FALSE(filter->IsInitialSet());
    std::vector<std::string> values;
    for (const CString& v : filter->GetInitial()) values.push_back(v.ToUtf8());
    // Four lines give two values, in the order typed.
    EXPECT_EQ(values, (std::vector<std::string>{"M", "F"}));
}

TEST_F(ViewDialogsOnX, AFontConditionIsTypedInDisplayFormAndKeptInDicomForm) {
    // A condition shown: its tag, the kind by name, the value translated.
    const ref_ptr<CUIWLFont> font(new CUIWLFont(9, L"", 0));
    font->m_conditionTag = kSexTag;
    font->m_conditionValue = L"M";
    {
        // Kind 9 is shown as Study, and the stored M as Male, because the condition's tag decides
        // how a value is translated.
        CUIDlgViewFont dialog(&m_parent, font.get());
        std::vector<Step> steps{[&] {
            EXPECT_EQ(NTest::WindowText(&dialog), ViewDlgString(10215));
            EXPECT_EQ(NTest::WindowText(TagField(dialog, kTagGroupField)()), "0010");
            EXPECT_EQ(NTest::WindowText(TagField(dialog, kTagElementField)()), "0040");
            EXPECT_EQ(NTest::WindowText(dialog.GetDlgItem(CUIDlgViewFont::kKindEdit)), "Study");
            EXPECT_EQ(NTest::WindowText(dialog.GetDlgItem(CUIDlgViewFont::kValueEdit)), "Male");
            EXPECT_LT(DiffersFromShot(&dialog, "viewfont_default"), 300);
            return true;
        }};
        // Cancel after changes keeps the font.
        Append(&steps, TypeInto(Item(dialog, CUIDlgViewFont::kValueEdit), "Female"));
        steps.push_back(Press(Item(dialog, IDCANCEL)));
        EXPECT_EQ(Run(dialog, steps), IDCANCEL);
    }
    // The typed Female reached the field only. The font is written on OK.
    EXPECT_EQ(font->m_conditionValue.ToUtf8(), "M");
    EXPECT_EQ(font->m_kind, 9);

    struct SCase {
        const char* kind;
        const char* value;
        int expectedKind;
        const char* expectedValue;
    };
    // Female is found in the table for the tag and stored as F. X1 is not, so it is stored
    // unchanged. Studies is close to the name of a kind but does not equal one, which gives kind 0
    // and no refusal.
    const SCase cases[] = {
        {"Patient", "Female", 8, "F"},
        // No table entry: the text as typed. A text that names no kind gives none.
        {"Studies", "X1", 0, "X1"},
    };
    // The cases share one font, so the second dialog opens with kind 8 and F from the first. Both
    // fields are therefore replaced in each case.
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.value);
        CUIDlgViewFont dialog(&m_parent, font.get());
        std::vector<Step> steps = TypeInto(Item(dialog, CUIDlgViewFont::kKindEdit), c.kind);
        Append(&steps, TypeInto(Item(dialog, CUIDlgViewFont::kValueEdit), c.value));
        steps.push_back(Press(Item(dialog, IDOK)));
        ASSERT_EQ(Run(dialog, steps), IDOK);
        EXPECT_EQ(font->m_kind, c.expectedKind);
        // The tag field is never touched, so OK has to write back the tag that it showed.
        EXPECT_EQ(font->m_conditionTag, kSexTag);
        EXPECT_EQ(font->m_conditionValue.ToUtf8(), c.expectedValue);
    }
}

TEST_F(ViewDialogsOnX, ANewFontConditionNeedsATagAndAValue) {
    // As the view configuration makes it: a copy of a kind's font without condition.
    const ref_ptr<CUIWLFont> font(new CUIWLFont(8, L"", 0));
    // Tag 0 marks a font without condition. The dialog then shows another title than for an
    // existing condition and leaves the tag fields blank instead of showing zeros.
    font->m_conditionTag = 0;
    std::string noTag, noTagCaption, noValue, noValueCaption;
    CUIDlgViewFont dialog(&m_parent, font.get());
    std::vector<Step> steps{[&] {
        EXPECT_EQ(NTest::WindowText(&dialog), ViewDlgString(10214));
        EXPECT_EQ(NTest::WindowText(TagField(dialog, kTagGroupField)()), "") << "no tag offered";
        EXPECT_EQ(NTest::WindowText(dialog.GetDlgItem(CUIDlgViewFont::kKindEdit)), "Patient");
        EXPECT_EQ(NTest::WindowText(dialog.GetDlgItem(CUIDlgViewFont::kValueEdit)), "");
        return true;
    }};
    // The tag is checked before the value: both are missing here, and the box that appears is the
    // one about the tag.
    steps.push_back(Press(Item(dialog, IDOK)));
    Append(&steps, ExpectBox(&noTag, &noTagCaption));
    Append(&steps, TypeInto(TagField(dialog, kTagGroupField), "0010"));
    Append(&steps, TypeInto(TagField(dialog, kTagElementField), "0040"));
    steps.push_back(Press(Item(dialog, IDOK)));
    Append(&steps, ExpectBox(&noValue, &noValueCaption));
    // The tag typed is complete by now, but OK was refused for want of a value. The font still has
    // tag 0, so nothing is written until both parts are there.
    steps.push_back([&] { return font->m_conditionTag == 0; });
    Append(&steps, TypeInto(Item(dialog, CUIDlgViewFont::kValueEdit), "Male"));
    steps.push_back(Press(Item(dialog, IDOK)));
    ASSERT_EQ(Run(dialog, steps), IDOK);
    // The two refusals have texts of their own under one caption.
    EXPECT_EQ(noTag, ViewDlgString(10184));
    EXPECT_EQ(noTagCaption, ViewDlgString(10185));
    EXPECT_EQ(noValue, ViewDlgString(10186));
    EXPECT_EQ(noValueCaption, ViewDlgString(10185));
    // The kind was shown as Patient and not edited, and reading that name back gives 8 again.
    EXPECT_EQ(font->m_kind, 8);
    EXPECT_EQ(font->m_conditionTag, kSexTag);
    EXPECT_EQ(font->m_conditionValue.ToUtf8(), "M");
}

} // namespace
