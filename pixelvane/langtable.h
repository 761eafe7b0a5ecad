// NVLanguageTable: every user-visible word of the display engine and the
// annotations, English until the user-interface framework puts translations
// in; NUnitName formats measured quantities with their unit; and
// CVDrawingException, the display's exception, worded from the table.
#pragma once

#include "basecraft/exceptions.h"
#include "platform/cstring.h"

struct CQuantity;

enum ELanguageEntry : int {
    LE_FONT_COLOR, LE_LINE_STYLE, LE_SOLID, LE_DASH, LE_DOT, LE_DASH_DOT, LE_DASH_DOT_DOT, LE_ONLY_SHUTTERS,
    LE_ONLY_INV_WINDOW_ROIS, LE_ONLY_IMAGE_OVERLAYS, LE_FOR_ALL, LE_KEEP_SETTINGS, LE_INSERT_IMAGE_OR_FRAME,
    LE_INSERT_IMAGE, LE_INSERT_PREVIOUS_IMAGE, LE_INSERT_NEXT_IMAGE, LE_INSERT_PREVIOUS_FRAME, LE_INSERT_NEXT_FRAME,
    LE_SHOW_INFO, LE_CUT, LE_COPY, LE_EXPORT_INFO, LE_EDIT_TEXT, LE_CALIBRATION, LE_DELETE, LE_COUNT, LE_MIN,
    LE_MAX, LE_SUM, LE_AVERAGE, LE_STD_DEV, LE_AREA, LE_PERIMETER, LE_PIXEL_STATISTICS, LE_SEPARATOR,
    LE_NO_STATISTICS, LE_SHUTTER, LE_INVERTED_WINDOW, LE_IMAGE_OVERLAY, LE_RGB, LE_DECOMPRESSION_FAILED,
    LE_SURFACE_ERROR, LE_LOSSY, LE_DERIVED, LE_NOT_FOR_MAMMOGRAPHY, LE_MULTIPLE_FILTERS, LE_FILTER, LE_UNKNOWN,
    LE_WINDOW, LE_UNCALIBRATED, LE_NONE, LE_UNIT_NONE, LE_UNIT_PERCENT, LE_UNIT_DB, LE_UNIT_CM, LE_UNIT_SEC,
    LE_UNIT_HZ, LE_UNIT_DB_SEC, LE_UNIT_CM_SEC, LE_UNIT_CM2, LE_UNIT_CM2_SEC, LE_UNIT_CM3, LE_UNIT_CM3_SEC,
    LE_UNIT_DEGREES, LE_UNIT_UNITS, LE_UNIT_PIXELS, LE_UNIT_INCHES, LE_UNIT_INCHES2, LE_UNIT_MM, LE_UNIT_MM2,
    LE_MARKER, LE_TEXT, LE_DISTANCE, LE_ANGLE, LE_PROFILE, LE_COBB, LE_PROBE, LE_SPINE_LABEL, LE_ROI,
    LE_FORMAT_NOT_SUPPORTED, LE_ERROR_DRAWING, LE_UNKNOWN_ERROR, LE_RAO, LE_LAO, LE_CRA, LE_CAU, LE_BIPLANE_A,
    LE_BIPLANE_B, LE_MEDIAN, LE_MINIMUM, LE_MAXIMUM, LE_IMAGER, LE_SINGLE_PLANE_FRONTAL, LE_SINGLE_PLANE_LATERAL,
    LE_BIPLANE_FRONTAL, LE_BIPLANE_LATERAL,
    LE_ENTRY_COUNT
};

namespace NVLanguageTable {

// The empty text outside the table. The imager entry is the configured
// "ImagerString" when there is one, read once.
CString GetString(ELanguageEntry entry);
// Ignored outside the table.
void SetString(ELanguageEntry entry, const CString& text);

} // namespace NVLanguageTable

namespace NUnitName {

// The value with two decimals, whatever the user's locale, in its unit's
// template; "Uncalibrated" for units and pixels while those are hidden.
CString FormatValueUnit(const CQuantity& quantity);
// The unit's template without the value.
CString GetUnitName(const CQuantity& quantity);
void SetDisplayUncalibratedMeasurements(bool display);
bool GetDisplayUncalibratedMeasurements();

} // namespace NUnitName

class CVDrawingException : public CGException {
public:
    // Worded with the entry's text of the moment.
    explicit CVDrawingException(ELanguageEntry entry);
    CVDrawingException(const CVDrawingException&) = default;
    CGException* CreateCopy() const override { return new CVDrawingException(*this); }
    ELanguageEntry GetEntry() const { return m_entry; }

private:
    ELanguageEntry m_entry;
};
