// Menus in language bundles: written by the bundle generator, read back
// by the bundle reader and loaded into a CMenu; toolbars the same way, as
// their words.
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "platform/ui/toolbarmgr.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A const at namespace scope is local to its file in C++ unless declared extern, so the file that
// defines these two must see them as extern as well, or the link fails.
extern const unsigned char kMenuTestBundle[];
extern const std::size_t kMenuTestBundleSize;

namespace {

// The check is EXPECT because ASSERT returns without a value and so needs a void function. A
// refused bundle therefore comes back null, and the callers assert on it before use.
std::shared_ptr<const NUi::CResourceBundle> Bundle() {
    CString error;
    auto bundle = NUi::CResourceBundle::FromBytes(kMenuTestBundle, kMenuTestBundleSize, &error);
    EXPECT_TRUE(bundle) << error.ToUtf8();
    return bundle;
}

CString Text(const CMenu& menu, int position) {
    CString text;
    menu.GetMenuString(position, text, MF_BYPOSITION);
    return text;
}

} // namespace

TEST(MenuResource, LoadMenuBuildsPopupsSeparatorsAndStatesFromTheChain) {
    auto bundle = Bundle();
    ASSERT_TRUE(bundle);
    // LoadMenu takes only an id, so the bundle has to be registered before the first load. The
    // test takes it out again at its end, so that ids 300 to 302 don't stay registered for later
    // tests.
    NUi::AddBuiltInResourceBundle(bundle);
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(300));
    ASSERT_EQ(bar.GetMenuItemCount(), 2);
    EXPECT_EQ(Text(bar, 1), L"Second");
    ASSERT_TRUE(bar.GetSubMenu(1));
    EXPECT_EQ(bar.GetSubMenu(1)->GetMenuItemCount(), 0);
    CMenu* popup = bar.GetSubMenu(0);
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->GetMenuItemCount(), 4);
    EXPECT_EQ(popup->GetMenuItemID(0), 4001u);
    EXPECT_EQ(Text(*popup, 0), L"First");
    UINT type = 0, id = 0;
    ASSERT_TRUE(popup->GetMenuItemInfo(1, &type, &id));
    EXPECT_EQ(type, MFT_SEPARATOR);
    // The mask drops the other state bits, so the comparison needs both grey and checked to be set
    // and ignores the rest.
    EXPECT_EQ(popup->GetMenuState(4002, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), MF_GRAYED | MF_CHECKED);
    ASSERT_TRUE(popup->GetSubMenu(3));
    EXPECT_EQ(Text(*popup, 3), L"Deeper");
    EXPECT_EQ(popup->GetSubMenu(3)->GetMenuItemID(0), 4003u);
    EXPECT_TRUE(popup->GetSubMenu(3)->GetMenuState(4003, MF_BYCOMMAND) & MF_RADIOCHECK);

    EXPECT_FALSE(bar.LoadMenu(300)); // holds one already
    CMenu none;
    EXPECT_FALSE(none.LoadMenu(301));
    EXPECT_EQ(none.GetSafeHmenu(), nullptr);
    NUi::RemoveResourceBundle(bundle.get());
    // The failed load of 301 left this menu empty, so the refusal here comes from the removed
    // bundle and not from a menu already held.
    EXPECT_FALSE(none.LoadMenu(300));
}

TEST(MenuResource, EveryCutOrFlippedMenuEntryIsRefusedWhole) {
    std::vector<unsigned char> bytes(kMenuTestBundle, kMenuTestBundle + kMenuTestBundleSize);
    CString error;
    // n is the length of the prefix handed over, from 0 (nothing at all) to one byte short of the
    // whole.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(NUi::CResourceBundle::FromBytes(bytes.data(), n, &error)) << n;
    // Unknown flag bits, and a popup whose item count claims more than the entry holds.
    const std::size_t firstFlags = 12 + 12 + 4; // file head, entry head, the menu's item count
    // The offsets come to 29 and 44. In a little-endian value 0x40 in the second byte sets 0x4000,
    // and 0xFF in the low byte of the count claims at least 255 items.
    for (const auto& [offset, value] :
         {std::pair<std::size_t, unsigned char>{firstFlags + 1, 0x40}, {firstFlags + 12 + 4, 0xFF}}) {
        std::vector<unsigned char> bad = bytes;
        bad[offset] = value;
        EXPECT_FALSE(NUi::CResourceBundle::FromBytes(bad.data(), bad.size(), &error)) << offset;
    }
    // The unchanged bytes still load, so the refusals above come from the cuts and the altered
    // bytes.
    EXPECT_TRUE(NUi::CResourceBundle::FromBytes(bytes.data(), bytes.size(), &error));
}

