// Test support: dicom3tools' dciodvfy as the peer that judges a file. When it
// gives no verdict (the tool is missing, it aborts, or its exit status does not
// fit what it printed) the calling test fails, so that a check can never pass
// because the peer did not look.
#pragma once

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace NTest {

struct SIodVerdict {
    // Whether dciodvfy read the file and judged it; else why not: the tool
    // is missing, it aborted (it could not read the file), or it crashed or
    // ended with a status that its output does not explain.
    enum EOutcome { judged, missing, aborted, crashed } outcome = missing;
    // Its "Error" and "Warning" lines, in order.
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::string output;

    // The error lines as one text, empty when there are none: reads well in
    // a failed expectation.
    std::string ErrorText() const {
        std::string text;
        for (const std::string& error : errors) text += error + "\n";
        return text;
    }
};

// dciodvfy's verdict on a file, without failing the test: failure says why
// when it gave none. options go before the file, e.g. "-new".
inline SIodVerdict TryDciodvfy(const std::string& path, const std::string& options, std::string* failure) {
    SIodVerdict verdict;
    if (Run("command -v dciodvfy >/dev/null 2>&1") != 0) {
        *failure = "dciodvfy is not installed (scripts/deps.sh installs dicom3tools)";
        return verdict;
    }
    const int status = Run("dciodvfy " + options + " '" + path + "' 2>&1", &verdict.output);
    bool aborted = false;
    for (const std::string& line : NonEmptyLines(verdict.output)) {
        if (line.rfind("Error", 0) == 0) verdict.errors.push_back(line);
        if (line.rfind("Warning", 0) == 0) verdict.warnings.push_back(line);
        if (line.rfind("Abort -", 0) == 0) aborted = true;
    }
    // dciodvfy exits with 1 when it found errors that fail the file, and with
    // 0 otherwise (some errors, of conditions, leave it at 0); anything else
    // is a crash.
    const bool explained = status == 0 || (status == 1 && !verdict.errors.empty());
    if (aborted || !explained) {
        verdict.outcome = aborted ? SIodVerdict::aborted : SIodVerdict::crashed;
        *failure = "dciodvfy gave no verdict on " + path + " (exit status " + std::to_string(status) + "):\n" +
                   verdict.output;
        return verdict;
    }
    verdict.outcome = SIodVerdict::judged;
    return verdict;
}

// The same, failing the calling test when there is no verdict.
inline SIodVerdict Dciodvfy(const std::string& path, const std::string& options = std::string()) {
    std::string failure;
    SIodVerdict verdict = TryDciodvfy(path, options, &failure);
    if (verdict.outcome != SIodVerdict::judged) ADD_FAILURE() << failure;
    return verdict;
}

// For comparing a copy with its original: dciodvfy crashes on some sound
// files (32-bit OW pixel data, for one), and such a crash is kept as the one
// error "crashed", so that a copy must crash where its original does. A
// missing tool or an abort still fails the test.
inline SIodVerdict DciodvfyComparable(const std::string& path, const std::string& options = std::string()) {
    std::string failure;
    SIodVerdict verdict = TryDciodvfy(path, options, &failure);
    if (verdict.outcome == SIodVerdict::crashed) {
        verdict.errors = {"crashed"};
        verdict.warnings.clear();
    } else if (verdict.outcome != SIodVerdict::judged) {
        ADD_FAILURE() << failure;
    }
    return verdict;
}

// The errors of DciodvfyComparable as a set: what a copy adds to its
// original's is what the copy is not in.
inline std::set<std::string> DciodvfyErrorSet(const std::string& path) {
    const std::vector<std::string> errors = DciodvfyComparable(path).errors;
    return std::set<std::string>(errors.begin(), errors.end());
}

} // namespace NTest
