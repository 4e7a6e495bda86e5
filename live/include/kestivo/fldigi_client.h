// Follows fldigi's receive text through its XML-RPC server (HTTP POST to
// /RPC2, on by default in fldigi at 127.0.0.1:7362).
//
// Every half second it asks `text.get_rx_length` and, when the length
// changed, `text.get_rx(start, length)` for the bytes from a little before
// the read position to the end (base64). These only read: fldigi's receive
// buffer stays as it is for every other client (`rx.get_data`, which
// empties it, is never called). The first text read begins the text. The
// bytes before the read position are asked for again because fldigi shows
// its pane as wrapped and re-wraps words already read (FldigiRxText, which
// reads its line feeds as layout). When the characters read are still
// there, the text behind them is new; when they are not (the receive pane
// cleared, fldigi restarted, also while it was not reachable), the text begins
// again with the whole text (a new pass: TextSource decides).
// Requests time out after 2 s; while fldigi is not running it keeps trying
// quietly, every half second.
//
// Status texts, for fldigi at HOST:PORT:
//   "following fldigi at HOST:PORT"
//   "fldigi at HOST:PORT not reachable, retrying"
//   "fldigi at HOST:PORT answered with fault CODE: TEXT, retrying"
//   "fldigi at HOST:PORT gave an unreadable answer (REASON), retrying"
#pragma once

#include "kestivo/text_source.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

namespace kestivo::live {

class FldigiRxText;

// Where fldigi's XML-RPC server listens.
struct FldigiAddress {
    static constexpr quint16 kDefaultPort = 7362;

    QString host = QStringLiteral("127.0.0.1");
    quint16 port = kDefaultPort;

    // "HOST:PORT"; an IPv6 host in brackets: "[::1]:7362".
    QString text() const;
    bool operator==(const FldigiAddress&) const = default;
};

// Reads "HOST:PORT", "HOST" (port 7362), "[IPV6]:PORT", "[IPV6]" or a bare
// IPv6 address, spaces around ignored; an empty text is the default
// 127.0.0.1:7362. Nothing for a port outside 1 to 65535 or a host that is
// no host name or address.
std::optional<FldigiAddress> ParseFldigiAddress(QStringView text);

class FldigiClient : public TextSource {
    Q_OBJECT
public:
    // How often fldigi is asked, unless setCheckPeriod says otherwise.
    static constexpr std::chrono::milliseconds kPollPeriod = kDefaultCheckPeriod;
    static constexpr std::chrono::milliseconds kTimeout{2000};
    // The most bytes asked for in one request; a longer text takes several.
    static constexpr qint32 kMaxRead = 64 * 1024;

    explicit FldigiClient(const FldigiAddress& address = {}, QObject* parent = nullptr);
    ~FldigiClient() override;

    QString kind() const override { return QStringLiteral("fldigi"); }

    // How long a request may go without an answer before fldigi counts as
    // not reachable (kTimeout unless set; tests shorten it).
    void setRequestTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    FldigiAddress address() const { return address_; }

private:
    void startReading() override;
    void stopReading() override;
    using ValueHandler = std::function<void(const QVariant&)>;

    void poll();
    void call(const QString& method, const QVariantList& params, ValueHandler onValue);
    void finished(QNetworkReply* reply, const ValueHandler& onValue);
    void lengthKnown(qint64 length);
    void read(qint64 start, qint64 length, bool startsPass);
    void bytesRead(const QByteArray& bytes, qint64 start, qint64 length, bool startsPass);
    void cycleDone();
    void trouble(const QString& status);

    FldigiAddress address_;
    QString name_; // "fldigi at HOST:PORT"
    QNetworkAccessManager network_;
    QTimer timer_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<FldigiRxText> rx_;
    bool busy_ = false;       // a poll cycle is under way
    bool tickMissed_ = false; // the timer fired while it was
    bool passBegun_ = false;
    qint64 length_ = 0; // fldigi's length in this cycle
    std::chrono::milliseconds timeout_ = kTimeout;
};

} // namespace kestivo::live