TEST(MenuResource, RadioMarksMoveWithinTheirRangeOnly) {
    CMenu menu;
    menu.CreatePopupMenu();
    for (UINT id = 10; id <= 14; ++id) menu.AppendMenu(MF_STRING, id, L"item");
    auto sub = std::make_unique<CMenu>();
    sub->AppendMenu(MF_STRING, 15, L"inner");
    menu.AppendMenu(MF_POPUP, std::move(sub), L"more");
    // One character for each id from 10 to 15, 'o' only where the checked and the radio bit are
    // both set. A plain check mark would show as '.'.
    const auto marks = [&] {
        std::string out;
        for (UINT id = 10; id <= 15; ++id)
            out += (menu.GetMenuState(id, MF_BYCOMMAND) & (MF_CHECKED | MF_RADIOCHECK)) == (MF_CHECKED | MF_RADIOCHECK)
                       ? 'o'
                       : '.';
        return out;
    };
    EXPECT_TRUE(menu.CheckMenuRadioItem(10, 12, 11, MF_BYCOMMAND));
    EXPECT_EQ(marks(), ".o....");
    // The range runs over 13 and 14 in the menu itself and 15 in its popup. The mark on 11 lies
    // outside it and must stay.
    EXPECT_TRUE(menu.CheckMenuRadioItem(13, 15, 15, MF_BYCOMMAND)); // into a popup
    EXPECT_EQ(marks(), ".o...o");
    EXPECT_TRUE(menu.CheckMenuRadioItem(10, 12, 10, MF_BYCOMMAND));
    EXPECT_EQ(marks(), "o....o");
    EXPECT_FALSE(menu.CheckMenuRadioItem(10, 12, 9, MF_BYCOMMAND)); // outside: nothing changes
    // Here 20 lies within the range but no item has that id. The call must fail before it clears
    // the mark on 10.
    EXPECT_FALSE(menu.CheckMenuRadioItem(10, 20, 20, MF_BYCOMMAND));
    EXPECT_EQ(marks(), "o....o");
}

