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
    // The instance if there is one, else nullptr. Given, with refill, for a form that reads its
    // lists or records when it is created.
    std::function<QWidget*()> existing = {};
    // Reads the lists or records of the instance whose load failed (SetLoadFailed) again into it,
    // as its creation reads them, touching nothing the clerk typed or chose in it. ShowForm runs
    // it before it shows such an instance.
    std::function<void()> refill = {};
};

void RegisterForm(const QString& name, FormEntry entry);
bool IsFormRegistered(const QString& name);
// Shows the form; nullptr when no such form is registered. A kept instance whose load failed is
// refilled first, where it stands (see FormEntry::refill).
QWidget* ShowForm(const QString& name);
void UnloadForm(const QString& name);
// Every registered name, sorted.
QStringList RegisteredFormNames();

// The mark of a form whose lists or records could not be read when it was created. The load that
// failed has told why; the form's next opening by name (ShowForm) reads them again into the
// standing form, keeping what the clerk has typed in it since. A later load of the form that
// succeeds clears the mark; one that fails again tells why once more and leaves the form as it
// is, still marked.
void SetLoadFailed(QWidget* form, bool failed);
bool LoadFailed(const QWidget* form);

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
