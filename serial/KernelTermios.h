// The kernel's own termios2 record, which carries any baud rate (BOTHER).
// Its header clashes with <termios.h>, so it is reached only through here.
#pragma once

#include <cstdint>

// The whole line state of a tty, speeds included, kept opaque.
struct KernelTermios {
    alignas(8) unsigned char bytes[64];
};

bool SaveKernelTermios(int fd, KernelTermios& state);
bool RestoreKernelTermios(int fd, const KernelTermios& state);

// Sets input and output speed to exactly baud bits per second (the UART
// driver picks its nearest divisor). False when the driver refuses.
bool SetLineSpeed(int fd, std::uint32_t baud);
// The output speed in force.
bool GetLineSpeed(int fd, std::uint32_t& baud);
