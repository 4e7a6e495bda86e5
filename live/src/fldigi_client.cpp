/*
 * Follows fldigi's received text over XML-RPC on a timer. Each poll asks for the text's length,
 * then lengthKnown picks which bytes to fetch, and bytesRead hands them to the FldigiRxText, which
 * reports text or signals a restart. busy_ keeps one cycle at a time, and tickMissed_ runs a poll
 * that came during a cycle as soon as it ends. Every path of a cycle ends in cycleDone, directly
 * or through trouble; otherwise busy_ would stay set and no poll would run again.
 */
#include "kestivo/fldigi_client.h"

#include "kestivo/fldigi_rx_text.h"
#include "kestivo/xmlrpc.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace kestivo::live {

FldigiClient::FldigiClient(const FldigiAddress& address, QObject* parent)
    : TextSource(parent), address_(address),
      name_(QStringLiteral("fldigi at %1").arg(address.text())),
      rx_(std::make_unique<FldigiRxText>()) {
    // fldigi is asked directly, never through a proxy from the environment.
    network_.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    timer_.setInterval(kPollPeriod);
    connect(&timer_, &QTimer::timeout, this, &FldigiClient::poll);
}

FldigiClient::~FldigiClient() {
    // Disconnecting first keeps finished from running on a half-destroyed object when abort ends
    // the reply.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void FldigiClient::startReading() {
    passBegun_ = false;
    rx_->reset();
    // The first poll runs at once instead of waiting a whole period.
    QTimer::singleShot(0, this, &FldigiClient::poll);
    timer_.setInterval(checkPeriod());
    timer_.start();
}

void FldigiClient::stopReading() {
    timer_.stop();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    // The aborted reply never reaches cycleDone, so busy_ is cleared here, or the next start would
    // never poll.
    busy_ = false;
    tickMissed_ = false;
    rx_->reset();
}

// One cycle: the length, then the bytes that are new. Cycles never overlap;
// a tick that comes while one runs starts the next one as soon as it ends.
void FldigiClient::poll() {
    if (!running())
        return;
    if (busy_) {
        tickMissed_ = true;
        return;
    }
    busy_ = true;
    call(QStringLiteral("text.get_rx_length"), {}, [this](const QVariant& value) {
        // A negative or non-integer length ends the cycle through trouble; the next tick asks
        // again.
        if (value.metaType().id() != QMetaType::Int || value.toInt() < 0) {
            trouble(QStringLiteral("%1 gave an unreadable answer (a length that is none), retrying")
                        .arg(name_));
            return;
        }
        lengthKnown(value.toInt());
    });
}

void FldigiClient::call(const QString& method, const QVariantList& params, ValueHandler onValue) {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address_.host);
    url.setPort(address_.port);
    url.setPath(QStringLiteral("/RPC2"));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml"));
    request.setTransferTimeout(static_cast<int>(timeout_.count()));
    // A redirect is not followed: its 3xx status is refused as an unreadable answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network_.post(request, xmlrpc::MethodCall(method, params));
    // Only the latest reply is kept, for stopReading and the destructor to abort.
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, onValue = std::move(onValue)] { finished(reply, onValue); });
}

void FldigiClient::finished(QNetworkReply* reply, const ValueHandler& onValue) {
    reply->deleteLater();
    if (reply_ == reply)
        reply_ = nullptr;
    if (!running())
        return;
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer came at all; an HTTP error status falls through to the next
    // check instead.
    if (reply->error() != QNetworkReply::NoError && httpStatus == 0) {
        trouble(QStringLiteral("%1 not reachable, retrying").arg(name_));
        return;
    }
    if (httpStatus != 200) {
        trouble(QStringLiteral("%1 gave an unreadable answer (HTTP status %2), retrying")
                    .arg(name_)
                    .arg(httpStatus));
        return;
    }
    const xmlrpc::Response response = xmlrpc::ParseResponse(reply->readAll());
    switch (response.kind) {
    case xmlrpc::Response::Kind::Unreadable:
        trouble(QStringLiteral("%1 gave an unreadable answer (%2), retrying")
                    .arg(name_, response.problem));
        return;
    case xmlrpc::Response::Kind::Fault:
        trouble(QStringLiteral("%1 answered with fault %2: %3, retrying")
                    .arg(name_, QString::number(response.faultCode), response.faultString));
        return;
    case xmlrpc::Response::Kind::Value:
        onValue(response.value);
        return;
    }
}

void FldigiClient::lengthKnown(qint64 length) {
    length_ = length;
    setStatus(State::Following, QStringLiteral("following %1").arg(name_));
    if (!passBegun_) {
        // The first cycle of a run reads everything fldigi holds and begins a pass with it.
        read(0, length, true); // the first text
    } else if (length != rx_->position()) {
        // Grown, re-wrapped, or cleared or restarted: what fldigi shows from
        // a little before the read position tells which.
        const qint64 from = rx_->checkFrom(length);
        read(from, length - from, false);
    } else {
        cycleDone();
    }
}

// Asks for `length` bytes from `start` (at most kMaxRead).
void FldigiClient::read(qint64 start, qint64 length, bool startsPass) {
    // A longer text is fetched in parts: bytesRead asks for the rest while the position is short
    // of length_.
    length = qMin<qint64>(length, kMaxRead);
    if (length == 0) {
        // An empty text still goes through bytesRead, so a pass starts, empty, and the cycle ends
        // there.
        bytesRead({}, 0, 0, startsPass);
        return;
    }
    call(QStringLiteral("text.get_rx"), {static_cast<int>(start), static_cast<int>(length)},
         [this, start, length, startsPass](const QVariant& value) {
             if (value.metaType().id() != QMetaType::QByteArray) {
                 trouble(QStringLiteral("%1 gave an unreadable answer (text that is no base64), "
                                        "retrying")
                             .arg(name_));
                 return;
             }
             bytesRead(value.toByteArray(), start, length, startsPass);
         });
}

void FldigiClient::bytesRead(const QByteArray& bytes, qint64 start, qint64 length,
                             bool startsPass) {
    // fldigi answers a range past the end of its text with other bytes: the
    // text changed between the two requests. The next cycle asks again.
    if (bytes.size() != length) {
        cycleDone();
        return;
    }
    if (startsPass) {
        // What the old pass still held, such as an unfinished character, is reported before the
        // new pass starts over.
        const QString rest = rx_->finish();
        reportText(rest);
        if (!running())
            return;
        rx_->reset();
        passBegun_ = true;
    }
    const std::optional<QString> text = rx_->take(start, bytes);
    if (!text) {
        // Rereading from 0 as a new pass starts the text over instead of appending to what was
        // shown.
        read(0, length_, true); // no longer the text read before: cleared or restarted
        return;
    }
    if (startsPass)
        reportStartOver(*text);
    else
        reportText(*text);
    if (!running())
        return;
    // For example, with length_ 10000 and one part read, the next request starts where checkFrom
    // says, so the read overlaps the text already taken.
    if (rx_->position() < length_) { // a long text, in parts
        const qint64 from = rx_->checkFrom(length_);
        read(from, length_ - from, false);
    } else {
        cycleDone();
    }
}

void FldigiClient::cycleDone() {
    busy_ = false;
    // A tick that came during the cycle is served now, so at most one poll is postponed.
    if (tickMissed_) {
        tickMissed_ = false;
        poll();
    }
}

void FldigiClient::trouble(const QString& status) {
    setStatus(State::Waiting, status);
    // A failed cycle still ends, so the next tick retries.
    cycleDone();
}

} // namespace kestivo::live
