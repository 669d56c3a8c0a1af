// The light a simulated back's exposure gathers: the light that falls while its shutter is open,
// each light counted for the time it was on.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CameraLibrarySupport.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXSimRigLight.h"

namespace {

// The mean signal (less the same shape's dark frame) of the chart's white end in a back's last
// frame, without noise.
double WhiteSignal(int handle)
{
    LXZpSimFrameShape shape;
    EXPECT_TRUE(LXZpSimLastFrame(handle, shape));
    shape.noise = false;
    const std::vector<std::uint16_t> lit = LXZpSimRenderFrame(shape);
    shape.closedShutter = true;
    const std::vector<std::uint16_t> dark = LXZpSimRenderFrame(shape);
    int w = 0, h = 0;
    EXPECT_TRUE(LXZpSimFrameSize(shape, w, h));
    double sum = 0;
    int n = 0;
    for (int y = h * 5 / 16; y < h * 7 / 16; ++y)
        for (int x = w * 96 / 100; x < w * 99 / 100; ++x, ++n) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            sum += double(lit[i]) - double(dark[i]);
        }
    return n > 0 ? sum / n : 0.0;
}

}  // namespace

class ShutterLight : public CameraLibrary {
protected:
    void SetUp() override
    {
        CameraLibrary::SetUp();
        LXSetDeviceClockSpeed(2);
        m_panel = m_lights.AddBridge(u"Vantik Panel SIM-1 Top", u"Lorvex Simulated Lights");
        char16_t path[256] = {};
        std::uint32_t size = sizeof path;
        m_bridge = m_lights.OpenByIndex(kLXMcpVendorId, kLXMcpProductId, 0, path, &size);
        ASSERT_NE(m_bridge, nullptr);
        // The panel's light against the darkened studio's stray light; the reference aperture.
        LXSimRigSetStudio(LXSimStudio::Dark);
        LXSimRigWire(nullptr, 8.0, {}, &m_lights);
        // Six channels at full level: the chart's white well exposed in 1/4 s, unclipped in 1 s.
        for (std::uint8_t c = 0; c < 6; ++c)
            Send(static_cast<std::uint8_t>(0xF0 + c), 255);
        Send(0xE0, 0x3F);
        m_handle = Open("R8068");
    }
    void TearDown() override
    {
        if (m_bridge != nullptr)
            m_lights.Close(m_bridge);
        LXSimRigReset();
        LXSimRigStudioFromEnvironment();
        CameraLibrary::TearDown();
    }

    // One transfer to the panel, as the program's light driver sends it.
    void Send(std::uint8_t command, std::uint8_t data)
    {
        const std::uint8_t transmit[2] = {command, data};
        std::uint8_t receive[2] = {};
        std::uint32_t a = 2, b = 0;
        ASSERT_EQ(m_lights.TransferSpi(m_bridge, transmit, receive, &a, &b, 0), 0);
    }

    // A capture released for ms; at switchMs of device time after the release (when not
    // negative) the panel is switched by `command` (A8 on, A0 off). Returns the white's signal.
    double Expose(int ms, int switchMs = -1, std::uint8_t command = 0)
    {
        Capture shot("shot", 1600u * 1200u, 0);
        const std::size_t before = m_events.Size();
        EXPECT_EQ(ZpdevCaptureImage(m_handle, &shot.request, &shot.completion), kZpdevOk);
        {
            // Device time stands still from the release to the switch and is then moved on to
            // the switch's moment, so that the switch falls exactly switchMs into the exposure
            // however busy the machine is.
            std::optional<LXDeviceClockHold> hold;
            if (switchMs >= 0)
                hold.emplace();
            const LXDeviceTimePoint released = LXDeviceNow();
            EXPECT_EQ(LXZpSimRelease(m_handle, ms), kZpdevOk);
            if (switchMs >= 0) {
                LXDeviceAdvanceTo(released + std::chrono::milliseconds(switchMs));
                Send(command, 0);
            }
        }
        EXPECT_TRUE(m_events.WaitFor(before + 1));
        return WhiteSignal(m_handle);
    }

    LXMcp2210Sim m_lights;
    std::shared_ptr<LXSimBridge> m_panel;
    LXMcp2210Handle m_bridge = nullptr;
    int m_handle = -1;
};

// Under a light that stays on, shots of 1/4, 1/2 and 1 s gather light as 1 : 2 : 4.
TEST_F(ShutterLight, TheExposureGathersLightForTheTimeTheShutterIsOpen)
{
    Send(0xA8, 0);
    const double quarter = Expose(250), half = Expose(500), whole = Expose(1000);
    ASSERT_GT(quarter, 100.0) << "the panel lights the chart";
    EXPECT_NEAR(half / quarter, 2.0, 0.04);
    EXPECT_NEAR(whole / quarter, 4.0, 0.08);
    EXPECT_LT(whole, 4095.0 - 200) << "unclipped";
}

// A light switched on or off while the shutter is open counts for the time it was on: switched
// off halfway, or on halfway, a shot gathers half the light of one lit throughout (with the
// studio's stray light throughout).
TEST_F(ShutterLight, ALightSwitchedInsideTheExposureCountsForTheTimeItWasOn)
{
    Send(0xA8, 0);
    const double lit = Expose(1000);
    Send(0xA0, 0);
    const double stray = Expose(1000);
    ASSERT_GT(lit, 20 * stray);
    struct Case {
        const char* name;
        std::uint8_t before, command;
    } const cases[] = {{"switched off halfway", 0xA8, 0xA0}, {"switched on halfway", 0xA0, 0xA8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Send(c.before, 0);
        const double half = Expose(1000, 500, c.command);
        EXPECT_NEAR((half - stray) / (lit - stray), 0.5, 0.02);
    }
}

// A light switched on for a loaded time (AC) goes dark by itself when its time is up, as the
// panels do, whatever comes later: switched on for a quarter and for half of a 1 s shot as the
// shutter opens, the shot gathers that share of the light it gathers lit throughout. The
// simulated panel used to stay lit until it was switched off.
TEST_F(ShutterLight, ATimedLightGoesDarkWhenItsTimeIsUp)
{
    Send(0xA8, 0);
    const double lit = Expose(1000);
    Send(0xA0, 0);
    const double stray = Expose(1000);
    ASSERT_GT(lit, 20 * stray);
    for (const std::uint8_t ticks : {53, 105}) {
        SCOPED_TRACE(std::to_string(ticks) + " ticks");
        Send(0xB0, 0);
        Send(0xC0, ticks);
        const double timed = Expose(1000, 0, 0xAC);
        Send(0xA0, 0);
        EXPECT_NEAR((timed - stray) / (lit - stray), ticks / 210.7481559536354, 0.02);
    }
}