TEST(ToolbarResource, WordsAsWrittenAndBrokenOnesRejected) {
    auto bundle = Bundle();
    ASSERT_TRUE(bundle);
    NUi::AddBuiltInResourceBundle(bundle);
    const auto bytes = NUi::FindResourceToolbar(302);
    ASSERT_TRUE(bytes);
    // Little-endian 16-bit words: 1, then 24 and 24 for the size, 3 items, and the items 100, 0
    // and 0xFFFF.
    const std::vector<unsigned char> words{1, 0, 24, 0, 24, 0, 3, 0, 100, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(*bytes, words);
    EXPECT_FALSE(NUi::FindResourceToolbar(300)); // a menu's id
    NUi::RemoveResourceBundle(bundle.get());

    // An item count that does not match the items is a broken bundle.
    for (const unsigned char count : {static_cast<unsigned char>(2), static_cast<unsigned char>(4)}) {
        // One entry of kind 7 with id 302 (46 + 1 * 256) and 10 bytes of data. Those 10 bytes are
        // four head words and one item, so counts of 2 and 4 would need 12 and 16 bytes, while the
        // entry's own length is right.
        std::vector<unsigned char> file{'L', 'V', 'R', 'B', 1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 46, 1, 0, 0, 10, 0, 0, 0};
        const std::vector<unsigned char> toolbar{1, 0, 24, 0, 24, 0, count, 0, 100, 0};
        file.insert(file.end(), toolbar.begin(), toolbar.end());
        CString error;
        EXPECT_FALSE(NUi::CResourceBundle::FromBytes(file.data(), file.size(), &error)) << int(count);
        EXPECT_NE(error.Find(L"broken"), -1) << error.ToUtf8();
    }
}

namespace {

// A bundle entry as the bundle writer lays it out.
void AppendBundleEntry(std::vector<unsigned char>* file, unsigned kind, unsigned id,
                       const std::vector<unsigned char>& data) {
    const auto put = [file](unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i) file->push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    // The head takes 2 + 2 + 4 + 4 = 12 bytes, low byte first, and the data follows without
    // padding. The entry count in the file head is not touched here, so the caller has to write
    // the right number there.
    put(kind, 2);
    put(0, 2);
    put(id, 4);
    put(static_cast<unsigned>(data.size()), 4);
    file->insert(file->end(), data.begin(), data.end());
}

// A 24-bit BMP file of images of size x size side by side, each one colour (0xRRGGBB).
std::vector<unsigned char> StripBmp(int size, const std::vector<std::uint32_t>& colours) {
    const int width = size * static_cast<int>(colours.size());
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
    // The strips of 72 and 96 pixels used below need no padding.
    const int row = (width * 3 + 3) & ~3;
    std::vector<unsigned char> bmp;
    const auto put = [&bmp](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    bmp.push_back('B');
    bmp.push_back('M');
    put(54 + row * size, 4);
    put(0, 4);
    put(54, 4);
    // A positive height means that the bottom row comes first. The rows here are all alike, so the
    // order does not show.
    for (const std::uint32_t v : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(size)}) put(v, 4);
    put(1, 2);
    put(24, 2);
    for (int i = 0; i < 6; ++i) put(0, 4);
    for (int y = 0; y < size; ++y) {
        // The low byte goes first, which turns 0xRRGGBB into the blue, green, red order of the
        // format.
        for (int x = 0; x < width; ++x) put(colours[static_cast<std::size_t>(x / size)], 3);
        for (int pad = width * 3; pad < row; ++pad) bmp.push_back(0);
    }
    return bmp;
}

std::vector<unsigned char> ToolbarWords(int size, const std::vector<unsigned>& items) {
    std::vector<unsigned char> words;
    for (const unsigned w :
         {1u, static_cast<unsigned>(size), static_cast<unsigned>(size), static_cast<unsigned>(items.size())}) {
        words.push_back(static_cast<unsigned char>(w));
        words.push_back(static_cast<unsigned char>(w >> 8));
    }
    for (const unsigned w : items) {
        words.push_back(static_cast<unsigned char>(w));
        words.push_back(static_cast<unsigned char>(w >> 8));
    }
    return words;
}

} // namespace

// The strip of a toolbar resource gives its buttons their images (a
// separator takes none, the mask colour shows the face); large buttons take
// the large resource's strip.
TEST(ToolbarResource, StripsGiveTheButtonsTheirImagesInEachSize) {
    constexpr std::uint32_t kRed = 0xFF0000, kMask = 0x808000, kBlue = 0x0000FF, kGreen = 0x00FF00;
    std::vector<unsigned char> file{'L', 'V', 'R', 'B', 1, 0, 0, 0, 4, 0, 0, 0};
    // Four items but three images: the 0 is a separator, so 100 gets red, 101 the mask colour and
    // 102 blue. If the separator used up an image, 102 would be left without one. The bitmap
    // belongs to the toolbar by having the same id.
    AppendBundleEntry(&file, 7, 41001, ToolbarWords(24, {100, 0, 101, 102}));
    AppendBundleEntry(&file, 4, 41001, StripBmp(24, {kRed, kMask, kBlue}));
    AppendBundleEntry(&file, 7, 41002, ToolbarWords(32, {100, 0, 101, 102}));
    AppendBundleEntry(&file, 4, 41002, StripBmp(32, {kGreen, kGreen, kGreen}));
    CString error;
    auto bundle = NUi::CResourceBundle::FromBytes(file.data(), file.size(), &error);
    ASSERT_TRUE(bundle) << error.ToUtf8();
    NUi::AddBuiltInResourceBundle(bundle);

    SECToolBarManager manager;
    // The colour of the button's current image at one inner pixel, without alpha, or -1 if it has
    // none. The result is wider than 32 bits so that -1 can't be mistaken for a colour.
    const auto colourOf = [&manager](UINT id) -> long long {
        const int index = manager.GetBmpMgr()->IDToBmpIndex(id);
        const CBitmap* image = manager.GetBmpMgr()->GetImage(index);
        if (!image || !image->GetPixels()) return -1;
        return image->GetPixels()->At(5, 5) & 0xFFFFFF;
    };
    const auto resource = [](UINT id) { return reinterpret_cast<const wchar_t*>(static_cast<std::uintptr_t>(id)); };
    manager.AddToolBarResource(resource(41001), resource(41002));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF keeps red in its low byte, whereas the pixels have it on top, so the face colour
    // is put together anew before the two are compared.
    const long long faceRgb = GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face);
    EXPECT_EQ(manager.GetBmpMgr()->GetImageSize(), CSize(24, 24));
    EXPECT_EQ((std::vector<long long>{colourOf(100), colourOf(101), colourOf(102), colourOf(103)}),
              (std::vector<long long>{kRed, faceRgb, kBlue, -1}));

    // A toolbar of the manager's images: large buttons fit the large images.
    SECCustomToolBar toolbar;
    toolbar.SetBmpMgr(manager.GetBmpMgr());
    // A button is 7 pixels larger than its image both ways: 24 + 7 = 31 here and 32 + 7 = 39 with
    // the large images.
    EXPECT_EQ(toolbar.GetButtonSize(), CSize(31, 31));
    // The manager and the toolbar each have a switch of their own. Both are set before the size is
    // asked for again.
    manager.EnableLargeBtns(TRUE);
    toolbar.SetLargeBtns(TRUE);
    EXPECT_EQ(toolbar.GetButtonSize(), CSize(39, 39));
    EXPECT_EQ(manager.GetBmpMgr()->GetImageSize(), CSize(32, 32));
    EXPECT_EQ((std::vector<long long>{colourOf(100), colourOf(101), colourOf(102)}),
              (std::vector<long long>{kGreen, kGreen, kGreen}));
    // The small images must have been kept while the large ones were in use, so 100 is red again.
    manager.EnableLargeBtns(FALSE);
    EXPECT_EQ(colourOf(100), kRed);

    // A resource without a bitmap adds no images and takes none away.
    manager.AddToolBarResource(resource(302), resource(302));
    EXPECT_EQ(colourOf(102), kBlue);
    NUi::RemoveResourceBundle(bundle.get());
}
