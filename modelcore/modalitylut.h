// CDModalityLUT: the modality transform of an image, rescale slope and
// intercept or a modality LUT table, with whether its output can be
// negative. A value type; the table is shared.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"

class CCodecMetaData;
class CDDicomIOD;
class CDLookupTable;

class CDModalityLUT {
public:
    CDModalityLUT(double intercept = 0, double slope = 1);
    CDModalityLUT(const CDModalityLUT& other);
    CDModalityLUT& operator=(const CDModalityLUT& other);
    ~CDModalityLUT();

    // Rescale intercept and slope when the object has both (a slope of 0
    // counts as 1), else its one Modality LUT Sequence item, else the identity.
    void ReadFrom(const CDDicomIOD* object, const CCodecMetaData& meta);
    // The table as a Modality LUT Sequence, else intercept, slope and type;
    // each form removes the other.
    void WriteTo(CDDicomIOD* object) const;

    // With a table the table's entry for the value; else value x slope + intercept.
    double operator[](int value) const;
    bool IsIdentity() const { return !m_table && m_intercept == 0 && m_slope == 1; }
    bool IsOutputSigned() const { return m_outputSigned; }
    double GetSlope() const { return m_slope; }
    double GetIntercept() const { return m_intercept; }
    CString GetType() const { return m_type; }
    const CDLookupTable* GetTable() const { return m_table.get(); }
    // 1 with a table, else the slope.
    double GetOutputScale() const;

    // Intercepts, slopes and types equal, and the very same table.
    friend bool operator==(const CDModalityLUT& a, const CDModalityLUT& b);

private:
    bool ReadInterceptSlope(const CDDicomIOD* object, const CCodecMetaData& meta);

    double m_intercept;
    double m_slope;
    CString m_type;
    bool m_outputSigned = false;
    ref_ptr<const CDLookupTable> m_table;
};
