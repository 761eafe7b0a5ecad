#include "platform/ui/menu.h"

#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/resources.h"
#include "platform/ui/textlog.h"
#include "platform/ui/wnd.h"
#include "platform/ui/wndstate.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

// Menus that no item holds: the ones a CMenu or a window owns. Popups live
// inside their parent's items.
struct CMenus {
    std::mutex lock;
    std::set<HMENU> roots;
    std::unordered_map<HMENU, std::unique_ptr<CMenu>> views;
    // The objects that created or attached a handle (they draw its owner-drawn items).
    std::unordered_map<HMENU, CMenu*> permanent;
};

CMenus& Menus() {
    static auto* menus = new CMenus;
    return *menus;
}

std::atomic<unsigned long> g_generation{0};

void ForgetViews(HMENU menu, std::vector<std::unique_ptr<CMenu>>& gone) {
    auto it = Menus().views.find(menu);
    if (it != Menus().views.end()) {
        gone.push_back(std::move(it->second));
        Menus().views.erase(it);
    }
    // An object whose handle went with a parent menu must not destroy it again.
    auto held = Menus().permanent.find(menu);
    if (held != Menus().permanent.end()) {
        held->second->m_hMenu = nullptr;
        Menus().permanent.erase(held);
    }
    for (auto& item : menu->items)
        if (item.popup) ForgetViews(item.popup.get(), gone);
}

bool DestroyRoot(HMENU menu) {
    std::vector<std::unique_ptr<CMenu>> gone;
    {
        std::lock_guard lock(Menus().lock);
        if (!Menus().roots.erase(menu)) return false;
        ForgetViews(menu, gone);
    }
    for (auto& view : gone) view->m_hMenu = nullptr; // views never own
    delete menu;
    NUi::TouchMenus();
    return true;
}

HMENU NewRoot(bool popup) {
    auto* menu = new HMENU__;
    menu->popupMenu = popup;
    std::lock_guard lock(Menus().lock);
    Menus().roots.insert(menu);
    return menu;
}

// Takes a root handle into an item: it is no longer a root.
std::unique_ptr<HMENU__> AdoptPopup(UINT_PTR handle) {
    auto* menu = reinterpret_cast<HMENU>(handle);
    std::lock_guard lock(Menus().lock);
    if (!Menus().roots.erase(menu)) return nullptr;
    return std::unique_ptr<HMENU__>(menu);
}

HMENU__::CItem MakeItem(UINT flags, UINT_PTR idNewItem, const wchar_t* text, bool* ok) {
    HMENU__::CItem item;
    item.flags = flags & ~MF_BYPOSITION;
    *ok = true;
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<UINT_PTR>(text); // the caller's data, never read as text
    else
        item.text = text ? CString(text) : CString();
    if (flags & MF_POPUP) {
        item.popup = AdoptPopup(idNewItem);
        *ok = item.popup != nullptr;
    } else {
        item.id = static_cast<UINT>(idNewItem);
    }
    return item;
}

// Where an item sits: its menu and index.
bool Locate(HMENU menu, UINT idOrPosition, UINT flags, HMENU* owner, std::size_t* index) {
    if (!menu) return false;
    if (flags & MF_BYPOSITION) {
        if (idOrPosition >= menu->items.size()) return false;
        *owner = menu;
        *index = idOrPosition;
        return true;
    }
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        HMENU__::CItem& item = menu->items[i];
        if (item.popup) {
            if (Locate(item.popup.get(), idOrPosition, flags, owner, index)) return true;
        } else if (!(item.flags & MF_SEPARATOR) && item.id == idOrPosition) {
            *owner = menu;
            *index = i;
            return true;
        }
    }
    return false;
}

} // namespace

namespace NUi {

unsigned long MenuGeneration() { return g_generation.load(); }
void TouchMenus() { ++g_generation; }
void DestroyMenuHandle(HMENU menu) { DestroyRoot(menu); }

} // namespace NUi

namespace {

void HoldPermanent(CMenu* menu) {
    std::lock_guard lock(Menus().lock);
    Menus().permanent[menu->m_hMenu] = menu;
}

void ReleasePermanent(CMenu* menu) {
    if (!menu->m_hMenu) return;
    std::lock_guard lock(Menus().lock);
    auto it = Menus().permanent.find(menu->m_hMenu);
    if (it != Menus().permanent.end() && it->second == menu) Menus().permanent.erase(it);
}

} // namespace

