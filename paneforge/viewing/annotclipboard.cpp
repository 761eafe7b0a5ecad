/*
 * Keeps one process-wide list of annotations behind a mutex; setters replace its content, and
 * readers query it or take the list by value. Each function takes the lock itself and the mutex is
 * not recursive, so none may call another while holding it.
 */
#include "paneforge/viewing/annotclipboard.h"

#include "pixelvane/annot.h"

#include <mutex>

namespace NUIAnnotClipboard {

namespace {

struct CClipboard {
    std::mutex lock;
    RGR<CVAnnot> annots;
};

// Made on first use and destroyed with its content when the library goes.
CClipboard& Instance() {
    static CClipboard clipboard;
    return clipboard;
}

} // namespace

// Null empties the clipboard, unlike an empty list passed to the other overload.
void Set(CVAnnot* annot) {
    CClipboard& c = Instance();
    std::lock_guard<std::mutex> hold(c.lock);
    c.annots.RemoveAll();
    if (annot) c.annots.Add(annot);
}

void Set(const RGR<CVAnnot>& annots) {
    if (annots.IsEmpty()) return;
    CClipboard& c = Instance();
    std::lock_guard<std::mutex> hold(c.lock);
    c.annots = annots;
}

void Clear() {
    CClipboard& c = Instance();
    // Declared outside the locked block, so the old references are dropped only after the mutex is
    // free.
    RGR<CVAnnot> released;
    {
        std::lock_guard<std::mutex> hold(c.lock);
        std::swap(released, c.annots);
    }
}

bool IsEmpty() {
    CClipboard& c = Instance();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.annots.IsEmpty();
}

bool HoldsShutter() {
    CClipboard& c = Instance();
    std::lock_guard<std::mutex> hold(c.lock);
    return !c.annots.IsEmpty() && c.annots[0]->IsShutter();
}

RGR<CVAnnot> Get() {
    CClipboard& c = Instance();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.annots;
}

} // namespace NUIAnnotClipboard
