#pragma once
// Forms of one subsystem are opened from another without a link-time dependency: each subsystem
// registers its forms by name when the program is wired, and callers show or unload them by
// name. A name nobody registered does nothing.
#include <QString>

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

}  // namespace kopr
