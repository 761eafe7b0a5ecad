#include "lumivue/workfolder.h"

#include "basecraft/fileutils.h"
#include "platform/fileops.h"

namespace NLVWorkFolder {

bool Make(const CString& folder) {
    if (folder.IsEmpty()) return false;
    if (NGFileUtils::IsDirectory(folder)) return true;
    // One level only: a folder above that is missing is a fault of the set-up.
    NPlat::MakeFolderWithMode(NGFileUtils::GetNormalizedPath(folder).ToUtf8(), 0777);
    return NGFileUtils::IsDirectory(folder);
}

} // namespace NLVWorkFolder
