// What the script host's tests share: an object held by one reference for
// the test's scope, and an error's text for assertions.
#pragma once

#include "macrohost/scripterror.h"

#include <string>

// Creates a T and holds one reference to it until the scope ends.
template <class T>
struct Held {
    T* p;
    Held() : p(new T) { p->AddRef(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { p->Release(); }
    T* operator->() const { return p; }
    T* get() const { return p; }
};

inline std::string Text(const ref_ptr<COstrelScriptError>& e) { return e ? e->GetText().ToUtf8() : "<none>"; }
