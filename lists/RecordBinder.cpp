/*
 * Holds every binder in one hash, created on first use and keyed by form name; an empty binder
 * removes its entry, and unknown names yield an empty function.
 */
#include "RecordBinder.h"

#include <QHash>

namespace kopr {
namespace {
QHash<QString, RecordBinder>& binders()
{
    static QHash<QString, RecordBinder> table;
    return table;
}
}  // namespace

void RegisterRecordBinder(const QString& formName, RecordBinder binder)
{
    if (binder)
        binders().insert(formName, std::move(binder));
    else
        binders().remove(formName);
}

RecordBinder FindRecordBinder(const QString& formName)
{
    return binders().value(formName);
}

}  // namespace kopr
