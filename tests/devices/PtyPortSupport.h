#pragma once

// A serial port opened on the far end of a fresh pseudo-terminal pair: what the program writes
// to the port is read from m_pty, and what is written to m_pty is the device's reply.

#include <string>

#include "DevicesTestSupport.h"
#include "engine/devices/SerialPort.h"

class LXPtyPortTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_pty.Open(error)) << error;
        ASSERT_EQ(m_port.OpenPort(m_pty.SlavePath().c_str(), nullptr), 0);
    }
    void TearDown() override
    {
        m_port.ClosePort();
        m_pty.Close();
        LXTempDirTest::TearDown();
    }

    LXPtyPair m_pty;
    wxSerialPort m_port;
};
