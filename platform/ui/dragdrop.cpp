/*
 * Keeps the process-wide table of named formats, stores a drag's bytes per format, and passes drag
 * events from the backend to a window's overrides. A source is filled through CacheData and hands
 * itself to the backend in DoDragDrop; on the other side the backend calls the target that
 * Register gave it. Between processes a format travels as a MIME type made from its name. The
 * format table has a lock, while data lists and targets have none of their own.
 */
#include "platform/ui/dragdrop.h"

#include "platform/ui/backend.h"
#include "platform/ui/wnd.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr CLIPFORMAT kFirstFormat = 0xC000;
constexpr const char* kMimePrefix = "application/x-lumivue-format-";

std::mutex g_formatsLock;
// Since the position is the id, entries are only appended; removing or reordering them would
// change ids already handed out. Callers hold g_formatsLock.
std::vector<CString>& Formats() {
    static std::vector<CString> names; // index + kFirstFormat is the id
    return names;
}

} // namespace

CLIPFORMAT RegisterClipboardFormatW(const CString& name) {
    if (name.IsEmpty()) return 0;
    std::lock_guard<std::mutex> lock(g_formatsLock);
    std::vector<CString>& names = Formats();
    auto found = std::find(names.begin(), names.end(), name);
    // The insert returns the new element's position, valid even if the vector moved. The third
    // distinct name gets 0xC002.
    if (found == names.end()) found = names.insert(names.end(), name);
    return kFirstFormat + static_cast<CLIPFORMAT>(found - names.begin());
}

CString GetClipboardFormatName(CLIPFORMAT format) {
    std::lock_guard<std::mutex> lock(g_formatsLock);
    const std::vector<CString>& names = Formats();
    // With two names registered, 0xC001 is found and 0xC002 gives the empty string.
    if (format < kFirstFormat || format - kFirstFormat >= names.size()) return CString();
    return names[format - kFirstFormat];
}

namespace {

// The format's bytes in the list: replaced, or added at its end.
void Put(std::vector<std::pair<CLIPFORMAT, std::vector<BYTE>>>* list, CLIPFORMAT format, std::vector<BYTE> bytes) {
    // A format occurs at most once, so readers may stop at the first match; a replaced one keeps
    // its place.
    for (auto& entry : *list)
        if (entry.first == format) {
            entry.second = std::move(bytes);
            return;
        }
    list->emplace_back(format, std::move(bytes));
}

} // namespace

void COleDataObject::SetData(CLIPFORMAT format, std::vector<BYTE> bytes) { Put(&m_data, format, std::move(bytes)); }

bool COleDataObject::IsDataAvailable(CLIPFORMAT format) const {
    return std::any_of(m_data.begin(), m_data.end(), [&](const auto& entry) { return entry.first == format; });
}

bool COleDataObject::GetData(CLIPFORMAT format, std::vector<BYTE>* bytes) const {
    for (const auto& entry : m_data)
        if (entry.first == format) {
            *bytes = entry.second;
            return true;
        }
    return false;
}

void COleDataSource::CacheData(CLIPFORMAT format, std::vector<BYTE> bytes) { Put(&m_data, format, std::move(bytes)); }

DROPEFFECT COleDataSource::DoDragDrop(CWnd* source, DROPEFFECT allowed) {
    NUi::IUiBackend* backend = NUi::GetBackend();
    // An empty source never starts a drag and answers like a refused drop.
    if (!backend || !source || !source->GetSafeHwnd() || m_data.empty()) return DROPEFFECT_NONE;
    return backend->DoDragDrop(source, *this, allowed);
}

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* wnd) {
    NUi::IUiBackend* backend = NUi::GetBackend();
    // One window at a time: a second Register fails until Revoke.
    if (m_pWnd || !wnd || !wnd->GetSafeHwnd() || !backend) return FALSE;
    if (!backend->RegisterDropTarget(wnd, this)) return FALSE;
    // Set only after the backend accepted, so Revoke has nothing to undo after a failure.
    m_pWnd = wnd;
    return TRUE;
}

void COleDropTarget::Revoke() {
    if (!m_pWnd) return;
    // With no backend left, only the target's own state is reset.
    if (NUi::IUiBackend* backend = NUi::GetBackend()) backend->RevokeDropTarget(m_pWnd);
    m_pWnd = nullptr;
    m_bLast = false;
}

DROPEFFECT COleDropTarget::DragEnter(COleDataObject* data, DWORD keyState, CPoint point) {
    m_lastEffect = OnDragEnter(m_pWnd, data, keyState, point);
    m_bLast = true;
    m_lastPoint = point;
    m_lastKeys = keyState;
    return m_lastEffect;
}

DROPEFFECT COleDropTarget::DragOver(COleDataObject* data, DWORD keyState, CPoint point) {
    if (m_bLast && point == m_lastPoint && keyState == m_lastKeys) return m_lastEffect;
    DROPEFFECT effect = OnDragScroll(m_pWnd, keyState, point);
    // OnDragScroll's answer counts only with the scroll bit set; otherwise OnDragOver's replaces
    // it.
    if (!(effect & DROPEFFECT_SCROLL)) effect = OnDragOver(m_pWnd, data, keyState, point);
    m_bLast = true;
    m_lastPoint = point;
    m_lastKeys = keyState;
    m_lastEffect = effect;
    return effect;
}

void COleDropTarget::DragLeave() {
    // Cleared so that a later drag at the same point asks the override afresh.
    m_bLast = false;
    OnDragLeave(m_pWnd);
}

BOOL COleDropTarget::Drop(COleDataObject* data, DROPEFFECT effect, CPoint point) {
    m_bLast = false;
    return OnDrop(m_pWnd, data, effect, point);
}

namespace NUi {

std::string DragMimeType(const CString& formatName) { return kMimePrefix + formatName.ToUtf8(); }

CLIPFORMAT FormatOfMimeType(const std::string& mime) {
    const std::string prefix = kMimePrefix;
    // The bare prefix without a name is refused too, hence <= and not <.
    if (mime.size() <= prefix.size() || mime.compare(0, prefix.size(), prefix) != 0) return 0;
    return RegisterClipboardFormatW(CString::FromUtf8(std::string_view(mime).substr(prefix.size())));
}

} // namespace NUi
