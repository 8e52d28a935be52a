/*
 * Reads up to the first newline, then trims trailing carriage returns and spaces; a stream that
 * failed to open leaves the line empty.
 */
#include "serial/FirstLine.h"

#include <fstream>

std::string FirstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}
