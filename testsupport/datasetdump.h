// Test support: dcmdump's listing of a file's data set for comparing an
// object with its copy, on the far side of an association or written anew.
#pragma once

#include "testsupport/tempdir.h"

#include <sstream>
#include <string>

namespace NTest {

// What the comparison leaves to the encoding. Both leave out group
// lengths, the lengths of sequences and items with their delimiters, and
// the trailing padding of a file, which storescp changes as it writes.
enum class EDumpOf {
    // A copy written by storescp of what our sender sent: the transfer
    // syntax line and each value's length are kept.
    kWritten,
    // A copy that storescu sent: without the transfer syntax line and the
    // value lengths (it pads some texts anew), texts in UTF-8 where DCMTK
    // converts their character set, UN values in their known VR.
    kSentByStorescu,
};

// dcmdump's listing of a file's data set with these options, what comes
// after the "# Dicom-Data-Set" line (the transfer syntax line first), one
// line ended by a line feed each; empty when dcmdump fails with them.
inline std::string DataSetLines(const std::string& path, const std::string& options) {
    std::string out;
    if (path.empty() || Run("dcmdump -q " + options + " '" + path + "' 2>&1", &out) != 0) return std::string();
    std::istringstream lines(out);
    std::string line, kept;
    bool inDataSet = false;
    while (std::getline(lines, line)) {
        if (inDataSet)
            kept += line + "\n";
        else
            inDataSet = line.rfind("# Dicom-Data-Set", 0) == 0;
    }
    return kept;
}

// Empty when dcmdump cannot read the file.
inline std::string DataSetDump(const std::string& path, EDumpOf of) {
    std::string listing;
    if (of == EDumpOf::kWritten) {
        listing = DataSetLines(path, "");
    } else if ((listing = DataSetLines(path, "+uc +U8")).empty()) {
        listing = DataSetLines(path, "+uc");
    }
    std::istringstream lines(listing);
    std::string line, kept;
    if (of == EDumpOf::kSentByStorescu) std::getline(lines, line); // the transfer syntax
    while (std::getline(lines, line)) {
        if (line.find(",0000) UL") != std::string::npos || line.find("(fffe,e00d)") != std::string::npos ||
            line.find("(fffe,e0dd)") != std::string::npos || line.find("(fffc,fffc)") != std::string::npos)
            continue;
        for (const char* form : {"(Sequence with", "(Item with"}) {
            const std::size_t at = line.find(form);
            if (at != std::string::npos) line = line.substr(0, at) + form;
        }
        if (of == EDumpOf::kSentByStorescu) {
            const std::size_t length = line.rfind(" # ");
            const std::size_t comma = line.find(',', length == std::string::npos ? line.size() : length);
            if (length != std::string::npos && comma != std::string::npos) line.erase(length + 3, comma - length - 3);
        }
        kept += line + "\n";
    }
    return kept;
}

} // namespace NTest
