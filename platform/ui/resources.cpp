/*
 * Parses language bundles from raw bytes into immutable objects and looks up their entries by id
 * across an ordered, process-wide chain. Data flows from Load to FromBytes, which walks the
 * entries with a bounds-checked CReader and hands dialogs and menus to their own parsers; the
 * first bad entry rejects the whole bundle. Adding a bundle also registers the dialog template
 * lookup. Lookups copy the chain under its mutex and search the copy unlocked, so bundles may be
 * added or removed meanwhile. Shared ownership keeps whatever a caller found valid after its
 * bundle leaves the chain.
 */
#include "platform/ui/resources.h"

#include "platform/ui/dlgtemplate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace NUi {

namespace {

// The file: "LVRB", format 1, the entry count, then each entry as its type
// (16 bits), 16 zero bits, its id, its length and its bytes; numbers
// little-endian, texts UTF-8.
constexpr char kMagic[4] = {'L', 'V', 'R', 'B'};
// FromBytes accepts exactly this number, so any change to the entry layout needs a new one.
constexpr std::uint32_t kFormat = 1;
// 64 MiB; a file of exactly this size still loads.
constexpr std::size_t kMaxFileSize = 64u << 20;

// These numbers are stored in the file, so existing ones must keep their meaning; an unlisted type
// makes the whole bundle broken.
enum EEntry : std::uint16_t { LanguageVersion = 1, String = 2, Dialog = 3, Bitmap = 4, Animation = 5, Menu = 6, Toolbar = 7 };

// Item flags a menu in a bundle may carry.
constexpr UINT kMenuFlags = 0x1 | 0x8 | 0x10 | 0x200 | 0x800; // grayed, checked, popup, radio, separator
constexpr UINT kPopup = 0x10;
// Depths 0 to 7 are read. A popup at depth 7 fails even with no items, because reading its item
// count would already be depth 8. This bounds the recursion that file data can cause.
constexpr int kMaxMenuDepth = 8;

// Cursor over borrowed bytes, which must outlive it. Every read checks the remaining length first
// and returns false when too little is left. A composite read such as Text or Rect may fail after
// consuming its first fields, so callers give up on the first false instead of retrying.
class CReader {
public:
    CReader(const unsigned char* data, std::size_t size) : m_p(data), m_end(data + size) {}

    bool U8(std::uint8_t* v) {
        if (m_end - m_p < 1) return false;
        *v = *m_p++;
        return true;
    }
    bool U16(std::uint16_t* v) {
        if (m_end - m_p < 2) return false;
        *v = static_cast<std::uint16_t>(m_p[0] | m_p[1] << 8);
        m_p += 2;
        return true;
    }
    bool U32(std::uint32_t* v) {
        // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or
        // more would be shifted into the sign bit.
        if (m_end - m_p < 4) return false;
        *v = static_cast<std::uint32_t>(m_p[0]) | static_cast<std::uint32_t>(m_p[1]) << 8 |
             static_cast<std::uint32_t>(m_p[2]) << 16 | static_cast<std::uint32_t>(m_p[3]) << 24;
        m_p += 4;
        return true;
    }
    bool I32(int* v) {
        std::uint32_t u = 0;
        if (!U32(&u)) return false;
        *v = static_cast<int>(static_cast<std::int32_t>(u));
        return true;
    }
    bool Bytes(std::size_t n, const unsigned char** out) {
        // Compares n with what is left rather than advancing the pointer first, so a huge length
        // from the file cannot form a pointer past the buffer.
        if (static_cast<std::size_t>(m_end - m_p) < n) return false;
        *out = m_p;
        m_p += n;
        return true;
    }
    // A 32-bit byte count, then that many bytes without a terminator; a count of 0 gives an empty
    // text.
    bool Text(CString* text) {
        std::uint32_t n = 0;
        const unsigned char* bytes = nullptr;
        if (!U32(&n) || !Bytes(n, &bytes)) return false;
        *text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes), n));
        return true;
    }
    // Stored as position and size, returned as edges: 10, 20, 50, 30 becomes left 10, top 20,
    // right 60, bottom 50. The limits keep the sums small, at most 0x7fff + 0x7fff = 65534, so
    // they cannot overflow an int.
    bool Rect(CRect* r) {
        int x = 0, y = 0, cx = 0, cy = 0;
        if (!I32(&x) || !I32(&y) || !I32(&cx) || !I32(&cy)) return false;
        if (cx < 0 || cy < 0 || cx > 0x7fff || cy > 0x7fff || x < -0x7fff || x > 0x7fff || y < -0x7fff || y > 0x7fff)
            return false;
        *r = CRect(x, y, x + cx, y + cy);
        return true;
    }
    bool AtEnd() const { return m_p == m_end; }

