#include "field_reading.h"

#include "numtext/number_text.h"

namespace orvane {

namespace {

// Room for 14 characters: the rest of a longer text is ignored.
constexpr std::size_t FieldBufferSize = 15;

} // namespace

float readFieldValue(DialogHandle& dialog, int id)
{
    return fieldValueFromText(dialog.itemText(id, FieldBufferSize));
}

std::int32_t readFieldCount(DialogHandle& dialog, int id)
{
    return fieldCountFromText(dialog.itemText(id, FieldBufferSize));
}

} // namespace orvane
