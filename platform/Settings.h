#pragma once
// Per-user settings under the application name "Plenwick"; every value is text. The store's file
// (~/.config/Plenwick/Plenwick.conf) may hold passwords: it is readable by its owner only.
#include <QString>

QString GetAppSetting(const QString& section, const QString& key);
// The stored text as a whole number; the default when it is empty or not a number.
int GetAppSettingLong(const QString& section, const QString& key, int defaultValue);
// A store that cannot be written is reported once per run, with the failure's description.
void SaveAppSetting(const QString& section, const QString& key, const QString& value);

namespace kopr {
// Keeps the settings in this INI file instead of the user's real store (tests); empty restores it.
// A write failure is reported again after the file is set.
void SetSettingsFileForTests(const QString& path);
}
