#include "lookup/SearchSettings.h"

#include "data/HostFolder.h"

#include <QFileInfo>
#include <QSettings>

namespace SearchSettings {

namespace {

// An unquoted value with a comma reads back as a list: take the text as it stood.
QString textOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

int integerOf(const QVariant &value)
{
    bool ok = false;
    const int n = textOf(value).trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

QString filePath()
{
    return hostFilePath(QStringLiteral("Search.ini"));
}

std::optional<SearchChoices> read(const QString &path, const QString &section)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(section);
    SearchChoices choices;
    choices.combo = integerOf(ini.value(QStringLiteral("Combo")));
    choices.radio = integerOf(ini.value(QStringLiteral("Radio")));
    choices.edit = textOf(ini.value(QStringLiteral("Edit")));
    return choices;
}

bool write(const QString &path, const QString &section, const SearchChoices &choices)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(section);
    ini.setValue(QStringLiteral("Combo"), choices.combo);
    ini.setValue(QStringLiteral("Radio"), choices.radio);
    ini.setValue(QStringLiteral("Edit"), choices.edit);
    ini.endGroup();
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace SearchSettings
