#pragma once

#include "invoice/store/ENumberRange.h"

#include <QString>
#include <cstdint>
#include <optional>

// Values that live as long as the library stays loaded, shared by every window it opens.
namespace ModuleState {
inline double TaxRate = 0;            // a fraction: 0.05 for 5 %
inline int32_t NextENumber = 0;       // the next electronic invoice number drawn
inline QString ENumberText;           // NextENumber as 8 zero-padded digits
inline QString ELockState;            // "E" while this module holds the range lock, "B" once released
inline std::optional<ENumberRange::Key> ETakenRange; // the range row held, when one matched
inline QString EDrawnNumber;          // the invoice number handed out with the range held
} // namespace ModuleState
