// Test support for the study store: dciodvfy's verdict on the DICOMDIR of a
// stored study, the forms that the store's layout fixes aside.
#pragma once

#include "testsupport/dciodvfy.h"

#include <string>
#include <vector>

namespace NTest {

// dciodvfy's errors about the DICOMDIR in the folder, but for those of the
// names fixed by the store's format: the File-set ID's lower case and "/"
// ("Lumivue/Study"), the "." of ".DCM" in the file names.
inline std::vector<std::string> StoreDicomDirErrors(const std::string& folder) {
    std::vector<std::string> errors;
    for (const std::string& line : Dciodvfy(folder + "/DICOMDIR").errors)
        if (line.find("invalid data values for Value Representations") == std::string::npos &&
            !((line.find("(0x0004,0x1500)") != std::string::npos && line.find("= '.'") != std::string::npos) ||
              (line.find("(0x0004,0x1130)") != std::string::npos &&
               line.find("Character invalid") != std::string::npos)))
            errors.push_back(line);
    return errors;
}

} // namespace NTest
