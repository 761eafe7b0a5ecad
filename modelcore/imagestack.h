// CDImageStack: the slice geometry of one series, shared between a study's
// list and the display code that draws cross-reference lines. Which stacks
// a study has is the decision of the one factory that the user interface
// registers for the process.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgr.h"

class CDStudy;

class CDImageStack : public CRefObject {
public:
    class CFactory {
    public:
        // Becomes the process's factory, replacing any earlier one.
        CFactory();
        // Stops being the process's factory, so that nobody calls a
        // destroyed one.
        virtual ~CFactory();
        CFactory(const CFactory&) = delete;
        CFactory& operator=(const CFactory&) = delete;

        virtual void CreateImageStacks(RGR<CDImageStack>* stacks, const CDStudy* study) = 0;
    };

    CDImageStack() = default;

    // Asks the registered factory to fill the list; without one the list
    // stays as it is.
    static void ComputeImageStacks(RGR<CDImageStack>* stacks, const CDStudy* study);

protected:
    ~CDImageStack() override = default;
};
