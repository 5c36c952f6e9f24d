#include "Settings.h"

#include "Services.h"
#include "ShownText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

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

bool g_failureReported = false;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

// The store may hold the outside servers' passwords: its file is readable by its owner only.
// A missing file is made so before anything is written into it, an older one is tightened; the
// store writes a new copy beside the file and puts it in its place, and the copy takes the
// permissions of the file it replaces.
void keepToOwner(const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!QDir().mkpath(info.absolutePath()))
            return;  // the write fails and says why
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            file.close();
        return;
    }
    if (info.isFile() && (QFile::permissions(path) & kOthers))
        QFile::setPermissions(path, kOwnerOnly);
}

// Why the store's file cannot be written, in the clerk's words; the system's own go to the log.
QString writeFailure(const QString& path)
{
    QFile file(path);
    QString system;
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        system = file.errorString();
    } else {
        file.close();
        // The file itself can be written, so the folder refuses the new copy written beside it.
        QTemporaryFile probe(QFileInfo(path).absoluteDir().filePath(QStringLiteral("XXXXXX.tmp")));
        if (!probe.open())
            system = probe.errorString();
    }
    if (!system.isEmpty())
        qWarning("%s cannot be written: %s", qUtf8Printable(path), qUtf8Printable(system));
    if (QFileInfo(path).isDir())
        return QStringLiteral("它的位置上是一个文件夹");
    for (QFileInfo up(QFileInfo(path).absolutePath()); !up.isRoot(); up = QFileInfo(up.absolutePath()))
        if (up.exists() && !up.isDir())
            return QStringLiteral("它所在的文件夹的位置上是一个文件");
    if (system.isEmpty())
        return QStringLiteral("设置文件无法写入");
    return QStringLiteral("当前用户无权写入它或它所在的文件夹");
}

void reportWriteFailure(const QSettings& store)
{
    if (g_failureReported)
        return;
    g_failureReported = true;
    MsgBox(QStringLiteral("无法保存设置 [") + EscapeControls(store.fileName()) + QStringLiteral("]：") +
               writeFailure(store.fileName()),
           MsgIcon::Warning);
}
}  // namespace

void SetSettingsFileForTests(const QString& path)
{
    g_testFile = path;
    g_failureReported = false;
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
    kopr::keepToOwner(store->fileName());
    store->setValue(kopr::keyPath(section, key), value);
    store->sync();
    kopr::keepToOwner(store->fileName());
    if (store->status() != QSettings::NoError)
        kopr::reportWriteFailure(*store);
}
