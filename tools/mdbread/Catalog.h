#pragma once
// The catalog of an Access file: the system table MSysObjects, defined on page 2, with a row for
// each object of the file. Of each row only the object's Id (its definition page in the low three
// bytes), Name and Type (1 a local table) are read, through the same row walk and bounds as any
// table's rows; the rest (the objects' property blobs among it) is never read.
#include "Pages.h"
#include "Text.h"

#include <cstdint>
#include <string>

namespace kopr::mdb {

enum class Lookup {
    Found,    // *definitionPage is the table's
    Absent,   // the whole catalog was read; it names no local table of that name
    Damaged,  // not found in a catalog that is damaged or lost rows (why in *problem)
};

// Looks up the local table `name` (compared without regard to ASCII case, as the first such row
// of the catalog names it). A page, slot or row of the catalog that cannot be read is passed
// over, and the lookup goes on, as is a page past the end of the file: a table whose row lies
// before the cut is found. A row that reads but lacks its Id, a known Type or a Name is damaged
// too. Absent only when no row was damaged or missing and the catalog held every row its
// definition counts.
Lookup FindTable(const PageSource& pages, const TextDecoder& text, const std::string& name,
                 uint32_t* definitionPage, std::string* problem);

}  // namespace kopr::mdb
