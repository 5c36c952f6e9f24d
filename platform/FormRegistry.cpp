#include "FormRegistry.h"

#include <QHash>

namespace kopr {
namespace {
QHash<QString, FormEntry>& entries()
{
    static QHash<QString, FormEntry> map;
    return map;
}
}  // namespace

void RegisterForm(const QString& name, FormEntry entry)
{
    entries().insert(name, std::move(entry));
}

bool IsFormRegistered(const QString& name)
{
    return entries().contains(name);
}

QWidget* ShowForm(const QString& name)
{
    const auto it = entries().constFind(name);
    if (it == entries().constEnd() || !it->show)
        return nullptr;
    return it->show();
}

void UnloadForm(const QString& name)
{
    const auto it = entries().constFind(name);
    if (it != entries().constEnd() && it->unload)
        it->unload();
}

}  // namespace kopr
