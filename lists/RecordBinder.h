#pragma once
// The lists hand a row to its editor without knowing the editor's class: an editor registers a
// binder under its form name, and a list's edit step calls the binder with the row's ID. The
// binder binds the whole record (boxes, side grid, combos) and shows the editor.
#include <QString>

#include <functional>

namespace kopr {

// Binds row `id` to the editor and shows it; false with a description in *error on failure.
using RecordBinder = std::function<bool(qint64 id, QString* error)>;

// Registers (or replaces) the binder of the editor named formName; an empty binder removes it.
void RegisterRecordBinder(const QString& formName, RecordBinder binder);
// The binder registered for formName, or an empty function when there is none.
RecordBinder FindRecordBinder(const QString& formName);

}  // namespace kopr
