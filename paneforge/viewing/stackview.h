// IStackView: a view that shows a context stack (a series area or a cine
// controller), told by the stack when its order or membership changes.
#pragma once

class CDImage;
class CUIContextStack;

// How far a view pages: one image, one row, one page, to the first or last position.
enum EScroll { scrollImage = 0, scrollRow = 1, scrollPage = 2, scrollEnd = 3 };

class IStackView {
public:
    virtual void OnStackChanged() = 0;
    virtual void Navigate(bool forward, EScroll step) = 0;
    virtual bool CanSelectFrame(const CDImage* image, int frame) = 0;
    virtual void SelectFrame(const CDImage* image, int frame) = 0;
    virtual CUIContextStack* GetContextStack() = 0;

protected:
    ~IStackView() = default;
};
