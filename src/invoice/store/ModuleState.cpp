#include "invoice/store/ModuleState.h"

ModuleState &ModuleState::shared()
{
    static ModuleState state;
    return state;
}
