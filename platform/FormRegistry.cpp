/*
 * Keeps three name-keyed tables, each a function-local static built on its first use: form
 * entries, modal shows and list sinks. ShowForm looks up a name, refills a kept instance that
 * carries the load-failed mark, and then calls its show. Unload, modal shows and list appends go
 * through the entry they find in the same way. The load-failed mark is a dynamic property on the
 * form widget itself, so it goes away with the widget.
 */
#include "FormRegistry.h"

#include <QHash>
#include <QVariant>
#include <QWidget>

namespace kopr {
namespace {
QHash<QString, FormEntry>& entries()
{
    static QHash<QString, FormEntry> map;
    return map;
}

QHash<QString, std::function<void()>>& modalShows()
{
    static QHash<QString, std::function<void()>> map;
    return map;
}

QHash<QString, FormListSink>& listSinks()
{
    static QHash<QString, FormListSink> map;
    return map;
}

// The dynamic property name behind the load-failed mark, shared by SetLoadFailed and LoadFailed.
const char* const kLoadFailed = "koprLoadFailed";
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
    // Refill needs both hooks and a marked kept instance; with no instance yet, only show runs.
    if (it->existing && it->refill) {
        const QWidget* kept = it->existing();
        if (kept && LoadFailed(kept))
            it->refill();
    }
    return it->show();
}

void UnloadForm(const QString& name)
{
    const auto it = entries().constFind(name);
    if (it != entries().constEnd() && it->unload)
        it->unload();
}

QStringList RegisteredFormNames()
{
    QStringList names = entries().keys();
    names.sort();
    return names;
}

void SetLoadFailed(QWidget* form, bool failed)
{
    // An invalid QVariant removes the property rather than storing false.
    if (form)
        form->setProperty(kLoadFailed, failed ? QVariant(true) : QVariant());
}

bool LoadFailed(const QWidget* form)
{
    return form && form->property(kLoadFailed).toBool();
}

void RegisterModalShow(const QString& name, std::function<void()> showModal)
{
    modalShows().insert(name, std::move(showModal));
}

void ShowFormModal(const QString& name)
{
    const auto it = modalShows().constFind(name);
    if (it != modalShows().constEnd() && *it)
        (*it)();
    else
        ShowForm(name);
}

void RegisterFormListSink(const QString& form, FormListSink sink)
{
    // An empty sink unregisters the form instead of being stored as an empty callable.
    if (sink)
        listSinks().insert(form, std::move(sink));
    else
        listSinks().remove(form);
}

bool HasFormListSink(const QString& form)
{
    return listSinks().contains(form);
}

void AppendToFormList(const QString& form, const QString& list, const QStringList& items)
{
    const auto it = listSinks().constFind(form);
    if (it != listSinks().constEnd())
        (*it)(list, items);
}

}  // namespace kopr
