// Millisecond clock of the program: monotonic, truncated to 32 bits, so it
// wraps after 49.7 days exactly as the original counter does. Differences are
// taken in unsigned 32-bit arithmetic.
#pragma once

#include <cstdint>

std::uint32_t GetTickCount();
