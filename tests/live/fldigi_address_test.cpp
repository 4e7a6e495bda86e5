#include "kestivo/fldigi_client.h"

#include <gtest/gtest.h>

namespace kestivo::live {
namespace {

struct AddressCase {
    const char* text;
    // An empty optional means the input must be rejected; shown is then unused.
    std::optional<FldigiAddress> address;
    const char* shown;
};

// gtest prints a failing case with this, showing only its quoted input.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class Addresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, ReadAsHostAndPort) {
    const auto got = ParseFldigiAddress(QString::fromUtf8(GetParam().text));
    ASSERT_EQ(got.has_value(), GetParam().address.has_value());
    // Without this return, a rejected input would dereference both empty optionals below.
    if (!got)
        return;
    EXPECT_EQ(got->host, GetParam().address->host);
    EXPECT_EQ(got->port, GetParam().address->port);
    // For example "::1" has no port, so it gets 7362 and is shown bracketed as "[::1]:7362".
    EXPECT_EQ(got->text(), GetParam().shown);
}

FldigiAddress At(const char* host, quint16 port) {
    return {QString::fromUtf8(host), port};
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Addresses,
    ::testing::Values(
        AddressCase{"", At("127.0.0.1", 7362), "127.0.0.1:7362"},
        AddressCase{"   ", At("127.0.0.1", 7362), "127.0.0.1:7362"},
        AddressCase{"127.0.0.1:7362", At("127.0.0.1", 7362), "127.0.0.1:7362"},
        AddressCase{" 192.168.1.20:7400 ", At("192.168.1.20", 7400), "192.168.1.20:7400"},
        AddressCase{"shack-pc", At("shack-pc", 7362), "shack-pc:7362"},
        AddressCase{"Shack-PC:1", At("shack-pc", 1), "shack-pc:1"},
        AddressCase{"localhost:65535", At("localhost", 65535), "localhost:65535"},
        AddressCase{"[::1]:7362", At("::1", 7362), "[::1]:7362"},
        AddressCase{"[::1]", At("::1", 7362), "[::1]:7362"},
        AddressCase{"::1", At("::1", 7362), "[::1]:7362"}, AddressCase{"host:0", std::nullopt, ""},
        AddressCase{"host:65536", std::nullopt, ""}, AddressCase{"host:", std::nullopt, ""},
        AddressCase{":7362", std::nullopt, ""}, AddressCase{"host:+80", std::nullopt, ""},
        AddressCase{"host:80x", std::nullopt, ""}, AddressCase{"host:000080", std::nullopt, ""},
        AddressCase{"[::1", std::nullopt, ""}, AddressCase{"[::1]7362", std::nullopt, ""},
        AddressCase{"[]:7362", std::nullopt, ""},
        // What would change the request's URL is no host.
        AddressCase{"evil/RPC2?x", std::nullopt, ""}, AddressCase{"user@host", std::nullopt, ""},
        AddressCase{"a b", std::nullopt, ""}, AddressCase{"host#frag:80", std::nullopt, ""}));

} // namespace
} // namespace kestivo::live
