// Switches the C library to a real locale whose decimal separator is a comma
// (de_DE.UTF-8) for one scope, as a German desktop session does, and back.
#pragma once

#include <clocale>
#include <string>

class CCommaLocale {
public:
    CCommaLocale()
    {
        if (const char* pOld = std::setlocale(LC_ALL, nullptr))
            m_strOld = pOld;
        m_bActive = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CCommaLocale() { std::setlocale(LC_ALL, m_strOld.c_str()); }
    CCommaLocale(const CCommaLocale&) = delete;
    CCommaLocale& operator=(const CCommaLocale&) = delete;

    // False when the machine lacks the locale (build.sh generates it).
    bool IsActive() const { return m_bActive; }

    static constexpr const char* MISSING = "the de_DE.UTF-8 locale is not installed (build.sh generates it)";

private:
    std::string m_strOld = "C";
    bool m_bActive = false;
};