CMenu::~CMenu() {
    ReleasePermanent(this);
    if (m_bOwned && m_hMenu) DestroyRoot(m_hMenu);
}

CMenu* CMenu::FromHandlePermanent(HMENU menu) {
    std::lock_guard lock(Menus().lock);
    auto it = Menus().permanent.find(menu);
    return it == Menus().permanent.end() ? nullptr : it->second;
}

CMenu* CMenu::FromEventHandle(long value) {
    const auto low = static_cast<std::uint32_t>(value);
    const auto matches = [low](HMENU handle) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle)) == low;
    };
    std::lock_guard lock(Menus().lock);
    HMENU found = nullptr;
    CMenu* object = nullptr;
    // Held menus and the views of live submenus; a handle in both counts once.
    for (const auto& [handle, menu] : Menus().permanent) {
        if (!matches(handle)) continue;
        if (found && found != handle) return nullptr;
        found = handle;
        object = menu;
    }
    for (const auto& [handle, view] : Menus().views) {
        if (!matches(handle)) continue;
        if (found && found != handle) return nullptr;
        if (!found) object = view.get();
        found = handle;
    }
    return object;
}

void CMenu::DrawItem(DRAWITEMSTRUCT*) {}
void CMenu::MeasureItem(MEASUREITEMSTRUCT*) {}

CMenu* CMenu::FromHandle(HMENU menu) {
    if (!menu) return nullptr;
    std::lock_guard lock(Menus().lock);
    std::unique_ptr<CMenu>& view = Menus().views[menu];
    if (!view) {
        view = std::make_unique<CMenu>();
        view->m_hMenu = menu;
    }
    return view.get();
}

BOOL CMenu::CreateMenu() {
    if (m_hMenu) return FALSE;
    m_hMenu = NewRoot(false);
    m_bOwned = true;
    HoldPermanent(this);
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
    if (m_hMenu) return FALSE;
    m_hMenu = NewRoot(true);
    m_bOwned = true;
    HoldPermanent(this);
    return TRUE;
}

namespace {

void AppendTemplateItems(CMenu* menu, const std::vector<NUi::CMenuTemplate::CItem>& items) {
    for (const auto& item : items) {
        if (item.flags & MF_POPUP) {
            auto popup = std::make_unique<CMenu>();
            popup->CreatePopupMenu();
            AppendTemplateItems(popup.get(), item.items);
            menu->AppendMenu(item.flags & ~MF_POPUP, std::move(popup), item.text);
        } else {
            menu->AppendMenu(item.flags, item.id, item.text.Str().c_str());
        }
    }
}

} // namespace

BOOL CMenu::LoadMenu(UINT id) {
    if (m_hMenu) return FALSE;
    const std::shared_ptr<const NUi::CMenuTemplate> menu = NUi::FindResourceMenu(id);
    if (!menu || !CreateMenu()) return FALSE;
    AppendTemplateItems(this, menu->items);
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    ReleasePermanent(this);
    const BOOL ok = DestroyRoot(m_hMenu) ? TRUE : FALSE;
    m_hMenu = nullptr;
    m_bOwned = false;
    return ok;
}

BOOL CMenu::Attach(HMENU menu) {
    if (m_hMenu || !menu) return FALSE;
    m_hMenu = menu;
    m_bOwned = true;
    HoldPermanent(this);
    return TRUE;
}

HMENU CMenu::Detach() {
    ReleasePermanent(this);
    m_bOwned = false;
    return std::exchange(m_hMenu, nullptr);
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idNewItem, const wchar_t* text) {
    if (!m_hMenu && !CreateMenu()) return FALSE;
    bool ok;
    HMENU__::CItem item = MakeItem(flags, idNewItem, text, &ok);
    if (!ok) return FALSE;
    m_hMenu->items.push_back(std::move(item));
    NUi::TouchMenus();
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, std::unique_ptr<CMenu> submenu, const CString& text) {
    if (!submenu) return FALSE;
    if (!submenu->m_hMenu) submenu->CreatePopupMenu();
    HMENU handle = submenu->Detach();
    if (AppendMenu(flags | MF_POPUP, reinterpret_cast<UINT_PTR>(handle), text.Str().c_str())) return TRUE;
    DestroyRoot(handle);
    return FALSE;
}

