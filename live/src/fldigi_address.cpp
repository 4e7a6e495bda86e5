/*
 * Reads and writes the host:port form of an fldigi address. Parsing takes a name or IPv4 address
 * with an optional port, a bracketed IPv6 address with an optional port, or a bare IPv6 address,
 * and text() brackets any host that holds a colon.
 */
#include "kestivo/fldigi_client.h"

#include <QUrl>

namespace kestivo::live {

QString FldigiAddress::text() const {
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return shownHost + u':' + QString::number(port);
}

std::optional<FldigiAddress> ParseFldigiAddress(QStringView text) {
    text = text.trimmed();
    FldigiAddress address;
    // Empty text gives a default-constructed address.
    if (text.isEmpty())
        return address;

    QStringView host = text;
    QStringView port;
    bool portGiven = false;
    if (text.startsWith(u'[')) {
        const auto close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        host = text.mid(1, close - 1);
        const QStringView rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            port = rest.mid(1);
            portGiven = true;
        }
    } else if (text.count(u':') == 1) {
        // Exactly one colon splits host and port, so "localhost:7362" gives port 7362, while "::1"
        // has several colons and is all host.
        const auto colon = text.indexOf(u':');
        host = text.left(colon);
        port = text.mid(colon + 1);
        portGiven = true;
    } // else no port, or a bare IPv6 address

    if (portGiven) {
        // At most five digits keeps the sum below from overflowing, so "99999" gets this far and
        // is refused at the range check.
        if (port.isEmpty() || port.size() > 5)
            return std::nullopt;
        uint number = 0;
        for (QChar c : port) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            number = number * 10 + static_cast<uint>(c.unicode() - u'0');
        }
        if (number == 0 || number > 65535)
            return std::nullopt;
        address.port = static_cast<quint16>(number);
    }
    // The host goes into the request's URL: only a name or an address passes.
    QUrl url;
    url.setHost(host.toString(), QUrl::StrictMode);
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty())
        return std::nullopt;
    address.host = url.host();
    return address;
}

} // namespace kestivo::live
