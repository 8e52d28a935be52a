// Payload sizes, field offsets and text capacities (in UTF-16 code units) of
// the definition records. Shared by the loader and the writer.
#pragma once

#include <cstddef>

namespace header_record {
constexpr size_t SIZE = 8;
constexpr size_t UNIT_COUNT = 0;
constexpr size_t VEHICLE_COUNT = 4;
}  // namespace header_record

namespace unit_record {
constexpr size_t SIZE = 56;
constexpr size_t METRIC_NAME = 0, NAME_CAPACITY = 8;
constexpr size_t IMPERIAL_NAME = 16;
constexpr size_t COEFFICIENTS = 32;  // six floats
}  // namespace unit_record

namespace vehicle_record {
constexpr size_t SIZE = 708;
constexpr size_t NAME = 0, NAME_CAPACITY = 64;
constexpr size_t DESCRIPTION = 128, DESCRIPTION_CAPACITY = 256;
constexpr size_t MANUFACTURER = 640, MANUFACTURER_CAPACITY = 32;
constexpr size_t PROTOCOL = 704;
}  // namespace vehicle_record

namespace module_record {
constexpr size_t SIZE = 200;
constexpr size_t NAME = 0, NAME_CAPACITY = 32;
constexpr size_t DESCRIPTION = 64, DESCRIPTION_CAPACITY = 64;
constexpr size_t RESERVED_A = 192;
constexpr size_t RESERVED_B = 196;
}  // namespace module_record

namespace named_value_record {
constexpr size_t SIZE = 40;
constexpr size_t NAME = 0, NAME_CAPACITY = 16;
constexpr size_t VALUE1 = 32;
constexpr size_t VALUE2 = 36;
}  // namespace named_value_record

namespace parameter_record {
constexpr size_t SIZE = 712;
constexpr size_t NAME = 0, NAME_CAPACITY = 64;
constexpr size_t DESCRIPTION = 128, DESCRIPTION_CAPACITY = 256;
constexpr size_t BITS = 640;
constexpr size_t DECIMALS = 644;
constexpr size_t ADDRESS = 648;
constexpr size_t MASK = 652;
constexpr size_t FLAGS = 656;
constexpr size_t COEFFICIENTS = 660;  // six floats
constexpr size_t UNIT = 684;
// 688..711 reserved: never read, written as fill bytes.
}  // namespace parameter_record

namespace group_record {
constexpr size_t FIXED_SIZE = 136;  // followed by 4 bytes per member
constexpr size_t NAME = 0, NAME_CAPACITY = 64;
constexpr size_t MEMBER_COUNT = 128;
constexpr size_t RESERVED = 132;
constexpr size_t MEMBERS = 136;
}  // namespace group_record

namespace trouble_code_record {
constexpr size_t SIZE = 12;
constexpr size_t CURRENT = 0;
constexpr size_t EXTRA = 4;
constexpr size_t HISTORY = 8;
}  // namespace trouble_code_record

namespace memory_map_record {
constexpr size_t FIXED_SIZE = 348;  // followed by the packed labels
constexpr size_t NAME = 0, NAME_CAPACITY = 32;
constexpr size_t DESCRIPTION = 64, DESCRIPTION_CAPACITY = 128;
constexpr size_t BASE_ADDRESS = 320;
constexpr size_t RESERVED_C = 324;
constexpr size_t ROWS = 328;
constexpr size_t COLUMNS = 332;
constexpr size_t ROW_AXIS = 336;
constexpr size_t COLUMN_AXIS = 340;
constexpr size_t CELL = 344;
constexpr size_t LABELS = 348;
}  // namespace memory_map_record
