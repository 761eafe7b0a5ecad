// CUIThreadInvoker: runs one step of a worker's job on the user-interface
// thread and hands its result back to the worker, which waits for it. The
// wait ends early when the worker is told to stop (its terminate event)
// before the user-interface thread took the step, so that no worker hangs
// behind a user-interface thread that is busy with a modal dialog or with
// ending that very worker.
#pragma once

#include "basecraft/messages.h"

#include <utility>

namespace NMessageImpl::NTemplates {

template <class R, class T>
class CUIThreadInvoker : public CGMsgBase {
public:
    using Function = R (*)(T* object);

    CUIThreadInvoker(Function function, T* object) : m_function(function), m_object(object) {}

    // On the user-interface thread: the step, its result kept. The invoker
    // belongs to the waiting worker, so it is not deleted here.
    void Send() override { m_result = m_function(m_object); }

    const R& GetResult() const { return m_result; }

    // The step run on the user-interface thread (at once when called there)
    // with its result in *result; false, and *result untouched, when it did
    // not run: no user-interface channel, or the caller was told to stop.
    static bool Invoke(Function function, T* object, R* result) {
        CUIThreadInvoker invoker(function, object);
        if (!SendMessageW(static_cast<CGMsgBase&>(invoker))) return false;
        *result = std::move(invoker.m_result);
        return true;
    }

private:
    Function m_function;
    T* m_object;
    R m_result{};
};

} // namespace NMessageImpl::NTemplates
