// What the program can handle of a definition, whoever wrote it: the
// embedded source is held to these limits when the blob is generated, and a
// user's definitions file when it is read.
#pragma once

#include <cstdint>

#include "definitions/RecordLayout.h"

namespace definition_limits {

// The SSM1 link carries 16-bit addresses, high byte first: every byte a
// parameter or a map covers must lie in that space.
constexpr int64_t LAST_ADDRESS = 0xFFFF;

// A raw value is read into 32 bits.
constexpr int32_t MIN_BITS = 1;
constexpr int32_t MAX_BITS = 32;

// A memory map holds one byte per cell (read and written byte by byte).
constexpr int32_t MAX_MAP_CELL_BITS = 8;

// A float carries about seven significant digits; more decimals only show noise.
constexpr int32_t MAX_DECIMALS = 9;

// The flags a definition may carry; PARAM_AUXILIARY belongs to the auxiliary
// inputs' own channels, never to a definitions file.
constexpr int32_t DEFINITION_FLAGS = 0x1 | 0x4 | 0x8;

// The module tree keeps a group's or a map's position in the high 16 bits of
// its item data, and a map's cells cannot exceed the address space.
constexpr int64_t MAX_TREE_ENTRIES = 65536;
constexpr int64_t MAX_MEMORY_MAP_CELLS = 65536;

// Longest texts, in UTF-16 code units: a record field holds one less than its
// capacity (the terminator), and the settings store reads back no more.
constexpr int64_t MAX_UNIT_NAME = unit_record::NAME_CAPACITY - 1;
constexpr int64_t MAX_VEHICLE_NAME = vehicle_record::NAME_CAPACITY - 1;
constexpr int64_t MAX_VEHICLE_DESCRIPTION = vehicle_record::DESCRIPTION_CAPACITY - 1;
constexpr int64_t MAX_MANUFACTURER = vehicle_record::MANUFACTURER_CAPACITY - 1;
constexpr int64_t MAX_MODULE_NAME = module_record::NAME_CAPACITY - 1;
constexpr int64_t MAX_MODULE_DESCRIPTION = module_record::DESCRIPTION_CAPACITY - 1;
constexpr int64_t MAX_NAMED_VALUE_NAME = named_value_record::NAME_CAPACITY - 1;
constexpr int64_t MAX_PARAMETER_NAME = parameter_record::NAME_CAPACITY - 1;
constexpr int64_t MAX_PARAMETER_DESCRIPTION = parameter_record::DESCRIPTION_CAPACITY - 1;
constexpr int64_t MAX_GROUP_NAME = group_record::NAME_CAPACITY - 1;
constexpr int64_t MAX_MAP_NAME = memory_map_record::NAME_CAPACITY - 1;
constexpr int64_t MAX_MAP_DESCRIPTION = memory_map_record::DESCRIPTION_CAPACITY - 1;

}  // namespace definition_limits
