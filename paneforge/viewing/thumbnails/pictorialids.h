// The thumbnail index control as its host sees it: the ProgID and class it
// is created by, the dispatch ids of its members and of its events. The
// host binds to these numbers, never to names.
#pragma once

#include "platform/comauto.h"

namespace NUIPictorial {

inline constexpr const wchar_t* kProgId = L"THUMBSHEET.ThumbSheetCtrl.2";
inline constexpr CLSID kClsid{0x0CB50FA9, 0x0A74, 0x4254, {0x8D, 0x5B, 0x77, 0x6A, 0xB0, 0xC5, 0x60, 0xC5}};

// Members: their place in the control's dispatch interface.
enum EDispid : DISPID {
    dispAllowDrop = 1,
    dispClearAll = 2,
    dispClearStudy = 3,
    dispClearSeries = 4,
    dispAddStudy = 5,
    dispAddSeries = 6,
    dispAddImages = 7,
    dispSelectImages = 8,
    dispGetSelectedImages = 9,
    dispHighlightFrames = 10,
    dispGetHighlightedFrames = 11,
    dispSetThumbnail = 12,
    dispSetStudyCollapsed = 13,
    dispSetSeriesCollapsed = 14,
    dispSetSeriesDisplayMode = 15,
    dispSetMultiFrameDisplayMode = 16,
    dispSetOption = 17,
    dispGetOption = 18,
    dispUpdate = 19,
    dispSetOptionStr = 20,
    dispGetOptionStr = 21,
    dispSetStudyDescription = 22,
    dispSetSeriesDescription = 23,
    dispGetStudiesInPictorial = 24,
    dispGetSeriesInStudy = 25,
    dispGetImagesInSeries = 26,
    dispGetImageFrameCount = 27,
    dispGetAreaRect = 28,
    dispRemoveAll = 29,
    dispRemoveStudy = 30,
    dispRemoveSeries = 31,
    dispGetSeriesDisplayMode = 32,
    dispGetMultiFrameDisplayMode = 33,
    dispCancelPendingRequests = 34,
    dispSetLocaleId = 35,
    dispLoadLocaleDb = 36,
    dispSetColor = 37,
    dispGetColor = 38,
    dispSetActiveViewport = 39,
};

// Events, with their arguments first to last as an ON_EVENT handler takes them.
enum EEvent : DISPID {
    // (const wchar_t* "study;series;image", long frame, long width, long height, long requestType)
    eventRequestThumbnail = 1,
    // (const wchar_t* series, long dx, long dy): a window/level drag over a series
    eventWindowSeries = 2,
    // (BSTR* study, BSTR* series, BSTR* image, long frame)
    eventSelectImage = 3,
    // (const wchar_t* study, const wchar_t* series, const wchar_t* image, long menu handle)
    eventInitPopupMenu = 4,
    // (const wchar_t* study, const wchar_t* series, const wchar_t* image, long command id)
    eventNotifyCommand = 5,
    // (const wchar_t* images, const wchar_t* destination series): answer with AllowDrop
    eventCheckDrop = 6,
    // (const wchar_t* images, const wchar_t* destination series, const wchar_t* image after)
    eventDoDrop = 7,
    // (const wchar_t* study, const wchar_t* series, const wchar_t* image, long frame)
    eventDblClkImage = 8,
    // ()
    eventSelectionChanged = 9,
    // (const wchar_t* series, long mode)
    eventSetSeriesDisplayMode = 10,
};

// Series display modes of SetSeriesDisplayMode.
enum ESeriesDisplayMode : long { modeOneImage = 1, modeFirstMiddleLast = 2, modeAllImages = 3 };

} // namespace NUIPictorial
