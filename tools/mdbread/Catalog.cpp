#include "Catalog.h"

#include "Definition.h"
#include "Rows.h"
#include "Values.h"

#include <optional>
#include <vector>

namespace kopr::mdb {
namespace {

constexpr uint32_t kCatalogPage = 2;
constexpr int64_t kLocalTable = 1;
constexpr uint32_t kPageBits = 0x00FFFFFF;  // of an object's Id: its definition page

// The catalog's column `name` of `kind`; -1 (and why in *problem) when it lacks it.
int CatalogColumn(const Definition& catalog, const char* name, int kind, std::string* problem)
{
    for (size_t i = 0; i < catalog.columns.size(); ++i) {
        const Column& column = catalog.columns[i];
        if (g_ascii_strcasecmp(column.name.c_str(), name) != 0)
            continue;
        if (column.kind != kind || column.calculated) {
            *problem = std::string("its column ") + name + " is of kind " + std::to_string(column.kind);
            return -1;
        }
        return int(i);
    }
    *problem = std::string("it has no column ") + name;
    return -1;
}

// Access numbers its objects' types from 1 up (1 a local table, 5 a query, 8 a relationship, ...)
// and those of its own documents from -32768 up (forms, reports, modules, ...); a type outside
// both ranges is a damaged row.
bool KnownType(int64_t type)
{
    return (type >= 1 && type <= 15) || (type >= -32768 && type <= -32753);
}

// Why a catalog row that reads is damaged all the same: every object has an Id, a known type
// and a name of valid text (nameValid: no lone UTF-16 surrogate) without control characters.
// Empty when it is whole.
std::string RowDamage(const Cell& id, const Cell& name, bool nameValid, const Cell& type)
{
    if (type.type != Cell::Whole || !KnownType(type.whole))
        return type.type == Cell::Whole ? "has an unknown Type " + std::to_string(type.whole) : "has no Type";
    if (name.type != Cell::Text || name.text.empty())
        return "has no Name";
    if (!nameValid)
        return "has a Name that is no valid UTF-16";
    for (const char c : name.text)
        if (static_cast<unsigned char>(c) < 0x20)
            return "has a control character in its Name";
    if (id.type != Cell::Whole)
        return "has no Id";
    return std::string();
}

}  // namespace

Lookup FindTable(const PageSource& pages, const TextDecoder& text, const std::string& name,
                 uint32_t* definitionPage, std::string* problem)
{
    const auto damaged = [problem](const std::string& why) {
        *problem = "the catalog: " + why;
        return Lookup::Damaged;
    };
    Definition catalog;
    std::string why;
    if (!ReadDefinition(pages, kCatalogPage, text, &catalog, &why))
        return damaged(why);
    const int idAt = CatalogColumn(catalog, "Id", kLong, &why);
    const int nameAt = idAt < 0 ? -1 : CatalogColumn(catalog, "Name", kText, &why);
    const int typeAt = nameAt < 0 ? -1 : CatalogColumn(catalog, "Type", kInt, &why);
    if (typeAt < 0)
        return damaged(why);
    std::vector<uint32_t> dataPages;
    // A file cut inside the catalog's pages still finds a table whose row lies before the cut.
    if (!TablePages(pages, catalog, &dataPages, &why, PastEnd::Skip))
        return damaged("its pages cannot be found: " + why);

    // Id, Name and Type are no long values: the reader never reads a long-value page here.
    RowsRead taken(pages);
    ValueReader values(pages, text, taken);
    RowWalk walk(pages, catalog, std::move(dataPages), taken);
    std::vector<Field> fields;
    Cell id;
    Cell objectName;
    Cell type;
    std::string damage;  // why the first damaged page, slot or row is
    uint64_t rowsRead = 0;
    Bytes row;
    for (;;) {
        if (!walk.next(&row, &why)) {
            if (why.empty())
                break;
            if (damage.empty())
                damage = why;
            why.clear();
            continue;
        }
        ++rowsRead;
        if (!CrackRow(catalog, pages.jet3(), row, &fields, &why)
            || !values.read(catalog.columns[size_t(typeAt)], fields[size_t(typeAt)], &type, &why)
            || !values.read(catalog.columns[size_t(nameAt)], fields[size_t(nameAt)], &objectName, &why)
            || !values.read(catalog.columns[size_t(idAt)], fields[size_t(idAt)], &id, &why)) {
            if (damage.empty())
                damage = "row " + std::to_string(rowsRead) + " " + why;
            why.clear();
            continue;
        }
        // The Name read again for its validity alone: a reading of values makes a lone
        // surrogate U+FFFD, as text a table holds may have one.
        bool nameValid = true;
        const Field& nameField = fields[size_t(nameAt)];
        std::string again;
        if (!nameField.null && !nameField.outside)
            text.decode(nameField.bytes.data, nameField.bytes.size, &again, &nameValid);
        const std::string rowDamage = RowDamage(id, objectName, nameValid, type);
        if (!rowDamage.empty()) {
            if (damage.empty())
                damage = "row " + std::to_string(rowsRead) + " " + rowDamage;
            continue;
        }
        if (type.type == Cell::Whole && type.whole == kLocalTable && objectName.type == Cell::Text
            && id.type == Cell::Whole && g_ascii_strcasecmp(objectName.text.c_str(), name.c_str()) == 0) {
            *definitionPage = uint32_t(id.whole) & kPageBits;
            // The catalog's pages past a cut held nothing of this table: a cut that matters to
            // its reading is the one the table's own pages meet.
            pages.forgetMissingPage();
            return Lookup::Found;
        }
    }
    if (!damage.empty())
        return damaged(damage);
    if (const std::optional<uint64_t> missing = pages.missingPage())
        return damaged("its page " + std::to_string(*missing) + " lies past the end of the file");
    // As for any table, the definition's count may lag the rows, never run ahead of them.
    if (rowsRead < catalog.rowCount)
        return damaged("it holds " + std::to_string(catalog.rowCount) + " rows, " + std::to_string(rowsRead)
                       + " could be read");
    return Lookup::Absent;
}

}  // namespace kopr::mdb
