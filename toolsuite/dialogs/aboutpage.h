// NAboutPage: the about box's page. The installed page and its style sheet
// are copied into the work folder and the copy is filled, through the XML
// document object model, with the legal texts, the versions and the
// certification logo; the installed files are never changed.
#pragma once

#include "platform/cstring.h"

namespace NAboutPage {

constexpr unsigned int kLogInit = 31333;
constexpr unsigned int kLogCopy = 32432;

// The installation's texts the page shows.
struct SPageTexts {
    CString operatingSystem;
    CString workstationVersion;
    CString product;
};

// Copies "about.css", the certification logo and "about.html" of dataFolder
// into workFolder and fills the copy, its logo the one beside it (the box
// shows nothing from outside the page's folder); the copy's path, empty
// (logged) when it cannot be made.
// A copy that is no well-formed XML throws _com_error.
CString Prepare(const CString& dataFolder, const CString& workFolder, const SPageTexts& texts);
// Fills the page file in place: each div of the XHTML namespace whose id
// names a place gets its text; "idAdditionalInfo" gets the logo of logoFolder.
void Fill(const CString& path, const CString& logoFolder, const SPageTexts& texts);

} // namespace NAboutPage
