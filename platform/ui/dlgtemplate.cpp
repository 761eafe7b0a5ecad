/*
 * Stores and finds dialog templates by id and turns dialog units into pixels. A lookup asks the
 * installed finder first and then the table filled by RegisterDialogTemplate, with one mutex
 * guarding both. For layout, GetDialogBaseUnits measures the template's font, and its result is
 * the base that MapDialogRect scales by.
 */
#include "platform/ui/dlgtemplate.h"

#include "platform/ui/backend.h"
#include "platform/ui/gdi.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

bool CDialogTemplate::HasItem(UINT id) const {
    return std::any_of(items.begin(), items.end(), [&](const CDialogItemTemplate& i) { return i.id == id; });
}

namespace NUi {

namespace {

std::mutex g_lock;
TemplateFinder g_finder;

std::map<UINT, std::shared_ptr<const CDialogTemplate>>& BuiltIn() {
    static auto* table = new std::map<UINT, std::shared_ptr<const CDialogTemplate>>;
    return *table;
}

int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    // Rounded half away from zero.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

} // namespace

void SetTemplateFinder(TemplateFinder finder) {
    std::lock_guard lock(g_lock);
    g_finder = std::move(finder);
}

std::shared_ptr<const CDialogTemplate> FindDialogTemplate(UINT id) {
    TemplateFinder finder;
    {
        std::lock_guard lock(g_lock);
        // Copied so that the finder runs without the lock and may itself register or look up
        // templates.
        finder = g_finder;
        if (!finder) {
            auto it = BuiltIn().find(id);
            return it == BuiltIn().end() ? nullptr : it->second;
        }
    }
    if (auto found = finder(id)) return found;
    // Templates made in code stay reachable beside those of the finder.
    std::lock_guard lock(g_lock);
    auto it = BuiltIn().find(id);
    return it == BuiltIn().end() ? nullptr : it->second;
}

void RegisterDialogTemplate(UINT id, CDialogTemplate dialogTemplate) {
    std::lock_guard lock(g_lock);
    // Replaces an earlier template of the id; callers still holding that one keep it alive through
    // their shared pointer.
    BuiltIn()[id] = std::make_shared<const CDialogTemplate>(std::move(dialogTemplate));
}

CSize GetDialogBaseUnits(const CDialogTemplate& t) {
    const LOGFONTW font =
        MakeLogFont(t.fontFace.IsEmpty() ? CString(L"MS Sans Serif") : t.fontFace, t.pointSize, t.weight, t.italic);
    if (IUiBackend* backend = GetBackend()) {
        // The average width of the 52 letters, rounded, and the font's height.
        const CSize letters = backend->TextExtent(font, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        const TEXTMETRICW metrics = backend->Metrics(font);
        // A width of 338 is 13 per letter pair, and (13 + 1) / 2 rounds 6.5 up to 7.
        return CSize((letters.cx / 26 + 1) / 2, metrics.tmHeight);
    }
    // lfHeight may be negative, hence abs. Without a backend a height of 11 gives base units of 6
    // by 13.
    const int h = std::abs(static_cast<int>(font.lfHeight));
    return CSize((h + 1) / 2, h + h / 4);
}

CRect MapDialogRect(const CRect& units, CSize base) {
    // Edges are scaled, not sizes, so controls that touch in units also touch in pixels. With a
    // base width of 6, x = 50 becomes 75.
    return CRect(MulDiv(units.left, base.cx, 4), MulDiv(units.top, base.cy, 8), MulDiv(units.right, base.cx, 4),
                 MulDiv(units.bottom, base.cy, 8));
}

} // namespace NUi
