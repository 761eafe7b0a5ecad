// CVGraphicLayer: one graphic layer of a presentation state (name, order,
// recommended display values, description), as the presentation-state
// groups create and write it.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

namespace NDcm {
class CSet;
}

class CVGraphicLayer : public CRefObject {
public:
    CVGraphicLayer() = default;

    void Init(const CString& name, int order, const CString& description);

    const CString& GetName() const { return m_name; }
    int GetOrder() const { return m_order; }
    const CString& GetDescription() const { return m_description; }
    bool HasGreyValue() const { return m_hasGrey; }
    int GetGreyValue() const { return m_grey; }
    void SetGreyValue(int value) { m_grey = value, m_hasGrey = true; }
    bool HasColor() const { return m_hasColor; }
    const RG<int>& GetColor() const { return m_color; }
    void SetColor(const RG<int>& color) { m_color = color, m_hasColor = true; }

    // The layer's attributes into an item of the Graphic Layer Sequence.
    bool WriteTo(NDcm::CSet* item) const;

protected:
    ~CVGraphicLayer() override = default;

private:
    CString m_name;
    int m_order = 0;
    bool m_hasGrey = false;
    int m_grey = 255;
    bool m_hasColor = false;
    RG<int> m_color;
    CString m_description;
};
