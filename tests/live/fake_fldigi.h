// A stand-in for fldigi's XML-RPC server on 127.0.0.1: HTTP/1.1 with
// keep-alive, answers byte for byte in fldigi's form (XmlRpc++ 0.8), a
// receive buffer that the test grows, replaces (fldigi restarted or its
// receive pane cleared), takes away and brings back.
#pragma once

#include "kestivo/fldigi_client.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

namespace kestivo::live::test {

class FakeFldigi : public QObject {
    Q_OBJECT
public:
    // Listens on 127.0.0.1 at a free port (or at `port`).
    explicit FakeFldigi(quint16 port = 0);
    ~FakeFldigi() override { goAway(); }

    bool listening() const { return server_.isListening(); }
    quint16 port() const { return port_; }
    FldigiAddress address() const { return {QStringLiteral("127.0.0.1"), port_}; }

    // The receive buffer.
    void setText(const QByteArray& text) {
        text_ = text;
        rowStart_ = text.lastIndexOf('\n') + 1;
    }
    void append(const QByteArray& more) { text_ += more; }
    QByteArray text() const { return text_; }
    // fldigi's receive pane wraps at `column` characters (0: never): a word
    // that grows past the edge moves down to the next row, after it may
    // have been read. The space before it becomes a line feed, or with
    // `keepSpace` stays and a line feed follows it. A word longer than a
    // row is cut at the edge.
    void setWrap(int column, bool keepSpace = false) {
        column_ = column;
        keepSpace_ = keepSpace;
    }
    // Characters fldigi received, laid out in the pane as it shows them.
    void receive(const QByteArray& chars);
    // Closes every connection and stops listening: nothing answers any more.
    void goAway();
    // Listens on the same port again.
    bool comeBack();
    // Takes requests and never answers them.
    void setStalled(bool stalled) { stalled_ = stalled; }
    // Answers this method with a fault, as fldigi answers an unknown one.
    void setFaulty(const QString& method) { faulty_ = method; }
    // Answers every request with an HTML page, as a web server on the port would.
    void setWebServer(bool webServer) { webServer_ = webServer; }

    // Every method asked for, in order.
    QStringList methods() const { return methods_; }

signals:
    void answered(const QString& method);

private:
    void takeConnection();
    void serve(QTcpSocket* socket);
    QByteArray answer(const QString& method, const QList<int>& params);

    QTcpServer server_;
    quint16 port_ = 0;
    QByteArray text_;
    qsizetype rowStart_ = 0; // where the pane's last row begins in text_
    int column_ = 0;
    bool keepSpace_ = false;
    bool stalled_ = false;
    bool webServer_ = false;
    QString faulty_;
    QStringList methods_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

} // namespace kestivo::live::test
