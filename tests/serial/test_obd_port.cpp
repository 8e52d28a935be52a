/*
 * Runs COBDPort against a pseudo-terminal. The fixture's CPseudoTerminal plays the device and the
 * port opens its slave by path. The tests read the resulting termios flags and line speed through
 * the test's own slave descriptor. They cover which opens are refused, what Configure sets and
 * keeps, restoring the device's settings on Close or destruction, and the errno each failure
 * leaves for GetLastError.
 */
#include <gtest/gtest.h>

#include <termios.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "PseudoTerminal.h"
#include "serial/COBDPort.h"
#include "serial/KernelTermios.h"

namespace {

// The mode most tests configure: 1953 baud, even parity, 8 data bits and 1 stop bit.
const char* const VEHICLE_MODE = "baud=1953 parity=E data=8 stop=1";
// The values follow the field order of COMMTIMEOUTS, so the tests read 200 back as
// ReadIntervalTimeout and 500 as WriteTotalTimeoutConstant.
const COMMTIMEOUTS VEHICLE_TIMEOUTS{200, 100, 500, 200, 500};

class ObdPort : public testing::Test {
protected:
    // Every test needs the pseudo-terminal, so a failure here ends the test before its body runs.
    void SetUp() override { ASSERT_TRUE(m_pty.IsValid()); }
    CPseudoTerminal m_pty;
};

TEST_F(ObdPort, MissingDeviceFailsAndStaysClosed)
{
    COBDPort port;
    EXPECT_FALSE(port.OpenPath("/dev/no-such-serial-device", true));
    EXPECT_FALSE(port.IsOpen());
    // -1 is the handle a closed port reports.
    EXPECT_EQ(port.GetHandle(), -1);
    // and may be opened later
    EXPECT_TRUE(port.OpenPath(m_pty.SlavePath(), true));
}

TEST_F(ObdPort, NonTerminalIsRefused)
{
    COBDPort port;
    EXPECT_FALSE(port.OpenPath("/dev/null", true));
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(ObdPort, SecondOpenOnAnOpenPortKeepsTheFirst)
{
    CPseudoTerminal other;
    COBDPort port;
    ASSERT_TRUE(port.OpenPath(m_pty.SlavePath(), true));
    const int handle = port.GetHandle();
    // Opening a second path on a port that is already open is refused, and GetHandle shows the
    // first descriptor is still in place.
    EXPECT_FALSE(port.OpenPath(other.SlavePath(), false));
    EXPECT_EQ(port.GetHandle(), handle);
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(ObdPort, OpenIsExclusiveUntilClosed)
{
    COBDPort first;
    COBDPort second;
    ASSERT_TRUE(first.OpenPath(m_pty.SlavePath(), true));
    // A second COBDPort is refused the same slave until the first one closes;
    // FailuresKeepTheirReason shows that this refusal sets EBUSY.
    EXPECT_FALSE(second.OpenPath(m_pty.SlavePath(), true));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(first.Close());
    EXPECT_TRUE(second.OpenPath(m_pty.SlavePath(), true));
}

TEST_F(ObdPort, ConfigureSetsTheVehicleLine)
{
    COBDPort port;
    ASSERT_TRUE(port.OpenPath(m_pty.SlavePath(), true));
    ASSERT_TRUE(port.Configure(VEHICLE_MODE, &VEHICLE_TIMEOUTS, 0));

    termios tio {};
    ASSERT_EQ(tcgetattr(m_pty.Slave(), &tio), 0);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // (a pseudo-terminal drops the parity bits; the port keeps them in its DCB)
    EXPECT_FALSE(tio.c_cflag & (PARODD | CSTOPB | CRTSCTS));
    // The receiver is on and the modem lines are ignored.
    EXPECT_EQ(tio.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    // With PARMRK and INPCK, a byte with a parity error reaches the reader prefixed by 0xFF 0x00,
    // which is the form the parity-mark tests decode.
    EXPECT_EQ(tio.c_iflag & (PARMRK | INPCK), static_cast<tcflag_t>(PARMRK | INPCK));
    EXPECT_FALSE(tio.c_iflag & (IGNPAR | IGNBRK | BRKINT | ISTRIP | IXON | ICRNL));
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(tio.c_oflag & OPOST);
    // With VMIN and VTIME both zero, read() returns at once with whatever is queued.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
    std::uint32_t baud = 0;
    // The rate is read back with GetLineSpeed, not from the termios speed fields.
    ASSERT_TRUE(GetLineSpeed(m_pty.Slave(), baud));
    EXPECT_EQ(baud, 1953u);

    EXPECT_EQ(port.GetDCB().BaudRate, 1953u);
    EXPECT_EQ(port.GetDCB().Parity, 'E');
    EXPECT_EQ(port.GetTimeouts().ReadIntervalTimeout, 200u);
    EXPECT_EQ(port.GetTimeouts().WriteTotalTimeoutConstant, 500u);
}

TEST_F(ObdPort, ConfigureWithoutTimeOutsSetsAllToOneHundred)
{
    COBDPort port;
    ASSERT_TRUE(port.OpenPath(m_pty.SlavePath(), true));
    // The time-out pointer is null, so all five fields are set to 100, as the loop checks.
    ASSERT_TRUE(port.Configure("baud=9600 parity=N data=8 stop=1", nullptr, 0));
    const COMMTIMEOUTS& t = port.GetTimeouts();
    for (std::uint32_t value : {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                                t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant})
        EXPECT_EQ(value, 100u);
}

TEST_F(ObdPort, BadModeStringAppliesNothing)
{
    COBDPort port;
    ASSERT_TRUE(port.OpenPath(m_pty.SlavePath(), true));
    termios before {};
    ASSERT_EQ(tcgetattr(m_pty.Slave(), &before), 0);
    // parity=Z is refused before anything is applied: the terminal's flags are unchanged, and
    // ReadIntervalTimeout keeps the 0 it had before Configure.
    EXPECT_FALSE(port.Configure("baud=1953 parity=Z", &VEHICLE_TIMEOUTS, 0));
    termios after {};
    ASSERT_EQ(tcgetattr(m_pty.Slave(), &after), 0);
    EXPECT_EQ(before.c_cflag, after.c_cflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(port.GetTimeouts().ReadIntervalTimeout, 0u);
}

TEST_F(ObdPort, CloseRestoresWhatTheDeviceHad)
{
    // The settings are taken before the port opens. Close must then restore every termios field,
    // the control characters and the line speed, even after SetBreak and Purge.
    termios before {};
    ASSERT_EQ(tcgetattr(m_pty.Slave(), &before), 0);
    std::uint32_t baudBefore = 0;
    ASSERT_TRUE(GetLineSpeed(m_pty.Slave(), baudBefore));

    COBDPort port;
    ASSERT_TRUE(port.OpenPath(m_pty.SlavePath(), true));
    ASSERT_TRUE(port.Configure(VEHICLE_MODE, &VEHICLE_TIMEOUTS, 0));
    EXPECT_TRUE(port.SetBreak());
    EXPECT_TRUE(port.Purge());
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpen());

    termios after {};
    ASSERT_EQ(tcgetattr(m_pty.Slave(), &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(0, std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc));
    std::uint32_t baudAfter = 0;
    ASSERT_TRUE(GetLineSpeed(m_pty.Slave(), baudAfter));
    EXPECT_EQ(baudAfter, baudBefore);
    // the object's own time-outs are back to those it had before Open
    EXPECT_EQ(port.GetTimeouts().ReadIntervalTimeout, 0u);
}

TEST_F(ObdPort, CloseOfAVanishedDeviceStillCloses)
{
    COBDPort port;
    ASSERT_TRUE(port.OpenPath(m_pty.SlavePath(), true));
    ASSERT_TRUE(port.Configure(VEHICLE_MODE, &VEHICLE_TIMEOUTS, 0));
    // Closing the master makes the slave see a hang-up. Close then returns false but still
    // releases the descriptor.
    m_pty.CloseMaster();
    EXPECT_FALSE(port.Close());  // the settings could not be put back
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetHandle(), -1);
}

TEST_F(ObdPort, OperationsOnAClosedPortFail)
{
    COBDPort port;
    // Each of these calls needs an open port; FailuresKeepTheirReason shows that each one leaves
    // EBADF.
    EXPECT_FALSE(port.Configure(VEHICLE_MODE, nullptr, 0));
    EXPECT_FALSE(port.Purge());
    EXPECT_FALSE(port.SetBreak());
    EXPECT_FALSE(port.Close());
}

// Callers tell a missing port from one in use or refused by the errno kept.
TEST_F(ObdPort, FailuresKeepTheirReason)
{
    {
        COBDPort port;
        // A new port has no error: code 0 and empty text.
        EXPECT_EQ(port.GetLastError(), 0);
        EXPECT_EQ(port.GetLastErrorText(), "");
        EXPECT_FALSE(port.OpenPath("/dev/no-such-serial-device", true));
        EXPECT_EQ(port.GetLastError(), ENOENT);
        // The text is the standard message for the errno that was kept.
        EXPECT_EQ(port.GetLastErrorText(), std::generic_category().message(ENOENT));
        // a later success leaves the reason of the last failure readable
        ASSERT_TRUE(port.OpenPath(m_pty.SlavePath(), true));
        EXPECT_EQ(port.GetLastError(), ENOENT);
        // Opening an already open port sets EBUSY, the same code a second object gets for a slave
        // the first one holds.
        EXPECT_FALSE(port.OpenPath(m_pty.SlavePath(), true));
        EXPECT_EQ(port.GetLastError(), EBUSY);
        EXPECT_FALSE(port.Configure("baud=1953 parity=Z", nullptr, 0));
        // A refused mode string sets EINVAL.
        EXPECT_EQ(port.GetLastError(), EINVAL);

        COBDPort second;
        EXPECT_FALSE(second.OpenPath(m_pty.SlavePath(), true));
        EXPECT_EQ(second.GetLastError(), EBUSY);
        EXPECT_FALSE(second.GetLastErrorText().empty());
    }
    // Both ports above were destroyed at the closing brace. /dev/null then fails with ENOTTY
    // because it is not a terminal.
    COBDPort notATerminal;
    EXPECT_FALSE(notATerminal.OpenPath("/dev/null", true));
    EXPECT_EQ(notATerminal.GetLastError(), ENOTTY);

    COBDPort closed;
    // All four calls run while the list is built, so the loop checks each result against the EBADF
    // left by the last call.
    for (bool bResult : {closed.Configure(VEHICLE_MODE, nullptr, 0), closed.Purge(), closed.SetBreak(), closed.Close()}) {
        EXPECT_FALSE(bResult);
        EXPECT_EQ(closed.GetLastError(), EBADF);
    }
}

TEST_F(ObdPort, DestructionRestoresAndReleases)
{
    termios before {};
    ASSERT_EQ(tcgetattr(m_pty.Slave(), &before), 0);
    {
        COBDPort port;
        ASSERT_TRUE(port.OpenPath(m_pty.SlavePath(), true));
        ASSERT_TRUE(port.Configure(VEHICLE_MODE, &VEHICLE_TIMEOUTS, 0));
    }
    termios after {};
    ASSERT_EQ(tcgetattr(m_pty.Slave(), &after), 0);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    COBDPort again;
    EXPECT_TRUE(again.OpenPath(m_pty.SlavePath(), true));
}

}  // namespace
