#pragma once
// Where an edition's list differs in design: a variant is a function that reshapes the list's
// design (ListDesign) before the form is built. The lists ask for the variant registered for the
// running edition (kopr::CurrentEdition()); a higher folder registers the variants, so the lists
// never name it. Keys and values are plain (no Qt object outlives the application).
#include "Edition.h"

class QString;

namespace kopr {

struct ListDesign;

using ListVariant = void (*)(ListDesign& design);

// Registers (or, with nullptr, removes) the variant of form `formName` for `edition`.
void RegisterListVariant(Edition edition, const QString& formName, ListVariant variant);
// The variant of `formName` for the running edition; nullptr when it has none.
ListVariant FindListVariant(const QString& formName);
// The design of `formName` as the running edition shows it: `design` reshaped by its variant.
ListDesign VariantOf(const QString& formName, ListDesign design);

}  // namespace kopr
