#pragma once
// Forms of one subsystem are opened from another without a link-time dependency: each subsystem
// registers its forms by name when the program is wired, and callers show or unload them by
// name. A name nobody registered does nothing.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kopr {

struct FormEntry {
    // Creates the single instance if needed, shows it and brings it forward; returns it.
    std::function<QWidget*()> show;
    // Closes and releases the instance, if there is one.
    std::function<void()> unload;
};

void RegisterForm(const QString& name, FormEntry entry);
bool IsFormRegistered(const QString& name);
// Shows the form; nullptr when no such form is registered.
QWidget* ShowForm(const QString& name);
void UnloadForm(const QString& name);
// Every registered name, sorted.
QStringList RegisteredFormNames();

// A modal show by name: the subsystem that owns the form registers how to show it modally (with
// no owner form). ShowFormModal returns when the form is closed; a form registered without a
// modal show is shown as ShowForm shows it.
void RegisterModalShow(const QString& name, std::function<void()> showModal);
void ShowFormModal(const QString& name);

// Choice lists of one subsystem's form that another subsystem appends to. The subsystem owning
// the form registers a sink for it: the sink appends the items, in order and without clearing,
// at the end of the form's list named `list`, loading the form without showing it when it is
// not loaded. With no sink registered for the form, appending does nothing.
using FormListSink =
    std::function<void(const QString& list, const QStringList& items)>;
void RegisterFormListSink(const QString& form, FormListSink sink);
bool HasFormListSink(const QString& form);
void AppendToFormList(const QString& form, const QString& list, const QStringList& items);

}  // namespace kopr
