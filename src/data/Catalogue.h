#pragma once

#include <QString>

#include <functional>

class Connection;

// Whether the books hold the table `name` (as the catalogue spells it, in capitals). Tables of
// the module's own may be missing from books made elsewhere; the module never makes them. The
// catalogue is asked once per attachment and the answer kept until the connection closes;
// `firstAnswer`, when given, hears that one answer (to log what a missing table means).
bool hasTable(Connection &connection, const QString &name,
              const std::function<void(bool present)> &firstAnswer = {});
