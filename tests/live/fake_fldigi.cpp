/*
 * Plays fldigi's XML-RPC server for tests: each accepted socket gets a byte buffer in pending_,
 * serve() cuts whole HTTP requests out of it by Content-Length and writes back answer()'s reply,
 * and each request's method is logged in methods_ and emitted as answered. answer() reads text_,
 * the receive buffer that setText, append and receive() change. goAway() drops the listener and
 * every socket; comeBack() listens again on the port kept at construction.
 */
#include "fake_fldigi.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QXmlStreamReader>

#include <algorithm>

namespace kestivo::live::test {
namespace {

// fldigi's frame around every answer, CR LF and tab included.
QByteArray Frame(const QByteArray& inner) {
    return "<?xml version=\"1.0\"?>\r\n<methodResponse>" + inner + "</methodResponse>\r\n";
}
QByteArray Value(const QByteArray& value) {
    return Frame("<params><param>\r\n\t<value>" + value + "</value>\r\n</param></params>");
}

// XmlRpc++ writes base64 in lines of 72 characters, ended by LF.
QByteArray Base64Lines(const QByteArray& bytes) {
    const QByteArray flat = bytes.toBase64();
    QByteArray out;
    // For 100 bytes, the 136 base64 characters become a line of 72, a LF and a line of 64, with no
    // LF at the end.
    for (qsizetype at = 0; at < flat.size(); at += 72) {
        if (at > 0)
            out += '\n';
        out += flat.mid(at, 72);
    }
    return out;
}

// The method name and integer parameters of a methodCall, read on its own
// (not with the code under test).
bool ReadCall(const QByteArray& body, QString& method, QList<int>& params) {
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("methodName"))
            method = xml.readElementText();
        else if (xml.name() == QLatin1String("int") || xml.name() == QLatin1String("i4"))
            params.append(xml.readElementText().toInt());
    }
    // serve ignores this result and answers whatever name was read, an empty one included.
    return !xml.hasError() && !method.isEmpty();
}

} // namespace

FakeFldigi::FakeFldigi(quint16 port) {
    connect(&server_, &QTcpServer::newConnection, this, &FakeFldigi::takeConnection);
    // port_ stays 0 if listening fails.
    if (server_.listen(QHostAddress::LocalHost, port))
        port_ = server_.serverPort();
}

void FakeFldigi::receive(const QByteArray& chars) {
    for (const char c : chars) {
        text_ += c;
        if (c == '\n') {
            rowStart_ = text_.size();
            continue;
        }
        // Only a non-space character that takes the last row past column_ wraps it; a space past
        // the edge waits for the next word.
        if (column_ <= 0 || text_.size() - rowStart_ <= column_ || c == ' ')
            continue;
        // The last word of the row moves down.
        const qsizetype space = text_.lastIndexOf(' ', text_.size() - 2);
        if (space > rowStart_) {
            if (keepSpace_) {
                text_.insert(space + 1, '\n');
                rowStart_ = space + 2;
            } else {
                text_[space] = '\n';
                rowStart_ = space + 1;
            }
        } else {
            // No space inside the row: the word is cut before its newest character, which begins
            // the new row.
            text_.insert(text_.size() - 1, '\n');
            rowStart_ = text_.size() - 1;
        }
    }
}

void FakeFldigi::goAway() {
    server_.close();
    // Keys are copied before the hash is cleared, and each socket is disconnected from this first,
    // so its disconnected handler does not remove or delete it again.
    const auto sockets = pending_.keys();
    pending_.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

bool FakeFldigi::comeBack() {
    return server_.listen(QHostAddress::LocalHost, port_);
}

void FakeFldigi::takeConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        pending_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeFldigi::serve(QTcpSocket* socket) {
    if (!pending_.contains(socket))
        return;
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    // While stalled, bytes keep gathering unanswered; the next readyRead after setStalled(false)
    // answers all of them.
    if (stalled_)
        return;
    // Several requests may wait on a kept-alive connection.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(headerEnd).split('\n')) {
            // Header names match in any case, and the value follows the 15 characters of
            // "content-length:"; without that header the body is empty.
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // An incomplete body leaves the buffer as it is until more bytes arrive.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);

        QString method;
        QList<int> params;
        QByteArray reply;
        // This reply skips the XML-RPC parse, so methods_ gets nothing and answered carries an
        // empty name.
        if (webServer_) {
            const QByteArray page = "<html><body>It works!</body></html>";
            reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                    QByteArray::number(page.size()) + "\r\n\r\n" + page;
        } else {
            ReadCall(body, method, params);
            methods_.append(method);
            const QByteArray content = answer(method, params);
            reply = "HTTP/1.1 200 OK\r\nServer: XMLRPC++ 0.8\r\nContent-Type: text/xml\r\n"
                    "Content-length: " +
                    QByteArray::number(content.size()) + "\r\n\r\n" + content;
        }
        socket->write(reply);
        emit answered(method);
    }
}

QByteArray FakeFldigi::answer(const QString& method, const QList<int>& params) {
    // A method named by setFaulty gets the fault even when this fake knows it.
    if (method != faulty_) {
        if (method == QLatin1String("text.get_rx_length") && params.isEmpty())
            return Value("<i4>" + QByteArray::number(text_.size()) + "</i4>");
        if (method == QLatin1String("text.get_rx") && params.size() == 2) {
            // Both are clamped to the buffer: with 10 bytes, get_rx(8, 5) returns bytes 8 and 9.
            const qsizetype start = std::clamp<qsizetype>(params[0], 0, text_.size());
            const qsizetype length = std::clamp<qsizetype>(params[1], 0, text_.size() - start);
            return Value("<base64>" + Base64Lines(text_.mid(start, length)) + "</base64>");
        }
    }
    // Reached also by a known method with the wrong number of parameters.
    return Frame("<fault>\r\n\t<value><struct><member><name>faultCode</name><value><i4>-1</i4>"
                 "</value></member><member><name>faultString</name><value>" +
                 method.toUtf8() +
                 ": unknown method name</value></member></struct></value>\r\n</fault>");
}

} // namespace kestivo::live::test
