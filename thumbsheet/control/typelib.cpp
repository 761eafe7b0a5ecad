/*
 * Describes the control to automation hosts as constant tables; the only code is the function that
 * hands out a reference to them. One list of callable members and one of events hang from the type
 * table, each with its length, and the type table hangs from the library table in the same way.
 * The coclass entry ties the two interfaces together by GUID. Rows take their DISPIDs from named
 * constants, so a name and its number change together.
 */
#include "thumbsheet/control/typelib.h"

#include "thumbsheet/control/ids.h"

#include <iterator>

namespace {

// The dispatch interface as hosts read it; AboutBox is declared although no
// member answers it.
const TYPELIB_MEMBER kMembers[] = {
    {kDispAllowDrop, L"AllowDrop", L""},
    {kDispClearAll, L"ClearAll", L""},
    {kDispClearStudy, L"ClearStudy", L""},
    {kDispClearSeries, L"ClearSeries", L""},
    {kDispAddStudy, L"AddStudy", L""},
    {kDispAddSeries, L"AddSeries", L""},
    {kDispAddImages, L"AddImages", L""},
    {kDispSelectImages, L"SelectImages", L""},
    {kDispGetSelectedImages, L"GetSelectedImages", L""},
    {kDispHighlightFrames, L"HighlightFrames", L""},
    {kDispGetHighlightedFrames, L"GetHighlightedFrames", L""},
    {kDispSetThumbnail, L"SetThumbnail", L""},
    {kDispSetStudyCollapsed, L"SetStudyCollapsed", L""},
    {kDispSetSeriesCollapsed, L"SetSeriesCollapsed", L""},
    {kDispSetSeriesDisplayMode, L"SetSeriesDisplayMode", L""},
    {kDispSetMultiFrameDisplayMode, L"SetMultiFrameDisplayMode", L""},
    {kDispSetOption, L"SetOption", L""},
    {kDispGetOption, L"GetOption", L""},
    {kDispUpdate, L"Update", L""},
    {kDispSetOptionStr, L"SetOptionStr", L""},
    {kDispGetOptionStr, L"GetOptionStr", L""},
    {kDispSetStudyDescription, L"SetStudyDescription", L""},
    {kDispSetSeriesDescription, L"SetSeriesDescription", L""},
    {kDispGetStudiesInPictorial, L"GetStudiesInPictorial", L""},
    {kDispGetSeriesInStudy, L"GetSeriesInStudy", L""},
    {kDispGetImagesInSeries, L"GetImagesInSeries", L""},
    {kDispGetImageFrameCount, L"GetImageFrameCount", L""},
    {kDispGetAreaRect, L"GetAreaRect", L""},
    {kDispRemoveAll, L"RemoveAll", L""},
    {kDispRemoveStudy, L"RemoveStudy", L""},
    {kDispRemoveSeries, L"RemoveSeries", L""},
    {kDispGetSeriesDisplayMode, L"GetSeriesDisplayMode", L""},
    {kDispGetMultiFrameDisplayMode, L"GetMultiFrameDisplayMode", L""},
    {kDispCancelPendingRequests, L"CancelPendingRequests", L""},
    {kDispSetLocaleId, L"SetLocaleId", L""},
    {kDispLoadLocaleDb, L"LoadLocaleDb", L""},
    {kDispSetColor, L"SetColor", L""},
    {kDispGetColor, L"GetColor", L""},
    {kDispSetActiveViewport, L"SetActiveViewport", L""},
    {kDispAboutBox, L"AboutBox", L""},
};

// Events 1 to 9; hosts bind the tenth by its DISPID.
const TYPELIB_MEMBER kEvents[] = {
    {kEventRequestThumbnail, L"RequestThumbnail", L""},
    {kEventWindowSeries, L"WindowSeries", L""},
    {kEventSelectImage, L"SelectImage", L""},
    {kEventInitPopupMenu, L"InitPopupMenu", L""},
    {kEventNotifyCommand, L"NotifyCommand", L""},
    {kEventCheckDrop, L"CheckDrop", L""},
    {kEventDoDrop, L"DoDrop", L""},
    {kEventDblClkImage, L"DblClkImage", L""},
    {kEventSelectionChanged, L"SelectionChanged", L""},
};

// The two interfaces carry a member list with its length and leave their last three fields null.
// The coclass does the reverse: no members and a count of 0, but the addresses of the dispatch
// GUID and then the event GUID. Lengths come from std::size, so a row added to kEvents raises its
// count from 9 to 10 without an edit here.
const TYPELIB_TYPE kTypes[] = {
    {L"_DThumbSheet", TKIND_DISPATCH, kThumbSheetDispatch, L"Dispatch interface for ThumbSheet Control", kMembers,
     static_cast<UINT>(std::size(kMembers)), nullptr, nullptr, nullptr},
    {L"_DThumbSheetEvents", TKIND_DISPATCH, kThumbSheetEvents, L"Event interface for ThumbSheet Control", kEvents,
     static_cast<UINT>(std::size(kEvents)), nullptr, nullptr, nullptr},
    {L"ThumbSheet", TKIND_COCLASS, kThumbSheetClsid, L"ThumbSheet Control", nullptr, 0, nullptr, &kThumbSheetDispatch,
     &kThumbSheetEvents},
};

// Stands last because it takes kTypes and its length, here 3. A type added to that array needs no
// change in this initialiser.
const TYPELIB_TABLE kLibrary{L"THUMBSHEETLib",
                             kThumbSheetLibid,
                             kThumbSheetLibMajor,
                             kThumbSheetLibMinor,
                             0x409,
                             L"ThumbSheet ActiveX Control module",
                             kTypes,
                             static_cast<UINT>(std::size(kTypes))};

} // namespace

namespace NPITypeLib {
// Gives out the one table itself, not a copy. It has static storage, so the reference stays valid
// while the module is loaded and the caller has nothing to free.
const TYPELIB_TABLE& Table() { return kLibrary; }
} // namespace NPITypeLib
