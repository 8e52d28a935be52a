// The first line of a small text file, as sysfs and /proc give their values:
// "4" for a UART's type, "FT232R USB UART" for a product, the program name of
// a process. Trailing carriage returns and spaces (some adapters pad their
// texts) are cut; empty when the file cannot be read.
#pragma once

#include <filesystem>
#include <string>

std::string FirstLine(const std::filesystem::path& file);
