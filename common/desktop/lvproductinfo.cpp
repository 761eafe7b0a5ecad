/*
 * Starts from built-in defaults and overwrites them line by line from a small text file, so a
 * missing file or line leaves the default standing.
 */
#include "lvproductinfo.h"

#include "platform/folders.h"

#include <fstream>
#include <string>

namespace NLVProductInfo {

CInfo Read() {
    CInfo info;
    info.name = L"Lumivue";
    std::ifstream in((NPlat::DataRootDir() + L"/product.ini").ToUtf8());
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The name is compared untrimmed and case-sensitively, so "Name =X" is skipped; of
        // repeated lines the last one wins.
        const std::string name = line.substr(0, eq);
        const CString value = CString::FromUtf8(line.substr(eq + 1)).Trim();
        if (name == "Name" && !value.IsEmpty())
            info.name = value;
        else if (name == "Version")
            info.version = value;
        else if (name == "Type")
            info.type = value;
    }
    return info;
}

} // namespace NLVProductInfo
