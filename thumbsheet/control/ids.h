// The fixed identity of the thumbnail index control as containers see it:
// its ProgID, class, type library and interface ids, the dispatch ids of
// its members and of its events.
#pragma once

#include "platform/comauto.h"

inline constexpr const wchar_t* kThumbSheetProgId = L"THUMBSHEET.ThumbSheetCtrl.2";
inline constexpr const wchar_t* kThumbSheetTypeName = L"Ostrel Pictorial Control 6.0";
inline constexpr DWORD kThumbSheetMiscStatus = 131473;
inline constexpr WORD kThumbSheetLibMajor = 1;
inline constexpr WORD kThumbSheetLibMinor = 0;

inline constexpr GUID kThumbSheetClsid{0x0CB50FA9, 0x0A74, 0x4254, {0x8D, 0x5B, 0x77, 0x6A, 0xB0, 0xC5, 0x60, 0xC5}};
inline constexpr GUID kThumbSheetLibid{0x925D806F, 0xECD0, 0x455A, {0xA8, 0x6A, 0x6D, 0x8E, 0xA6, 0xD4, 0x32, 0x3D}};
inline constexpr GUID kThumbSheetDispatch{0xAA0A690B, 0x704C, 0x4D8E, {0x86, 0xD3, 0x46, 0xDB, 0x7E, 0x5B, 0xCD, 0x34}};
inline constexpr GUID kThumbSheetEvents{0x15C91FAE, 0x5DF9, 0x4120, {0x8F, 0xC1, 0x5A, 0x35, 0x26, 0xF2, 0xE0, 0x78}};

// Members: their place in the dispatch map.
enum EThumbSheetDispid : DISPID {
    kDispAllowDrop = 1,
    kDispClearAll,
    kDispClearStudy,
    kDispClearSeries,
    kDispAddStudy,
    kDispAddSeries,
    kDispAddImages,
    kDispSelectImages,
    kDispGetSelectedImages,
    kDispHighlightFrames,
    kDispGetHighlightedFrames,
    kDispSetThumbnail,
    kDispSetStudyCollapsed,
    kDispSetSeriesCollapsed,
    kDispSetSeriesDisplayMode,
    kDispSetMultiFrameDisplayMode,
    kDispSetOption,
    kDispGetOption,
    kDispUpdate,
    kDispSetOptionStr,
    kDispGetOptionStr,
    kDispSetStudyDescription,
    kDispSetSeriesDescription,
    kDispGetStudiesInPictorial,
    kDispGetSeriesInStudy,
    kDispGetImagesInSeries,
    kDispGetImageFrameCount,
    kDispGetAreaRect,
    kDispRemoveAll,
    kDispRemoveStudy,
    kDispRemoveSeries,
    kDispGetSeriesDisplayMode,
    kDispGetMultiFrameDisplayMode,
    kDispCancelPendingRequests,
    kDispSetLocaleId,
    kDispLoadLocaleDb,
    kDispSetColor,
    kDispGetColor,
    kDispSetActiveViewport,
    // Declared by the type library, bound by no member.
    kDispAboutBox = -552,
};

enum EThumbSheetEvent : DISPID {
    kEventRequestThumbnail = 1,
    kEventWindowSeries,
    kEventSelectImage,
    kEventInitPopupMenu,
    kEventNotifyCommand,
    kEventCheckDrop,
    kEventDoDrop,
    kEventDblClkImage,
    kEventSelectionChanged,
    kEventSetSeriesDisplayMode,
};
