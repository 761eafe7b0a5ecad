#include "pixelvane/contextloader.h"

#include "pixelvane/psgroup.h"

#include <mutex>

namespace {

std::mutex g_lock;

ref_ptr<IVContextLoader>& Installed() {
    static auto* installed = new ref_ptr<IVContextLoader>;
    return *installed;
}

} // namespace

ref_ptr<IVContextLoader> IVContextLoader::GetDefault() {
    std::lock_guard<std::mutex> hold(g_lock);
    ref_ptr<IVContextLoader>& installed = Installed();
    if (!installed) installed = new CVPresentationStateGroupDefault;
    return installed;
}

void IVContextLoader::SetDefault(IVContextLoader* loader) {
    std::lock_guard<std::mutex> hold(g_lock);
    Installed() = loader;
}
