// NViewPageAudience: whom each page of the viewer's settings sheet is for,
// and adding a page to a sheet only for the users it is for.
#pragma once

class CUIPropertyPage;
class CUIPropertySheetWithDefault;

namespace NViewPageAudience {

enum EAudience {
    Everyone,
    // Local administrators: the pages of settings that hold for the whole workstation.
    Administrators,
    // Holders of the viewer permission ConfigureFilters.
    FilterEditors,
};

// Whether the user sees a page for the audience; the caller knows whether
// the user is a local administrator, the viewer's permissions say the rest.
bool IsShown(EAudience audience, bool administrator);

// Adds the page (already constructed) when the user sees it; whether it did.
bool Add(CUIPropertySheetWithDefault& sheet, CUIPropertyPage& page, EAudience audience, bool administrator);

// The same for a page that names its audience (Page::kAudience).
template <class Page>
bool Add(CUIPropertySheetWithDefault& sheet, Page& page, bool administrator) {
    return Add(sheet, page, Page::kAudience, administrator);
}

} // namespace NViewPageAudience