BOOL CMenu::GetMenuItemInfo(int position, UINT* type, UINT* id) const {
    HMENU__::CItem* item = position < 0 ? nullptr : FindItem(m_hMenu, static_cast<UINT>(position), MF_BYPOSITION);
    if (!item) return FALSE;
    if (type) *type = item->flags & (MF_SEPARATOR | MF_BITMAP);
    if (id) *id = item->id;
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idNewItem, const wchar_t* text) {
    if (!m_hMenu) return FALSE;
    HMENU owner = m_hMenu;
    std::size_t index = m_hMenu->items.size();
    if (position != kMenuError && !Locate(m_hMenu, position, flags, &owner, &index)) {
        if (!(flags & MF_BYPOSITION)) return FALSE;
        owner = m_hMenu;
        index = m_hMenu->items.size(); // past the end: appended
    }
    bool ok;
    HMENU__::CItem item = MakeItem(flags, idNewItem, text, &ok);
    if (!ok) return FALSE;
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    NUi::TouchMenus();
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idNewItem, const wchar_t* text) {
    HMENU owner;
    std::size_t index;
    if (!Locate(m_hMenu, position, flags, &owner, &index)) return FALSE;
    bool ok;
    HMENU__::CItem item = MakeItem(flags, idNewItem, text, &ok);
    if (!ok) return FALSE;
    HMENU__::CItem& old = owner->items[index];
    if (!(flags & MF_OWNERDRAW)) item.data = old.data; // a new text keeps the item's data
    if (!(flags & MF_POPUP) && old.popup) {
        item.popup = std::move(old.popup);
        item.id = old.id;
        item.flags |= MF_POPUP;
    }
    old = std::move(item);
    NUi::TouchMenus();
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
    HMENU owner;
    std::size_t index;
    if (!Locate(m_hMenu, position, flags, &owner, &index)) return FALSE;
    std::vector<std::unique_ptr<CMenu>> gone;
    if (HMENU popup = owner->items[index].popup.get()) {
        std::lock_guard lock(Menus().lock);
        ForgetViews(popup, gone);
    }
    for (auto& view : gone) view->m_hMenu = nullptr;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    NUi::TouchMenus();
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
    HMENU owner;
    std::size_t index;
    if (!Locate(m_hMenu, position, flags, &owner, &index)) return FALSE;
    if (std::unique_ptr<HMENU__> popup = std::move(owner->items[index].popup)) {
        // The popup becomes a menu of its own again, for whoever holds its handle.
        std::lock_guard lock(Menus().lock);
        Menus().roots.insert(popup.release());
    }
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    NUi::TouchMenus();
    return TRUE;
}

HMENU__::CItem* CMenu::FindItem(HMENU menu, UINT idOrPosition, UINT flags) {
    HMENU owner;
    std::size_t index;
    return Locate(menu, idOrPosition, flags, &owner, &index) ? &owner->items[index] : nullptr;
}

BOOL CMenu::SetMenuItemData(UINT idItem, UINT_PTR data, UINT flags) {
    HMENU__::CItem* item = FindItem(m_hMenu, idItem, flags);
    if (!item) return FALSE;
    item->data = data;
    return TRUE;
}

UINT_PTR CMenu::GetMenuItemData(UINT idItem, UINT flags) const {
    const HMENU__::CItem* item = FindItem(m_hMenu, idItem, flags);
    return item ? item->data : 0;
}

UINT CMenu::EnableMenuItem(UINT idItem, UINT enable) {
    HMENU__::CItem* item = FindItem(m_hMenu, idItem, enable);
    if (!item) return kMenuError;
    const UINT old = item->flags & (MF_GRAYED | MF_DISABLED);
    const UINT now = enable & (MF_GRAYED | MF_DISABLED);
    if (old != now) {
        item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | now;
        NUi::TouchMenus();
    }
    return old;
}

UINT CMenu::CheckMenuItem(UINT idItem, UINT check) {
    HMENU__::CItem* item = FindItem(m_hMenu, idItem, check);
    if (!item) return kMenuError;
    const UINT old = item->flags & MF_CHECKED;
    if (old != (check & MF_CHECKED)) {
        item->flags = (item->flags & ~MF_CHECKED) | (check & MF_CHECKED);
        NUi::TouchMenus();
    }
    return old;
}

BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags) {
    if (item < first || item > last || !FindItem(m_hMenu, item, flags)) return FALSE;
    for (UINT i = first; i <= last && i >= first; ++i)
        if (HMENU__::CItem* entry = FindItem(m_hMenu, i, flags))
            entry->flags =
                i == item ? entry->flags | MF_CHECKED | MF_RADIOCHECK : entry->flags & ~(MF_CHECKED | MF_RADIOCHECK);
    NUi::TouchMenus();
    return TRUE;
}

