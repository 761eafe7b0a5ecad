#include "platform/ui/textlog.h"

#include "platform/ui/menu.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/wnd.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace NUi {
namespace {

const char* TextLogPath() {
    static const char* const path = [] {
        const char* value = std::getenv("LV_UI_TEXTLOG");
        return value && *value ? value : nullptr;
    }();
    return path;
}

// One whole line at a time, whichever thread writes it.
void TextLogLine(const std::string& line) {
    static std::mutex s_lock;
    const std::lock_guard<std::mutex> hold(s_lock);
    if (std::FILE* file = std::fopen(TextLogPath(), "a")) {
        std::fputs(line.c_str(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

// A text on one line of the log.
std::string TextLogFlat(const CString& text) {
    std::string flat = text.ToUtf8();
    for (char& c : flat)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return flat;
}

void TextLogAppendMenu(std::string* line, const HMENU__& menu) {
    for (const HMENU__::CItem& item : menu.items) {
        *line += '|';
        if (item.flags & MF_SEPARATOR) {
            *line += '-';
            continue;
        }
        *line += TextLogFlat(item.text);
        const bool greyed = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0, checked = (item.flags & MF_CHECKED) != 0;
        if (greyed || checked) *line += greyed && checked ? "{greyed,checked}" : greyed ? "{greyed}" : "{checked}";
        if (item.popup) {
            *line += '[';
            TextLogAppendMenu(line, *item.popup);
            *line += ']';
        }
    }
}

// The texts of the visible windows below the parent; counts them.
void TextLogAppendChildren(std::string* line, CWnd* parent, int* shown) {
    for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (!(child->GetStyle() & WS_VISIBLE)) continue; // (the sheet itself may not show yet)
        ++*shown;
        // Labels and buttons: what an edit or a list holds is the user's.
        const CString kind = child->GetClassName();
        CString text;
        if (kind == WC_STATIC || kind == WC_BUTTON) child->GetWindowText(text);
        if (!text.IsEmpty()) *line += '|' + TextLogFlat(text);
        TextLogAppendChildren(line, child, shown);
    }
}

} // namespace

bool TextLogEnabled() { return TextLogPath() != nullptr; }

std::string TextLogMenuLine(const HMENU__& menu) {
    std::string line = "menu";
    TextLogAppendMenu(&line, menu);
    return line;
}

void TextLogMenu(const HMENU__& menu) {
    if (TextLogEnabled()) TextLogLine(TextLogMenuLine(menu));
}

void TextLogWindow(const char* kind, CWnd* wnd) {
    if (!TextLogEnabled() || !wnd || !wnd->GetSafeHwnd()) return;
    CString title;
    if (const auto* page = dynamic_cast<const CPropertyPage*>(wnd))
        title = page->GetCaption();
    else if ((wnd->GetStyle() & WS_CAPTION) == WS_CAPTION)
        wnd->GetWindowText(title);
    std::string texts;
    int shown = 0;
    TextLogAppendChildren(&texts, wnd, &shown);
    TextLogLine(std::string(kind) + '\t' + TextLogFlat(title) + '\t' + std::to_string(shown) + '\t' + texts);
}

void TextLogPlaces(const char* kind, const std::vector<std::pair<CRect, CString>>& places) {
    if (!TextLogEnabled()) return;
    std::string line = std::string(kind) + '\t';
    for (const auto& [rect, text] : places)
        line += std::to_string(rect.left) + ' ' + std::to_string(rect.top) + ' ' + std::to_string(rect.right) + ' ' +
                std::to_string(rect.bottom) + ' ' + TextLogFlat(text) + '|';
    TextLogLine(line);
}

} // namespace NUi