private:
    const unsigned char* m_p;
    const unsigned char* m_end;
};

// Fills the template as it reads, so after a false return it may be half filled and must be
// dropped, as FromBytes does.
bool ReadTemplate(const unsigned char* data, std::size_t size, CDialogTemplate* t) {
    CReader r(data, size);
    std::uint32_t style = 0, exStyle = 0, count = 0;
    std::uint8_t italic = 0;
    int weight = 0;
    if (!r.U32(&style) || !r.U32(&exStyle) || !r.Rect(&t->rect) || !r.I32(&t->pointSize) || !r.I32(&weight) ||
        !r.U8(&italic) || !r.Text(&t->caption) || !r.Text(&t->fontFace) || !r.U32(&count))
        return false;
    // Fields are range-checked before use; italic must be exactly 0 or 1.
    if (t->pointSize < 1 || t->pointSize > 200 || weight < 0 || weight > 1000 || italic > 1) return false;
    t->style = style;
    t->exStyle = exStyle;
    t->weight = weight;
    t->italic = italic != 0;
    // Each control takes at least 36 bytes: the count cannot exceed the rest.
    if (count > size / 36) return false;
    t->items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        CDialogItemTemplate item;
        std::uint32_t id = 0, itemStyle = 0, itemExStyle = 0;
        if (!r.Text(&item.className) || !r.U32(&id) || !r.Text(&item.text) || !r.U32(&itemStyle) ||
            !r.U32(&itemExStyle) || !r.Rect(&item.rect))
            return false;
        // The class name is the one text of a control that may not be empty; its caption may be.
        if (item.className.IsEmpty()) return false;
        item.id = id;
        item.style = itemStyle;
        item.exStyle = itemExStyle;
        t->items.push_back(std::move(item));
    }
    // Bytes left after the last control mean the declared length and the content disagree, which
    // counts as broken.
    return r.AtEnd();
}

// Items of a menu: their count, then each one's flags, id and text, a
// popup's own items after it.
bool ReadMenuItems(CReader& r, std::size_t size, int depth, std::vector<CMenuTemplate::CItem>* items) {
    // The size passed down is that of the whole menu entry at every depth, so the count check is
    // only an upper bound that keeps reserve from asking for absurd amounts; the reads themselves
    // catch a count that is too high. For an entry of 120 bytes, a count above 10 is refused at
    // once.
    std::uint32_t count = 0;
    // Each item takes at least 12 bytes: the count cannot exceed the rest.
    if (depth >= kMaxMenuDepth || !r.U32(&count) || count > size / 12) return false;
    items->reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        CMenuTemplate::CItem item;
        std::uint32_t flags = 0, id = 0;
        // Any flag bit outside kMenuFlags rejects the menu instead of being masked off.
        if (!r.U32(&flags) || !r.U32(&id) || !r.Text(&item.text) || (flags & ~kMenuFlags) != 0) return false;
        item.flags = flags;
        item.id = id;
        // The popup's items follow its text directly, so the same reader continues into them and
        // comes back positioned at the next sibling.
        if ((flags & kPopup) && !ReadMenuItems(r, size, depth + 1, &item.items)) return false;
        items->push_back(std::move(item));
    }
    return true;
}

bool ReadMenu(const unsigned char* data, std::size_t size, CMenuTemplate* menu) {
    CReader r(data, size);
    return ReadMenuItems(r, size, 0, &menu->items) && r.AtEnd();
}

bool StartsWith(const unsigned char* data, std::size_t size, const char* prefix, std::size_t n) {
    return size >= n && std::memcmp(data, prefix, n) == 0;
}

// The two lists are kept apart so that a language bundle added late still comes before every
// built-in one. The lock guards both lists but not the bundles, which are const once loaded.
struct CChain {
    std::mutex lock;
    std::vector<std::shared_ptr<const CResourceBundle>> language; // front first
    std::vector<std::shared_ptr<const CResourceBundle>> builtIn;

    // Copies the pointers in search order. Each copy holds a reference, so a bundle removed during
    // a search stays alive until the search is done.
    std::vector<std::shared_ptr<const CResourceBundle>> Snapshot() {
        std::lock_guard guard(lock);
        std::vector<std::shared_ptr<const CResourceBundle>> all(language);
        all.insert(all.end(), builtIn.begin(), builtIn.end());
        return all;
    }
};

