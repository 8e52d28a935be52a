// A symbolic link that stands for a serial device's stable name, as
// /dev/serial/by-id does for a USB adapter: pointing it at another terminal
// is what the kernel and udev do when the adapter is plugged in again.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class CDeviceLink {
public:
    CDeviceLink()
        : m_path(std::filesystem::temp_directory_path() / ("vorneth-link-" + std::to_string(::getpid())))
    {
        std::filesystem::remove(m_path);
    }
    ~CDeviceLink()
    {
        std::error_code error;
        std::filesystem::remove(m_path, error);
    }
    CDeviceLink(const CDeviceLink&) = delete;
    CDeviceLink& operator=(const CDeviceLink&) = delete;

    std::string Path() const { return m_path.string(); }

    // The adapter is unplugged: its stable name goes, as udev removes it, so
    // that nothing opens a terminal another program takes meanwhile.
    void Remove()
    {
        std::error_code error;
        std::filesystem::remove(m_path, error);
    }

    // Points the link at target in one step (a new link renamed over the old).
    bool PointAt(const std::string& target)
    {
        const std::filesystem::path next = m_path.string() + ".next";
        std::error_code error;
        std::filesystem::remove(next, error);
        std::filesystem::create_symlink(target, next, error);
        if (!error)
            std::filesystem::rename(next, m_path, error);
        return !error;
    }

private:
    std::filesystem::path m_path;
};
