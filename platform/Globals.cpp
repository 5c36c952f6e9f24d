/*
 * Defines the operator globals and shared helpers: blank trimming, the program title, the stored
 * firm name with its fallback, and the rights gate.
 */
#include "Globals.h"

#include "Services.h"
#include "Settings.h"

QString AppPath;
int UserLevel = 0;
QString CurrentUserName;

namespace kopr {

QString TrimBlanks(const QString& text)
{
    int begin = 0;
    int end = int(text.size());
    // Only U+0020 is stripped, so tabs and newlines at either end stay, unlike QString::trimmed.
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString ProgramTitle()
{
    return QStringLiteral("Plenwick专用汽车");
}

QString FirmName()
{
    const QString stored = GetAppSetting(QStringLiteral("Main"), QStringLiteral("FirmName"));
    return stored.isEmpty() ? QStringLiteral("Plenwick专用汽车") : stored;
}

const char* const kNotAdministratorText = "你不是系统管理员，无法对数据进行操作！        ";

bool PassGate(std::initializer_list<int> allowed)
{
    // An empty list of levels always shows the refusal and returns false.
    for (int level : allowed)
        if (level == UserLevel)
            return true;
    MsgBox(QString::fromUtf8(kNotAdministratorText), MsgIcon::Critical);
    return false;
}

}  // namespace kopr