// Created on first use and never destroyed, so lookups and removals that run during static
// destruction still find a valid chain.
CChain& Chain() {
    static auto* chain = new CChain;
    return *chain;
}

// Runs before the chain's lock is taken, and registers the lookup once however many bundles are
// added.
void InstallTemplateFinder() {
    static std::once_flag once;
    std::call_once(once, [] { SetTemplateFinder(&FindResourceTemplate); });
}

} // namespace

std::shared_ptr<const CResourceBundle> CResourceBundle::Load(const CString& path, CString* error) {
    std::ifstream in(path.ToUtf8(), std::ios::binary);
    if (!in) {
        *error = L"cannot be opened";
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    char buffer[65536];
    // The last read usually comes up short and sets the fail state, yet gcount still reports its
    // bytes; without the second condition the file's tail would be lost. An empty file skips the
    // loop and is refused by FromBytes.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > kMaxFileSize) {
            *error = L"is too large for a language bundle";
            return nullptr;
        }
    }
    if (in.bad()) {
        *error = L"cannot be read";
        return nullptr;
    }
    return FromBytes(bytes.data(), bytes.size(), error);
}

std::shared_ptr<const CResourceBundle> CResourceBundle::FromBytes(const unsigned char* data, std::size_t size,
                                                                  CString* error) {
    // Held as non-const only while it is filled; callers receive it as const. An early return
    // frees everything read so far.
    auto bundle = std::shared_ptr<CResourceBundle>(new CResourceBundle);
    CReader r(data, size);
    const unsigned char* magic = nullptr;
    std::uint32_t format = 0, count = 0;
    if (!r.Bytes(4, &magic) || std::memcmp(magic, kMagic, 4) != 0 || !r.U32(&format)) {
        *error = L"is no language bundle";
        return nullptr;
    }
    // Checked before anything else is read, since the rest of the layout depends on the format.
    if (format != kFormat) {
        *error = L"is a language bundle of an unknown format";
        return nullptr;
    }
    // An entry's header alone takes 2 + 2 + 4 + 4 = 12 bytes, so a 100-byte file can hold no more
    // than 8 entries.
    if (!r.U32(&count) || count > size / 12) {
        *error = L"is a broken language bundle";
        return nullptr;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t type = 0, zero = 0;
        std::uint32_t id = 0, length = 0;
        const unsigned char* bytes = nullptr;
        // The payload is taken by its declared length here, so each parser below sees only its own
        // bytes and cannot run into the next entry.
        if (!r.U16(&type) || !r.U16(&zero) || !r.U32(&id) || !r.U32(&length) || !r.Bytes(length, &bytes) || zero != 0) {
            *error = L"is a broken language bundle";
            return nullptr;
        }
        const auto text = [&] {
            return CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes), length));
        };
        bool ok = true;
        switch (type) {
        // The id is ignored for this type, and a later entry replaces an earlier one.
        case LanguageVersion: bundle->m_languageVersion = text(); break;
        // emplace reports false for an id already present, so a duplicate within one type breaks
        // the bundle. Each type has its own map, so a string and a dialog may share an id.
        case String: ok = bundle->m_strings.emplace(id, text()).second; break;
        case Dialog: {
            auto t = std::make_shared<CDialogTemplate>();
            ok = ReadTemplate(bytes, length, t.get()) && bundle->m_templates.emplace(id, std::move(t)).second;
            break;
        }
        case Menu: {
            auto m = std::make_shared<CMenuTemplate>();
            ok = ReadMenu(bytes, length, m.get()) && bundle->m_menus.emplace(id, std::move(m)).second;
            break;
        }
        case Bitmap:
            // Only the signature is checked; the image itself is not decoded here.
            ok = StartsWith(bytes, length, "BM", 2) &&
                 bundle->m_bitmaps.emplace(id, std::vector<unsigned char>(bytes, bytes + length)).second;
            break;
        case Animation:
            ok = (StartsWith(bytes, length, "GIF8", 4) || StartsWith(bytes, length, "\x89PNG\r\n\x1a\n", 8)) &&
                 bundle->m_animations.emplace(id, std::vector<unsigned char>(bytes, bytes + length)).second;
            break;
        case Toolbar:
            // A header of four words and as many items as the fourth counts.
            ok = length >= 8 && length % 2 == 0 && length == 8 + 2u * (bytes[6] | (bytes[7] << 8)) &&
                 bundle->m_toolbars.emplace(id, std::vector<unsigned char>(bytes, bytes + length)).second;
            break;
        default: ok = false;
        }
        // The entry number in the message counts from 0.
        if (!ok) {
            *error = CString(L"is a broken language bundle (entry ") + CString::FromUtf8(std::to_string(i)) + L")";
            return nullptr;
        }
    }
    if (!r.AtEnd()) {
        *error = L"is a broken language bundle (bytes after its last entry)";
        return nullptr;
    }
    return bundle;
}

