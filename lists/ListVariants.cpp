/*
 * Keeps the registered variants in a map keyed by edition and form name; every lookup uses only
 * the running edition.
 */
#include "ListVariants.h"

#include "frmMerchList.h"

#include <map>
#include <string>
#include <utility>

namespace kopr {

namespace {

std::map<std::pair<Edition, std::string>, ListVariant>& variants()
{
    // A function-local static is built on its first call, so registrations made from other files'
    // static initialisers find it ready.
    static std::map<std::pair<Edition, std::string>, ListVariant> table;
    return table;
}

}  // namespace

void RegisterListVariant(Edition edition, const QString& formName, ListVariant variant)
{
    const auto key = std::make_pair(edition, formName.toStdString());
    if (variant)
        variants()[key] = variant;
    else
        variants().erase(key);
}

ListVariant FindListVariant(const QString& formName)
{
    const auto it = variants().find(std::make_pair(CurrentEdition(), formName.toStdString()));
    return it == variants().end() ? nullptr : it->second;
}

ListDesign VariantOf(const QString& formName, ListDesign design)
{
    // With no variant registered, the design comes back exactly as it was passed.
    if (ListVariant variant = FindListVariant(formName))
        variant(design);
    return design;
}

}  // namespace kopr
