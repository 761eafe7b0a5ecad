// CDMinMaxPrime and CDWindowLevel: a range of modality values, and one
// window/level setting: which range an image shows from black to white,
// through which window function (or VOI LUT, or palette), and where the
// setting came from. Value types; the LUTs they hold are shared.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"

class CDLookupTable;
class CDPaletteColorLUT;

namespace NDcm {
class CSet;
}

// Max prime is one past the top of the range.
class CDMinMaxPrime {
public:
    CDMinMaxPrime(double min = 0, double maxPrime = 0) : m_min(min), m_maxPrime(maxPrime) {}
    static CDMinMaxPrime FromCW(double center, double width) {
        return CDMinMaxPrime(center - width / 2, center + width / 2);
    }
    bool IsValid() const { return m_min < m_maxPrime; }
    // Both ends are whole numbers.
    bool IsInteger() const;
    double GetMin() const { return m_min; }
    double GetMaxPrime() const { return m_maxPrime; }

    double m_min;
    double m_maxPrime;
};

enum EDWindowFunction {
    WF_LINEAR = 0,
    WF_VOILUT = 1,
    WF_EXPONENTIAL = 2,
    WF_LOGARITHMIC = 3,
    WF_SIGMOID1 = 4,
    WF_SIGMOID2 = 5,
    WF_PALETTE = 6,
    // The standard's LINEAR_EXACT: a straight line from min to max prime
    // itself, where LINEAR runs in bins of one value up to max prime - 1.
    WF_LINEAR_EXACT = 7,
};

enum EDWindowType {
    WT_NONE = 0,
    WT_AUTO = 1, // named "Auto"
    WT_FULL_RANGE = 2, // named "Full range"
    WT_DICOM = 3,
    WT_USER = 4,
    WT_DERIVED = 5,
};

class CDWindowLevel {
public:
    // The slope at which the first sigmoid is the standard's SIGMOID curve.
    static constexpr double kStandardSigmoidSlope = 4.0;

    explicit CDWindowLevel(EDWindowType type = WT_NONE);
    CDWindowLevel(const CDMinMaxPrime& range, EDWindowType type, const CString& name);
    CDWindowLevel(const CDMinMaxPrime& range, EDWindowFunction function, double slope, double param0, EDWindowType type,
                  const CString& name);
    // A stored VOI LUT setting over the table's input range; null gives 0 to 1.
    explicit CDWindowLevel(const CDLookupTable* table);
    CDWindowLevel(const CDMinMaxPrime& range, const CDPaletteColorLUT* palette);
    CDWindowLevel(const CDWindowLevel& other);
    CDWindowLevel& operator=(const CDWindowLevel& other);
    ~CDWindowLevel();

    double GetCenter() const { return (m_min + m_maxPrime) / 2; }
    double GetWidth() const { return m_maxPrime - m_min; }
    CDMinMaxPrime GetRange() const { return CDMinMaxPrime(m_min, m_maxPrime); }
    EDWindowFunction GetWindowFunction() const { return m_function; }
    EDWindowType GetType() const { return m_type; }
    double GetMin() const { return m_min; }
    double GetMaxPrime() const { return m_maxPrime; }
    double GetSlope() const { return m_slope; }
    double GetParam0() const { return m_param0; }
    const CDLookupTable* GetTable() const { return m_table.get(); }
    const CDPaletteColorLUT* GetPaletteColorLUT() const { return m_palette.get(); }
    CString GetDicomName() const { return Name(); }
    void SetDicomName(const CString& name) {
        m_name = name;
        m_nameIsDefault = false;
    }
    bool IsLinear() const { return m_function == WF_LINEAR; }
    bool IsUserCreated() const { return m_type == WT_USER; }
    bool IsValid() const { return m_type != WT_NONE && m_min < m_maxPrime; }

    // "LINEAR" for a function without a text form.
    static CString ToString(EDWindowFunction function);
    // Case ignored; any other text is linear.
    static EDWindowFunction FromString(const CString& text);
    // "center/width".
    CString GetDefaultExplanation() const;
    // The name, and for a non-linear setting its range in brackets.
    CString GetDisplayName() const;
    // The name with '/' as '_', fit for a registry value name.
    CString GetRegistryName() const;
    // Linear, VOI LUT and palette settings can be kept as presets.
    bool IsPersistable() const;
    // The function the standard's VOI LUT Function can name: linear, linear
    // exact, and the first sigmoid at the standard's slope.
    bool IsStandardFunction() const;
    // The output of the setting for the input (modality) value x, on the
    // output range yMin to yMax, as the standard draws it: LINEAR, LINEAR_EXACT
    // and SIGMOID of center and width, and a VOI LUT's entry for x spread
    // over the setting's range (the entry's bits scaled to the output range).
    // The curves the standard does not name are the display's: linear here.
    double MapValue(double x, double yMin, double yMax) const;
    // A derived setting over the new range, same function and LUTs.
    CDWindowLevel GetUpdatedWindowLevel(const CDMinMaxPrime& range) const;

    // The VOI data of one set: a VOI LUT, else center and width (with a
    // palette of the workstation's own); a WT_NONE setting (logged) when
    // neither is there. lutSigned: the table's first mapped value is signed.
    static CDWindowLevel ReadFrom(const NDcm::CSet& set, bool lutSigned);
    void WriteTo(NDcm::CSet* set) const;

private:
    // Center, width and explanation; the function goes to VOI LUT Function
    // (0028,1056) when the standard names it, else the loss is logged.
    void WriteCenterWidth(NDcm::CSet* set) const;
    void Init(EDWindowType type, const CString& name, const CDMinMaxPrime& range, EDWindowFunction function,
              double slope, double param0);
    // The name, the default explanation made when asked for.
    CString Name() const { return m_nameIsDefault ? GetDefaultExplanation() : m_name; }

    EDWindowType m_type = WT_NONE;
    EDWindowFunction m_function = WF_LINEAR;
    CString m_name;
    // The name is "center/width" (GetDefaultExplanation), made only when
    // asked for: most settings (one per image of a study) never are, and the
    // range it is made of is set only with it.
    bool m_nameIsDefault = false;
    double m_min = 0;
    double m_maxPrime = 0;
    double m_slope = 0;
    double m_param0 = 0;
    ref_ptr<const CDLookupTable> m_table;
    ref_ptr<const CDPaletteColorLUT> m_palette;
};
