// XML-RPC calls and answers as fldigi's server speaks them: a methodCall
// body to POST, and the methodResponse (a value or a fault) read back.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace kestivo::live::xmlrpc {

// The body of a methodCall. Parameters may be int (<int>), bool (<boolean>),
// double (<double>), QString (<string>) and QByteArray (<base64>).
QByteArray MethodCall(const QString& method, const QVariantList& params = {});

struct Response {
    enum class Kind { Value, Fault, Unreadable };
    Kind kind = Kind::Unreadable;
    // The value: <int>/<i4> as int, <boolean> as bool, <double> as double,
    // <string> or an untyped value as QString, <base64> as QByteArray,
    // <dateTime.iso8601> as its QString, <array> as QVariantList, <struct>
    // as QVariantMap.
    QVariant value;
    // A fault's faultCode and faultString.
    int faultCode = 0;
    QString faultString;
    // Why an answer could not be read.
    QString problem;
};

Response ParseResponse(const QByteArray& body);

} // namespace kestivo::live::xmlrpc
