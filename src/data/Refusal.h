#pragma once

#include <QString>

#include <optional>

// A refusal that is part of the business (the invoice is already stored, a value is beyond the
// platform's limits, a setting the clerk must put right): a value naming why, in the words the
// clerk or the supervisor is shown. A check answers std::optional<Refusal>, none when it
// passes; a step with several outcomes answers which one, with a Refusal where it has words to
// show. Faults (the database refusing, a lost connection) are thrown.
struct Refusal
{
    QString text;

    friend bool operator==(const Refusal &, const Refusal &) = default;
};
