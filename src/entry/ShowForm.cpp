#include <cstdint>

// The module's one export. The invoice window is built on top of this entry; until then
// the entry opens nothing and reports that the window was not confirmed.
extern "C" __attribute__((visibility("default"))) int32_t ShowForm()
{
    return 0;
}
