// The bounds the log reader keeps to, so that no file makes it hang or run
// out of memory: each refusal says the bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A log's columns take about one and a half times its size in memory; two
// GiB of text is some thirty million rows of twelve channels.
inline constexpr std::uint64_t MAX_LOG_BYTES = std::uint64_t{2} << 30;
inline constexpr const char* MAX_LOG_BYTES_TEXT = "2 GiB";
// Far longer than a row of the widest real log; a line past it is no row.
inline constexpr std::size_t MAX_LINE_BYTES = std::size_t{1} << 20;
inline constexpr const char* MAX_LINE_BYTES_TEXT = "1 MiB";
// More channels than any logger writes and a viewer can show as strips.
inline constexpr std::size_t MAX_LOG_COLUMNS = 1000;

inline std::string TooManyColumns(std::size_t columns)
{
    return "the header has " + std::to_string(columns) + " columns; the reader takes at most " +
           std::to_string(MAX_LOG_COLUMNS);
}
