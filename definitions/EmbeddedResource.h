// Data compiled into the executable under a numeric id, found at run time.
// The definitions library knows no particular resource: a library that
// carries one registers it during static initialisation.
#pragma once

#include <cstdint>
#include <span>

// The vehicle definitions blob.
constexpr int IDR_DEFINITIONS = 206;

// Registers `bytes` (static storage, never freed) under `id`; a later
// registration of the same id replaces the earlier one.
void RegisterEmbeddedResource(int id, std::span<const uint8_t> bytes);

// The bytes registered under `id`, or an empty span.
std::span<const uint8_t> FindEmbeddedResource(int id);

// Registers a resource when a static object of this type is constructed.
struct CEmbeddedResourceRegistration {
    CEmbeddedResourceRegistration(int id, std::span<const uint8_t> bytes) { RegisterEmbeddedResource(id, bytes); }
};
