#include "Settings.h"

#include <QSettings>

#include <memory>

namespace kopr {
namespace {
QString g_testFile;

std::unique_ptr<QSettings> openStore()
{
    if (!g_testFile.isEmpty())
        return std::make_unique<QSettings>(g_testFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Plenwick"), QStringLiteral("Plenwick"));
}

QString keyPath(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}
}  // namespace

void SetSettingsFileForTests(const QString& path)
{
    g_testFile = path;
}
}  // namespace kopr

QString GetAppSetting(const QString& section, const QString& key)
{
    auto store = kopr::openStore();
    return store->value(kopr::keyPath(section, key)).toString();
}

int GetAppSettingLong(const QString& section, const QString& key, int defaultValue)
{
    bool ok = false;
    const int value = GetAppSetting(section, key).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

void SaveAppSetting(const QString& section, const QString& key, const QString& value)
{
    auto store = kopr::openStore();
    store->setValue(kopr::keyPath(section, key), value);
    store->sync();
}
