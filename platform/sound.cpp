#include "platform/sound.h"

#include "platform/lasterror.h"
#include "platform/platformmodule.h"

#include <cerrno>

namespace {

using PlayFn = int (*)(const char* path, int async);
using WaitFn = int (*)(unsigned timeout);

} // namespace

bool PlaySoundW(const CString& file, HINSTANCE, DWORD flags) {
    if (!(flags & SND_FILENAME) || file.IsEmpty()) {
        NPlat::SetLastError(EINVAL);
        return false;
    }
    const auto play = reinterpret_cast<PlayFn>(NPlat::PlatformModuleEntry("libLvPlatformSound.so", "LvPlaySound"));
    if (!play) return false;
    const int error = play(file.ToUtf8().c_str(), (flags & SND_ASYNC) ? 1 : 0);
    if (error != 0) NPlat::SetLastError(static_cast<DWORD>(error));
    return error == 0;
}

namespace NPlat {

bool WaitForSounds(DWORD timeout) {
    const auto wait = reinterpret_cast<WaitFn>(PlatformModuleEntry("libLvPlatformSound.so", "LvWaitForSounds"));
    return !wait || wait(timeout) != 0;
}

} // namespace NPlat