bool CResourceBundle::FindString(UINT id, CString* text) const {
    const auto it = m_strings.find(id);
    if (it == m_strings.end()) return false;
    *text = it->second;
    return true;
}

std::shared_ptr<const CDialogTemplate> CResourceBundle::FindTemplate(UINT id) const {
    const auto it = m_templates.find(id);
    return it == m_templates.end() ? nullptr : it->second;
}

std::shared_ptr<const CMenuTemplate> CResourceBundle::FindMenu(UINT id) const {
    const auto it = m_menus.find(id);
    return it == m_menus.end() ? nullptr : it->second;
}

// The pointer leads into the bundle's own map and is valid only while the bundle lives; the chain
// lookups pair it with a reference to the bundle.
const std::vector<unsigned char>* CResourceBundle::FindBitmap(UINT id) const {
    const auto it = m_bitmaps.find(id);
    return it == m_bitmaps.end() ? nullptr : &it->second;
}

const std::vector<unsigned char>* CResourceBundle::FindAnimation(UINT id) const {
    const auto it = m_animations.find(id);
    return it == m_animations.end() ? nullptr : &it->second;
}

const std::vector<unsigned char>* CResourceBundle::FindToolbar(UINT id) const {
    const auto it = m_toolbars.find(id);
    return it == m_toolbars.end() ? nullptr : &it->second;
}

void AddResourceBundle(std::shared_ptr<const CResourceBundle> bundle) {
    if (!bundle) return;
    InstallTemplateFinder();
    std::lock_guard guard(Chain().lock);
    // Inserting at the front lets the newest language bundle override an id in older ones, while
    // ids it lacks are still found further down.
    Chain().language.insert(Chain().language.begin(), std::move(bundle));
}

void AddBuiltInResourceBundle(std::shared_ptr<const CResourceBundle> bundle) {
    if (!bundle) return;
    InstallTemplateFinder();
    std::lock_guard guard(Chain().lock);
    // Built-in bundles go to the back of their list, so among them the first one added wins.
    Chain().builtIn.push_back(std::move(bundle));
}

// Compares by address and drops every occurrence from both lists. Null matches nothing, because
// the add functions refuse it.
void RemoveResourceBundle(const CResourceBundle* bundle) {
    std::lock_guard guard(Chain().lock);
    for (auto* list : {&Chain().language, &Chain().builtIn})
        list->erase(std::remove_if(list->begin(), list->end(), [&](const auto& b) { return b.get() == bundle; }),
                    list->end());
}

// The search goes on id by id, so a partly translated bundle falls back to the next one for each
// string it lacks. A string that is present but empty counts as found.
bool LoadStringW(UINT id, CString* text) {
    for (const auto& bundle : Chain().Snapshot())
        if (bundle->FindString(id, text)) return true;
    text->Empty();
    return false;
}

std::shared_ptr<const CDialogTemplate> FindResourceTemplate(UINT id) {
    for (const auto& bundle : Chain().Snapshot())
        if (auto t = bundle->FindTemplate(id)) return t;
    return nullptr;
}

std::shared_ptr<const CMenuTemplate> FindResourceMenu(UINT id) {
    for (const auto& bundle : Chain().Snapshot())
        if (auto m = bundle->FindMenu(id)) return m;
    return nullptr;
}

std::shared_ptr<const std::vector<unsigned char>> FindResourceBitmap(UINT id) {
    for (const auto& bundle : Chain().Snapshot())
        if (const auto* bytes = bundle->FindBitmap(id)) return {bundle, bytes};
    return nullptr;
}

std::shared_ptr<const std::vector<unsigned char>> FindResourceAnimation(UINT id) {
    for (const auto& bundle : Chain().Snapshot())
        if (const auto* bytes = bundle->FindAnimation(id)) return {bundle, bytes};
    return nullptr;
}

std::shared_ptr<const std::vector<unsigned char>> FindResourceToolbar(UINT id) {
    for (const auto& bundle : Chain().Snapshot())
        if (const auto* bytes = bundle->FindToolbar(id)) return {bundle, bytes};
    return nullptr;
}

} // namespace NUi
