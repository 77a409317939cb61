/*
 * Builds a throwaway host folder and points CORVANE_HOME at it for as long as the fixture lives.
 * The constructor sets the variable and writes default rights, tax rate and connection files. A
 * test can then call a writer again to replace its file whole, or remove() to take one away. The
 * writers build their content as text and hand it to writeFile().
 */
#include "HostFolderFixture.h"

#include <QFile>

// The old value is read in the initialiser list, before the body overwrites the variable.
HostFolderFixture::HostFolderFixture() : m_previousHome(qgetenv("CORVANE_HOME"))
{
    qputenv("CORVANE_HOME", QFile::encodeName(m_dir.path()));
    writeRights();
    writeTaxRate();
    writeConnection(m_database.path());
}

HostFolderFixture::~HostFolderFixture()
{
    // An unset variable and an empty one both read as empty here, so either ends up unset.
    if (m_previousHome.isEmpty())
        qunsetenv("CORVANE_HOME");
    else
        qputenv("CORVANE_HOME", m_previousHome);
}

void HostFolderFixture::writeFile(const QString &name, const QByteArray &content)
{
    QFile file(filePath(name));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void HostFolderFixture::remove(const QString &name)
{
    QFile::remove(filePath(name));
}

void HostFolderFixture::writeRights(const QMap<QString, QVariant> &rights, const QString &formName,
                                    const QStringList &omitColumns)
{
    const QStringList columns = {QStringLiteral("S_INSERT"), QStringLiteral("S_DELETE"),
                                 QStringLiteral("S_EDIT"),   QStringLiteral("S_POST"),
                                 QStringLiteral("S_BROWSE"), QStringLiteral("S_PRINT"),
                                 QStringLiteral("S_AGREE")};
    QByteArray fields = R"(<FIELD attrname="Form_name" fieldtype="string" WIDTH="50"/>)";
    QByteArray row = "<ROW Form_name=\"" + formName.toUtf8() + "\"";
    for (const QString &column : columns) {
        // Omission wins over the map: the column loses both its field entry and its value.
        if (omitColumns.contains(column))
            continue;
        fields += "<FIELD attrname=\"" + column.toUtf8() + "\" fieldtype=\"i4\"/>";
        // A column absent from the map gets 1, so {S_EDIT: 0} writes 0 there and 1 for the other
        // six. A null QVariant keeps the field entry but leaves the attribute out of the row.
        const QVariant value = rights.value(column, 1);
        if (!value.isNull())
            row += " " + column.toUtf8() + "=\"" + value.toString().toUtf8() + "\"";
    }
    row += "/>";
    writeFile(
        QStringLiteral("Power.dat"),
        R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)" +
            fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + row + "</ROWDATA></DATAPACKET>");
}

void HostFolderFixture::writeTaxRate(const QString &taxIn, const QString &fieldType)
{
    QByteArray field = "<FIELD attrname=\"tax_in\" fieldtype=\"" + fieldType.toUtf8() + "\"";
    // Only a string field declares a width; the value is written as given whatever the type.
    if (fieldType == QLatin1String("string"))
        field += " WIDTH=\"20\"";
    field += "/>";
    writeFile(
        QStringLiteral("Pelmont.Dat"),
        R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)" +
            field + "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW tax_in=\"" + taxIn.toUtf8() +
            "\"/></ROWDATA></DATAPACKET>");
}

void HostFolderFixture::writeConnection(const QString &database)
{
    writeFile(QStringLiteral("connections.ini"),
              "[Brisca]\nDatabase=" + database.toUtf8() +
                  "\nUser_Name=SYSDBA\nSQLDialect=3\nServerCharSet=UTF8\n");
}
