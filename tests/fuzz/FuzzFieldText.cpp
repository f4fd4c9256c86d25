// Text typed into date, number and flag fields.
#include "FuzzInput.h"

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Money.h"

// The same text goes into the date parser, the money parser and the parse of every field type.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    // Static, so the database and dataset are built once and shared by every input.
    static Database db;
    static Dataset dataset(db);
    // One calculated field for each of Int, Decimal, DateTime, Bit and Char, with the sizes 11 for
    // Decimal and 5 for Char.
    static const Field* fields[] = {
        &dataset.addCalculated(QStringLiteral("Cislo"), Schema::Type::Int, 0, {}),
        &dataset.addCalculated(QStringLiteral("Castka"), Schema::Type::Decimal, 11, {}),
        &dataset.addCalculated(QStringLiteral("Datum"), Schema::Type::DateTime, 0, {}),
        &dataset.addCalculated(QStringLiteral("Priznak"), Schema::Type::Bit, 0, {}),
        &dataset.addCalculated(QStringLiteral("Kod"), Schema::Type::Char, 5, {}),
    };
    const QString typed = fuzz::text(data, size);
    Field::parseDate(typed);
    Money::parse(typed);
    for (const Field* field : fields) {
        // A value that parses is formatted back, so the formatter only ever sees values the parser
        // accepted.
        const auto value = field->parse(typed);
        if (value)
            field->format(*value);
    }
    return 0;
}
