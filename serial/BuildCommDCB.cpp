// The mode string parser: "key=value" pairs separated by blanks, keys and
// letter values in any case, applied on top of the settings given.
#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>

#include "serial/COBDPort.h"

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Decimal digits only, no sign, no overflow of 32 bits.
bool ParseUnsigned(const std::string& text, std::uint32_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (result > UINT32_MAX)
        return false;
    value = static_cast<std::uint32_t>(result);
    return true;
}

bool ApplyPair(const std::string& key, const std::string& value, DCB& dcb)
{
    std::uint32_t number = 0;
    if (key == "baud") {
        if (!ParseUnsigned(value, number) || number == 0)
            return false;
        dcb.BaudRate = number;
        return true;
    }
    if (key == "parity") {
        const std::string letter = Lower(value);
        if (letter.size() != 1 || std::string("neoms").find(letter[0]) == std::string::npos)
            return false;
        dcb.Parity = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
        return true;
    }
    if (key == "data") {
        if (!ParseUnsigned(value, number) || number < 5 || number > 8)
            return false;
        dcb.ByteSize = static_cast<std::uint8_t>(number);
        return true;
    }
    if (key == "stop") {
        // One and a half stop bits exist only with 5 data bits and termios
        // cannot set them, so only 1 and 2 are accepted.
        if (!ParseUnsigned(value, number) || (number != 1 && number != 2))
            return false;
        dcb.StopBits = static_cast<std::uint8_t>(number);
        return true;
    }
    return false;
}

}  // namespace

bool BuildCommDCB(const std::string& mode, DCB& dcb)
{
    DCB result = dcb;
    std::istringstream pairs(mode);
    std::string pair;
    bool bAny = false;
    while (pairs >> pair) {
        const auto equals = pair.find('=');
        if (equals == std::string::npos || equals == 0)
            return false;
        if (!ApplyPair(Lower(pair.substr(0, equals)), pair.substr(equals + 1), result))
            return false;
        bAny = true;
    }
    // A string that names nothing is a caller's mistake, not a request to
    // keep the port as it is.
    if (!bAny)
        return false;
    dcb = result;
    return true;
}