UINT CMenu::GetMenuState(UINT id, UINT flags) const {
    HMENU__::CItem* item = FindItem(m_hMenu, id, flags);
    if (!item) return kMenuError;
    if (item->popup) return (static_cast<UINT>(item->popup->items.size()) << 8) | (item->flags & 0xFF) | MF_POPUP;
    return item->flags;
}

int CMenu::GetMenuItemCount() const { return m_hMenu ? static_cast<int>(m_hMenu->items.size()) : -1; }

UINT CMenu::GetMenuItemID(int position) const {
    if (!m_hMenu || position < 0 || position >= GetMenuItemCount()) return kMenuError;
    const HMENU__::CItem& item = m_hMenu->items[static_cast<std::size_t>(position)];
    if (item.popup) return kMenuError;
    return (item.flags & MF_SEPARATOR) ? 0 : item.id;
}

int CMenu::GetMenuString(UINT idItem, CString& text, UINT flags, int maxCount) const {
    HMENU__::CItem* item = FindItem(m_hMenu, idItem, flags);
    text = item ? item->text : CString();
    if (maxCount >= 0 && text.GetLength() > maxCount) text = text.Left(maxCount);
    return text.GetLength();
}

CMenu* CMenu::GetSubMenu(int position) const {
    if (!m_hMenu || position < 0 || position >= GetMenuItemCount()) return nullptr;
    return FromHandle(m_hMenu->items[static_cast<std::size_t>(position)].popup.get());
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT*) {
    NUi::IUiBackend* backend = NUi::GetBackend();
    if (!m_hMenu || !backend) return FALSE;
    if (owner) owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m_hMenu), 0);
    NUi::TextLogMenu(*m_hMenu);
    const UINT id = backend->TrackPopupMenu(m_hMenu, x, y, owner);
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
    if (id && owner && !(flags & TPM_NONOTIFY)) owner->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    return TRUE;
}

namespace NUi {

namespace {
// The menu whose item the owner is measuring: WM_MEASUREITEM names no menu.
thread_local HMENU t_measured = nullptr;
} // namespace

CSize MeasureMenuItem(CWnd* owner, HMENU menu, std::size_t index) {
    if (!menu || index >= menu->items.size()) return CSize();
    const HMENU__::CItem& item = menu->items[index];
    MEASUREITEMSTRUCT m;
    m.CtlType = ODT_MENU;
    m.itemID = item.id;
    m.itemData = item.data;
    const HMENU before = std::exchange(t_measured, menu);
    if (owner)
        owner->SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&m));
    else
        OnMenuOwnerDraw(WM_MEASUREITEM, reinterpret_cast<LPARAM>(&m));
    t_measured = before;
    return CSize(static_cast<int>(m.itemWidth), static_cast<int>(m.itemHeight));
}

void DrawMenuItem(CWnd* owner, HMENU menu, std::size_t index, CDC* dc, const CRect& rect, UINT state) {
    if (!menu || index >= menu->items.size()) return;
    const HMENU__::CItem& item = menu->items[index];
    DRAWITEMSTRUCT d;
    d.CtlType = ODT_MENU;
    d.itemID = item.id;
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state | ((item.flags & (MF_GRAYED | MF_DISABLED)) ? ODS_DISABLED : 0);
    d.hwndItem = reinterpret_cast<HWND>(menu);
    d.hDC = dc;
    d.rcItem = rect;
    d.itemData = item.data;
    const int saved = dc->SaveDC();
    if (owner)
        owner->SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d));
    else
        OnMenuOwnerDraw(WM_DRAWITEM, reinterpret_cast<LPARAM>(&d));
    dc->RestoreDC(saved);
}

bool OnMenuOwnerDraw(UINT message, LPARAM lParam) {
    if (!lParam) return false;
    if (message == WM_MEASUREITEM) {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (m->CtlType != ODT_MENU) return false;
        if (CMenu* menu = CMenu::FromHandlePermanent(t_measured)) menu->MeasureItem(m);
        return true;
    }
    if (message == WM_DRAWITEM) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (d->CtlType != ODT_MENU) return false;
        if (CMenu* menu = CMenu::FromHandlePermanent(static_cast<HMENU>(d->hwndItem))) menu->DrawItem(d);
        return true;
    }
    return false;
}

} // namespace NUi
