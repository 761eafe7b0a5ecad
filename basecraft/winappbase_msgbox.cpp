/*
 * Routes message boxes through one process-wide hook guarded by a mutex: Show calls the hook that
 * SetHook installed last, or writes to standard error when there is none.
 */
#include "basecraft/winappbase_msgbox.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace {

int ToStandardError(const CString& text, const CString& caption, UINT) {
    const std::string line = (caption.IsEmpty() ? text : caption + L": " + text).ToUtf8() + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return NGMessageBox::IDOK;
}

std::mutex g_lock;
NGMessageBox::CHook g_hook;

} // namespace

namespace NGMessageBox {

CHook SetHook(CHook hook) {
    std::lock_guard lock(g_lock);
    return std::exchange(g_hook, std::move(hook));
}

int Show(const CString& text, const CString& caption, UINT type) {
    CHook hook;
    {
        // Copied under the lock but called after it, so a hook may itself call SetHook or Show.
        std::lock_guard lock(g_lock);
        hook = g_hook;
    }
    return hook ? hook(text, caption, type) : ToStandardError(text, caption, type);
}

} // namespace NGMessageBox
