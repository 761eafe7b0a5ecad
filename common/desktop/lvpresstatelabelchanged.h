// ILVPresstateLabelChanged: told by the presentation-state label window
// whenever the user changes the label, so that its owner can check it.
#pragma once

class ILVPresstateLabelChanged {
public:
    virtual void OnLabelChanged() = 0;

protected:
    ~ILVPresstateLabelChanged() = default;
};
