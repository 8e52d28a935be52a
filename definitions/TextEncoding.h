// UTF-8 <-> UTF-16 for definition texts (files and terminals are UTF-8,
// the definitions are UTF-16).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "definitions/Definitions.h"

// A lone surrogate becomes U+FFFD.
std::string ToUtf8(const DefString& text);
// One character appended as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// None for malformed UTF-8.
std::optional<DefString> FromUtf8(std::string_view text);
// Whether the text is well-formed UTF-8, without converting it.
bool IsUtf8(std::string_view text);

// A text from a file as a message quotes it: at most 40 characters, control
// characters and bytes that are no character as '?', "..." when cut. Text
// that is not UTF-8 is read as Windows-1252.
std::string ShortenForMessage(std::string_view text);
