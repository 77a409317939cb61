#pragma once

#include <QString>

// The folder of the running host executable, where the suite keeps Power.dat, Pelmont.Dat,
// Search.ini and connections.ini. CORVANE_HOME overrides it (tests, read-only installs).
QString HostFolder();
QString hostFilePath(const QString &fileName);
