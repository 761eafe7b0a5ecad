// The VBScript engine behind the host's script engine interface.
#pragma once

class IActiveScript;

// A new engine with one reference held for the caller.
IActiveScript* CreateVbScriptEngine();
