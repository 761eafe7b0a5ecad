/*
 * Hands the UTF-8 path to the registry layer and turns a refusal into one stderr line, leaving it
 * to the caller whether to go on.
 */
#include "svcbridge/configdocument.h"

#include "basecraft/registry.h"
#include "platform/cstring.h"

#include <cstdio>

namespace NSvcBridge {

bool LoadConfigDocument(const char* program, const char* path) {
    if (CGRegKey::SetConfigFile(CString::FromUtf8(path))) return true;
    std::fprintf(stderr, "%s: the configuration document %s cannot be loaded or verified; its keys are not read\n",
                 program, path);
    return false;
}

} // namespace NSvcBridge
