// Follows the real fldigi. fldigi_smoke.sh starts it (under Xvfb, with a
// prepared configuration so that no first-start wizard appears) and passes
// its address in KESTIVO_FLDIGI_ADDRESS; without it the test is skipped.
#include "kestivo/decoder.h"
#include "kestivo/fldigi_client.h"
#include "kestivo/line_maker.h"
#include "kestivo/xmlrpc.h"

#include "source_log.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

namespace kestivo::live {
namespace {

using namespace std::chrono_literals;
using test::SourceLog;

class RealFldigi : public ::testing::Test {
protected:
    void SetUp() override {
        const QString text = qEnvironmentVariable("KESTIVO_FLDIGI_ADDRESS");
        if (text.isEmpty())
            GTEST_SKIP() << "KESTIVO_FLDIGI_ADDRESS not set; run through fldigi_smoke.sh";
        const auto address = ParseFldigiAddress(text);
        ASSERT_TRUE(address.has_value());
        address_ = *address;
    }

    // Asks fldigi directly, for what the test makes it do.
    QVariant Call(const QString& method, const QVariantList& params = {}) {
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QNetworkRequest request(QUrl("http://" + address_.text() + "/RPC2"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml"));
        request.setTransferTimeout(5000);
        QNetworkReply* reply = network.post(request, xmlrpc::MethodCall(method, params));
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            done.wait(10000);
        const xmlrpc::Response response = xmlrpc::ParseResponse(reply->readAll());
        delete reply;
        EXPECT_EQ(response.kind, xmlrpc::Response::Kind::Value)
            << method.toStdString() << ": " << response.problem.toStdString()
            << response.faultString.toStdString();
        return response.value;
    }

    FldigiAddress address_;
};

TEST_F(RealFldigi, FollowsItsReceiveTextThroughARestartOfThePane) {
    FldigiClient client(address_);
    SourceLog log(client);
    client.start();
    // fldigi may still be starting; its first text (a banner) is the first pass.
    ASSERT_TRUE(log.waitFor([&] { return log.passes == 1; }, 60s)) << client.status().toStdString();
    EXPECT_EQ(client.status(), "following fldigi at " + address_.text());

    // What fldigi sends shows in its receive pane as well; a fast mode keeps
    // the test short.
    Call("modem.set_by_name", {QStringLiteral("BPSK250")});
    Call("text.add_tx", {QStringLiteral("RU2VEZ M2 1A2 3F4 S1 80 40 C0 FF^r")});
    Call("main.tx");
    ASSERT_TRUE(log.waitFor([&] { return log.passText.contains("S1 80 40 C0 FF"); }, 60s))
        << log.passText.toStdString();
    EXPECT_EQ(log.passes, 1);

    // The text as the window will get it: broken into lines, decoded.
    std::u16string lines = MakeLines(log.passText.toStdU16String());
    std::u16string crlf;
    for (char16_t c : lines)
        crlf += c == u'\n' ? std::u16string(u"\r\n") : std::u16string(1, c);
    TelemetryState state;
    DecodeTelemetryText(state, crlf);
    EXPECT_EQ(state.M2Count, 1);
    EXPECT_EQ(state.S1Count, 1);
    EXPECT_DOUBLE_EQ(state.M2Table.Record(1).field[1], 1012);

    // Clearing the pane starts a new pass.
    Call("text.clear_rx");
    ASSERT_TRUE(log.waitFor([&] { return log.passes == 2; }, 30s));

    // fldigi ends: retried quietly.
    Call("fldigi.terminate", {0});
    ASSERT_TRUE(log.waitForStatus("fldigi at " + address_.text() + " not reachable, retrying"));
}

} // namespace
} // namespace kestivo::live
