#pragma once

#include "invoice/store/ENumberLock.h"

// What lives as long as the library stays loaded, shared by every window it opens one after
// another: the tax rate last read, and the hold on an electronic number range, which a window
// closed while holding it must not take with it.
struct ModuleState
{
    double taxRate = 0; // a fraction: 0.05 for 5 %
    ENumberLock eNumberLock;

    // The module's own, made at its first use.
    static ModuleState &shared();
};
