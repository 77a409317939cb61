#pragma once

#include "support/TestDatabase.h"

#include <QMap>
#include <QTemporaryDir>

// A host folder for a window under test: Power.dat, Pelmont.Dat and connections.ini beside a
// fresh embedded database, made the host folder through CORVANE_HOME for the test's life.
class HostFolderFixture
{
public:
    HostFolderFixture();
    ~HostFolderFixture();

    TestDatabase &database() { return m_database; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Rights of FormCorvane: every column 1 unless given; a value of QVariant() writes an
    // empty (absent) value, a missing key in `omit` leaves the column out of the file.
    void writeRights(const QMap<QString, QVariant> &rights = {},
                     const QString &formName = QStringLiteral("FormCorvane"),
                     const QStringList &omitColumns = {});
    void writeTaxRate(const QString &taxIn = QStringLiteral("0.05"),
                      const QString &fieldType = QStringLiteral("r8"));
    void writeConnection(const QString &database);
    void writeFile(const QString &name, const QByteArray &content);
    void remove(const QString &name);

private:
    QTemporaryDir m_dir;
    TestDatabase m_database;
    QByteArray m_previousHome;
};
