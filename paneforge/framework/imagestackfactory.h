// CUIImageStackFactory: the process's image-stack factory. It splits each
// series of a study into one stack and names the stack from the four
// description templates (series, one image, several images, image number).
#pragma once

#include "modelcore/imagestack.h"

class CUIImageStackFactory : public CDImageStack::CFactory {
public:
    CUIImageStackFactory() = default;

    // Empties the list, then one stack per series that has stack images, in series order.
    void CreateImageStacks(RGR<CDImageStack>* stacks, const CDStudy* study) override;

    // The text of the stack made from series number index (0-based) of the study.
    static CString Describe(const CDSeries& series, int index, const CDImageStack& stack,
                            const CDImageStack::FORMAT& format);

private:
    // "RequireFrameOfReference" of the annotation settings' "Cutline" key,
    // read once per process.
    static bool RequireFrameOfReference();
};
