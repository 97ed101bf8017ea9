/*
 * Checks that TCP and serial endpoint texts are parsed and that DescribeEndpoint writes accepted
 * ones back in a fixed form, while refused texts give no value. A serial device without a speed
 * gets 9600. Ports and speeds that are zero or not numbers are refused, and an IPv6 host needs
 * brackets. The reconnect delays per attempt are pinned as well.
 */
#include "live/Endpoint.h"

#include <gtest/gtest.h>

#include "tests/TestFiles.h"
#include "tests/core/ScratchFolder.h"

namespace tarvik {
namespace {

struct EndpointCase {
    const char* name;
    const char* text;
    bool serial;
    const char* expected;  // written back, or nullptr when the text is refused
};

void PrintTo(const EndpointCase& c, std::ostream* os) { *os << c.name; }

class EndpointTest : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(EndpointTest, IsReadAndWrittenBack) {
    const auto& c = GetParam();
    const auto e = c.serial ? ParseSerialEndpoint(c.text) : ParseTcpEndpoint(c.text);
    if (!c.expected) {
        EXPECT_FALSE(e.has_value());
        return;
    }
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(DescribeEndpoint(*e), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EndpointTest,
    ::testing::Values(EndpointCase{"HostAndPort", "127.0.0.1:8001", false, "127.0.0.1:8001"},
                      EndpointCase{"NameAndPort", "localhost:8100", false, "localhost:8100"},
                      EndpointCase{"BracketedIpv6", "[::1]:8001", false, "[::1]:8001"},
                      EndpointCase{"Ipv6WithoutBrackets", "::1:8001", false, nullptr},
                      EndpointCase{"NoPort", "127.0.0.1", false, nullptr},
                      EndpointCase{"PortZero", "127.0.0.1:0", false, nullptr},
                      EndpointCase{"PortTooLarge", "127.0.0.1:65536", false, nullptr},
                      EndpointCase{"PortNotANumber", "127.0.0.1:kiss", false, nullptr},
                      EndpointCase{"DeviceAlone", "/dev/ttyUSB0", true, "/dev/ttyUSB0:9600"},
                      EndpointCase{"DeviceAndSpeed", "/dev/ttyUSB0:1200", true, "/dev/ttyUSB0:1200"},
                      EndpointCase{"WindowsPort", "COM3:19200", true, "COM3:19200"},
                      EndpointCase{"SpeedZero", "/dev/ttyS0:0", true, nullptr},
                      EndpointCase{"SpeedNotANumber", "/dev/ttyUSB0:abc", true, nullptr},
                      EndpointCase{"EmptyDevice", "", true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialEndpoint, TakesAColonIntoTheDeviceNameOnlyWhenThatDeviceExists) {
    tarvik::testing::ScratchFolder dir;
    // A real device path can contain colons, so the parser cannot simply split at the last one;
    // the text is taken whole here only because this file exists.
    const std::string device = (dir / "pci-0000:00:14.0-usb-0:2:1.0-port0").string();
    tarvik::testing::WriteBytes(device, "");
    const auto e = ParseSerialEndpoint(device);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->device, device);
    // The default is what the DeviceAlone case writes back as 9600.
    EXPECT_EQ(e->baud, kDefaultSerialSpeed);
    // The same shape without an existing file is split at the colon, and port0 is refused as a
    // speed.
    EXPECT_FALSE(ParseSerialEndpoint((dir / "missing:port0").string()).has_value());
}

TEST(Reconnect, WaitsOneTwoAndFourSecondsThenEveryFive) {
    std::vector<int> delays;
    // Attempts count from zero: 1, 2, 4, then the delay holds at 5 seconds.
    for (int attempt = 0; attempt < 8; ++attempt) delays.push_back(ReconnectDelaySeconds(attempt));
    EXPECT_EQ(delays, (std::vector<int>{1, 2, 4, 5, 5, 5, 5, 5}));
}

}  // namespace
}  // namespace tarvik
