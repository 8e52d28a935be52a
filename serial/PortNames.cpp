#include "serial/PortNames.h"

#include <QDate>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

#include "platform/SettingsStore.h"
#include "serial/PortAliases.h"

namespace {

// Where the alias table lives: the program's settings store, group "Ports",
// one value "COM<n>" = device path per alias. Beside it, in groups of their
// own so that the table keeps its form: "PortsSeen", "COM<n>" = the date
// (yyyy-MM-dd) its device was last present, and "ProgramPorts", "COM<n>" =
// the path a program set for its own device.
constexpr const char* PORTS_GROUP = "Ports";
constexpr const char* PORTS_SEEN_GROUP = "PortsSeen";
constexpr const char* PROGRAM_PORTS_GROUP = "ProgramPorts";
constexpr const char* DEVICE_DIRECTORY = "/dev/";

// The table is read by the workers that reopen their ports as well as by the
// GUI thread. Settings objects are safe in any thread, but reading a file's
// time goes through the C library's time zone state, which it guards in a
// way the thread checker cannot see: one lock orders every use of the table.
std::recursive_mutex& PortTableMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

bool IsPortNumber(int nPort)
{
    return nPort >= FIRST_COM_PORT && nPort <= LAST_COM_PORT;
}

QString AliasKey(int nPort)
{
    return QStringLiteral("COM%1").arg(nPort);
}

// Removes every key of group that names nPort: keys written by hand may
// differ in letter case.
void RemovePortKeys(QSettings& settings, const char* group, int nPort)
{
    settings.beginGroup(group);
    for (const QString& key : settings.childKeys()) {
        if (PortNumberOfName(key.toStdString()) == nPort)
            settings.remove(key);
    }
    settings.endGroup();
}

bool WritePortValue(const char* group, int nPort, const QString& value)
{
    std::lock_guard lock(PortTableMutex());
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(group);
    settings.setValue(AliasKey(nPort), value);
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::string FamilyPath(int nPort)
{
    const PortFamily* family = FamilyOfPort(nPort);
    return family ? DEVICE_DIRECTORY + std::string(family->prefix) + std::to_string(nPort - family->firstPort)
                  : std::string();
}

int FamilyNumber(const std::string& path)
{
    const std::string directory = DEVICE_DIRECTORY;
    if (path.compare(0, directory.size(), directory) != 0)
        return 0;
    return FamilyPortOfName(path.substr(directory.size()));
}

}  // namespace

int PortNumberOfName(const std::string& name)
{
    constexpr std::string_view PREFIX = "COM";
    if (name.size() <= PREFIX.size())
        return 0;
    for (std::size_t i = 0; i < PREFIX.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != PREFIX[i])
            return 0;
    }
    int nPort = 0;
    for (char c : name.substr(PREFIX.size())) {
        if (c < '0' || c > '9')
            return 0;
        nPort = nPort * 10 + (c - '0');
        if (nPort > LAST_COM_PORT)
            return 0;
    }
    return IsPortNumber(nPort) ? nPort : 0;
}

const PortFamily* FamilyOfPort(int nPort)
{
    for (const PortFamily& family : PORT_FAMILIES) {
        if (nPort >= family.firstPort && nPort < family.firstPort + PORTS_PER_FAMILY)
            return &family;
    }
    return nullptr;
}

int FamilyPortOfName(const std::string& name)
{
    for (const PortFamily& family : PORT_FAMILIES) {
        const std::string prefix = family.prefix;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int k = std::stoi(digits);
        if (k < PORTS_PER_FAMILY)
            return family.firstPort + k;
    }
    return 0;
}

std::map<int, std::string> ReadPortAliases()
{
    std::map<int, std::string> aliases;
    std::lock_guard lock(PortTableMutex());
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    // Another process may have re-pointed a number a moment ago: the file
    // as it is on disk, not as this process last saw it.
    settings.sync();
    settings.beginGroup(PORTS_GROUP);
    for (const QString& key : settings.childKeys()) {
        const int nPort = PortNumberOfName(key.toStdString());
        const std::string path = settings.value(key).toString().toStdString();
        if (nPort != 0 && !path.empty())
            aliases[nPort] = path;
    }
    return aliases;
}

std::string PortPath(int nPort)
{
    if (!IsPortNumber(nPort))
        return {};
    const auto aliases = ReadPortAliases();
    if (auto it = aliases.find(nPort); it != aliases.end())
        return it->second;
    return FamilyPath(nPort);
}

int PortNumberOfPath(const std::string& path)
{
    if (path.empty())
        return 0;
    for (const auto& [nPort, aliasPath] : ReadPortAliases()) {
        if (aliasPath == path)
            return nPort;
    }
    if (const int nPort = FamilyNumber(path))
        return nPort;
    // A stable name such as /dev/serial/by-id/... links to a family device.
    std::error_code error;
    const auto target = std::filesystem::canonical(path, error);
    return error ? 0 : FamilyNumber(target.string());
}

std::int64_t PortTableStamp()
{
    std::lock_guard lock(PortTableMutex());
    const QString file = QSettings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION).fileName();
    struct stat info {};
    if (::stat(file.toLocal8Bit().constData(), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

bool SetPortAlias(int nPort, const std::string& path)
{
    if (!IsPortNumber(nPort) || path.empty())
        return false;
    std::lock_guard lock(PortTableMutex());
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    // The number's history goes with its old path.
    RemovePortKeys(settings, PORTS_SEEN_GROUP, nPort);
    RemovePortKeys(settings, PROGRAM_PORTS_GROUP, nPort);
    settings.sync();
    return WritePortValue(PORTS_GROUP, nPort, QString::fromStdString(path));
}

bool RemovePortAlias(int nPort)
{
    if (!IsPortNumber(nPort))
        return false;
    std::lock_guard lock(PortTableMutex());
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    for (const char* group : {PORTS_GROUP, PORTS_SEEN_GROUP, PROGRAM_PORTS_GROUP})
        RemovePortKeys(settings, group, nPort);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::map<int, long> ReadPortAliasSeenDays()
{
    std::map<int, long> days;
    std::lock_guard lock(PortTableMutex());
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(PORTS_SEEN_GROUP);
    for (const QString& key : settings.childKeys()) {
        const int nPort = PortNumberOfName(key.toStdString());
        const QDate date = QDate::fromString(settings.value(key).toString(), Qt::ISODate);
        if (nPort != 0 && date.isValid())
            days[nPort] = static_cast<long>(date.toJulianDay());
    }
    return days;
}

bool SetPortAliasSeen(int nPort, long day)
{
    if (!IsPortNumber(nPort))
        return false;
    return WritePortValue(PORTS_SEEN_GROUP, nPort, QDate::fromJulianDay(day).toString(Qt::ISODate));
}

bool SetProgramPortAlias(int nPort, const std::string& path)
{
    return SetPortAlias(nPort, path) && WritePortValue(PROGRAM_PORTS_GROUP, nPort, QString::fromStdString(path));
}

bool IsProgramPortAlias(int nPort)
{
    const auto aliases = ReadPortAliases();
    const auto alias = aliases.find(nPort);
    if (alias == aliases.end())
        return false;
    std::lock_guard lock(PortTableMutex());
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(PROGRAM_PORTS_GROUP);
    for (const QString& key : settings.childKeys()) {
        if (PortNumberOfName(key.toStdString()) == nPort && settings.value(key).toString().toStdString() == alias->second)
            return true;
    }
    return false;
}
