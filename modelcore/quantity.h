// CQuantity: a measured value with its unit code: 0 to 12 the physical
// units of ultrasound regions, negative codes the system's own units.
#pragma once

struct CQuantity {
    double m_value = 0;
    int m_unit = 0;
    int m_reserved = 0;
};
