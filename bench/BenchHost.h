#pragma once

#include <QFile>
#include <QTemporaryDir>

// The host folder a benchmark opens the invoice window in.
namespace BenchHost {

// A host folder with all rights, a 5 % tax rate and the named connection to the books.
class HostFolder
{
public:
    explicit HostFolder(const QString &database)
    {
        write(QStringLiteral("Power.dat"),
              R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
              R"(<FIELD attrname="Form_name" fieldtype="string" WIDTH="50"/><FIELD attrname="S_INSERT" fieldtype="i4"/>)"
              R"(<FIELD attrname="S_DELETE" fieldtype="i4"/><FIELD attrname="S_EDIT" fieldtype="i4"/>)"
              R"(<FIELD attrname="S_POST" fieldtype="i4"/><FIELD attrname="S_BROWSE" fieldtype="i4"/>)"
              R"(<FIELD attrname="S_PRINT" fieldtype="i4"/><FIELD attrname="S_AGREE" fieldtype="i4"/>)"
              R"(</FIELDS><PARAMS/></METADATA><ROWDATA><ROW Form_name="FormCorvane" S_INSERT="1" S_DELETE="1" )"
              R"(S_EDIT="1" S_POST="1" S_BROWSE="1" S_PRINT="1" S_AGREE="1"/></ROWDATA></DATAPACKET>)");
        write(QStringLiteral("Pelmont.Dat"),
              R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
              R"(<FIELD attrname="tax_in" fieldtype="r8"/></FIELDS><PARAMS/></METADATA><ROWDATA>)"
              R"(<ROW tax_in="0.05"/></ROWDATA></DATAPACKET>)");
        write(QStringLiteral("connections.ini"), "[Brisca]\nDatabase=" + database.toUtf8() + "\nUser_Name=SYSDBA\n");
    }
    QString path() const { return m_dir.path(); }

private:
    void write(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QTemporaryDir m_dir;
};

} // namespace BenchHost
