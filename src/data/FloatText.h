#pragma once

#include <QString>

// A double as the platform writes it in general form: at most 15 significant digits,
// no trailing zeros, an exponent written "E15" or "E-5".
QString floatToText(double value);
