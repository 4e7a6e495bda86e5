/*
 * Writes XML-RPC method calls and reads their responses. MethodCall writes each parameter as a
 * typed value inside params. ParseResponse walks the reply with a QXmlStreamReader and, through
 * ValueReader, reads exactly one value, nesting into arrays and structs. The result is a Response
 * of kind Value or Fault, or a Response that carries only a problem text. ValueReader keeps the
 * first problem it meets, so the innermost cause is the one reported.
 */
#include "kestivo/xmlrpc.h"

#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kestivo::live::xmlrpc {
namespace {

// Arrays and structs nest no deeper than this; a deeper answer is unreadable
// (it could only come from something that is not fldigi).
constexpr int kMaxDepth = 16;

// Bool, Int, Double and QByteArray get their own XML-RPC types; every other type, such as QString
// or qint64, goes through toString() as a string.
void WriteValue(QXmlStreamWriter& xml, const QVariant& value) {
    xml.writeStartElement(QStringLiteral("value"));
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        xml.writeTextElement(QStringLiteral("boolean"),
                             value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case QMetaType::Int:
        xml.writeTextElement(QStringLiteral("int"), QString::number(value.toInt()));
        break;
    case QMetaType::Double:
        // Seventeen significant digits are enough to read back the same double; 0.1 is written as
        // 0.10000000000000001.
        xml.writeTextElement(QStringLiteral("double"), QString::number(value.toDouble(), 'g', 17));
        break;
    case QMetaType::QByteArray:
        xml.writeTextElement(QStringLiteral("base64"),
                             QString::fromLatin1(value.toByteArray().toBase64()));
        break;
    default:
        xml.writeTextElement(QStringLiteral("string"), value.toString());
        break;
    }
    xml.writeEndElement();
}

// Reads values from a stream reader it does not own, and holds the first problem it finds.
class ValueReader {
public:
    explicit ValueReader(QXmlStreamReader& xml) : xml_(xml) {}

    // Reads a <value> element, the reader standing on its start, up to its end.
    bool readValue(QVariant& out, int depth) {
        // The top value is depth 0 and each array or struct adds one, so the value at depth 17
        // fails.
        if (depth > kMaxDepth)
            return fail(QStringLiteral("values nested too deep"));
        QString text;
        bool typed = false;
        // All character data is gathered so an untyped value keeps its whitespace: "<value> hi
        // </value>" gives " hi ".
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isCharacters()) {
                text += xml_.text();
            } else if (xml_.isStartElement()) {
                // A second typed child fails.
                if (typed)
                    return fail(QStringLiteral("a value holds two values"));
                typed = true;
                if (!readTyped(out, depth))
                    return false;
            } else if (xml_.isEndElement()) {
                // readTyped consumes its child's end tag, so the end element here is the value's
                // own end tag.
                if (!typed)
                    out = text; // a value without a type is a string
                else if (!text.trimmed().isEmpty())
                    return fail(QStringLiteral("text beside a typed value"));
                return true;
            }
        }
        // The input ran out before </value>; no problem is set, but the stream reader then reports
        // its own error, which ParseResponse prefers.
        return false;
    }

    const QString& problem() const { return problem_; }

    // Always returns false so callers can write "return fail(...)"; a later problem never replaces
    // the first.
    bool fail(const QString& problem) {
        if (problem_.isEmpty())
            problem_ = problem;
        return false;
    }

private:
    bool readTyped(QVariant& out, int depth) {
        const auto type = xml_.name();
        if (type == QLatin1String("i4") || type == QLatin1String("int")) {
            bool ok = false;
            // trimmed() lets " 42 " pass; text that is not an integer, or is out of int range,
            // fails.
            out = xml_.readElementText().trimmed().toInt(&ok);
            return ok || fail(QStringLiteral("an integer that is none"));
        }
        if (type == QLatin1String("boolean")) {
            const QString text = xml_.readElementText().trimmed();
            if (text != QLatin1String("0") && text != QLatin1String("1"))
                return fail(QStringLiteral("a boolean that is none"));
            out = text == QLatin1String("1");
            return true;
        }
        if (type == QLatin1String("double")) {
            bool ok = false;
            out = xml_.readElementText().trimmed().toDouble(&ok);
            return ok || fail(QStringLiteral("a double that is none"));
        }
        // A dateTime value stays as its text and is not parsed; string text is not trimmed.
        if (type == QLatin1String("string") || type == QLatin1String("dateTime.iso8601")) {
            out = xml_.readElementText();
            return true;
        }
        if (type == QLatin1String("nil")) {
            // Any content of nil is skipped; the result is a null QVariant.
            xml_.readElementText();
            out = QVariant();
            return true;
        }
        if (type == QLatin1String("base64"))
            return readBase64(out);
        if (type == QLatin1String("array"))
            return readArray(out, depth);
        if (type == QLatin1String("struct"))
            return readStruct(out, depth);
        return fail(QStringLiteral("unknown type <%1>").arg(type));
    }

    // Whitespace is removed first because the strict decoding mode would abort on it.
    bool readBase64(QVariant& out) {
        // fldigi breaks its base64 into lines of 72 characters.
        QByteArray text = xml_.readElementText().toLatin1();
        text.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
        auto decoded =
            QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return fail(QStringLiteral("base64 that is none"));
        out = *decoded;
        return true;
    }

    bool readArray(QVariant& out, int depth) {
        // After the array's start tag, the first child must be data.
        if (!xml_.readNextStartElement() || xml_.name() != QLatin1String("data"))
            return fail(QStringLiteral("an array without data"));
        QVariantList items;
        while (xml_.readNextStartElement()) {
            QVariant item;
            if (xml_.name() != QLatin1String("value") || !readValue(item, depth + 1))
                return fail(QStringLiteral("an array item that is no value"));
            items.append(item);
        }
        if (xml_.readNextStartElement()) // past </data>, standing on </array>
            return fail(QStringLiteral("more than data in an array"));
        out = items;
        return true;
    }

    // Each member needs exactly one name and one value, in either order; a repeated name or value,
    // or any other element, fails.
    bool readStruct(QVariant& out, int depth) {
        QVariantMap members;
        while (xml_.readNextStartElement()) {
            if (xml_.name() != QLatin1String("member"))
                return fail(QStringLiteral("a struct entry that is no member"));
            QString name;
            QVariant value;
            bool haveName = false, haveValue = false;
            while (xml_.readNextStartElement()) {
                if (xml_.name() == QLatin1String("name") && !haveName) {
                    name = xml_.readElementText();
                    haveName = true;
                } else if (xml_.name() == QLatin1String("value") && !haveValue) {
                    if (!readValue(value, depth + 1))
                        return false;
                    haveValue = true;
                } else {
                    return fail(QStringLiteral("a member that is no name and value"));
                }
            }
            if (!haveName || !haveValue)
                return fail(QStringLiteral("a member that is no name and value"));
            // QVariantMap::insert replaces an existing key, so with duplicate member names the
            // last one wins.
            members.insert(name, value);
        }
        out = members;
        return true;
    }

    QXmlStreamReader& xml_;
    QString problem_;
};

// Only problem is set; every other field keeps its default.
Response Unreadable(const QString& problem) {
    Response response;
    response.problem = problem;
    return response;
}

// Reads the one value of <params><param><value> or <fault><value>, the
// reader standing on <params> or <fault>.
bool ReadOnlyValue(QXmlStreamReader& xml, ValueReader& reader, bool inParam, QVariant& out) {
    // A fault holds its value directly, with no param around it, so inParam is false for a fault.
    if (inParam && (!xml.readNextStartElement() || xml.name() != QLatin1String("param")))
        return reader.fail(QStringLiteral("no param"));
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("value"))
        return reader.fail(QStringLiteral("no value"));
    return reader.readValue(out, 0);
}

} // namespace

// With no params the call still has an empty params element; writeEndDocument closes params and
// methodCall.
QByteArray MethodCall(const QString& method, const QVariantList& params) {
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("methodCall"));
    xml.writeTextElement(QStringLiteral("methodName"), method);
    xml.writeStartElement(QStringLiteral("params"));
    for (const QVariant& param : params) {
        xml.writeStartElement(QStringLiteral("param"));
        WriteValue(xml, param);
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return body;
}

// Reads methodResponse, then params or fault, exactly one value, and checks that only closing tags
// follow.
Response ParseResponse(const QByteArray& body) {
    QXmlStreamReader xml(body);
    ValueReader reader(xml);
    // A parse error from the stream reader is preferred over the generic message.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("methodResponse"))
        return Unreadable(xml.hasError() ? xml.errorString() : QStringLiteral("no methodResponse"));
    if (!xml.readNextStartElement())
        return Unreadable(QStringLiteral("an empty methodResponse"));

    Response response;
    const bool fault = xml.name() == QLatin1String("fault");
    if (!fault && xml.name() != QLatin1String("params"))
        return Unreadable(QStringLiteral("neither params nor fault"));
    // Stream errors are preferred here too; otherwise the first problem the ValueReader recorded
    // is reported.
    if (!ReadOnlyValue(xml, reader, !fault, response.value))
        return Unreadable(xml.hasError() ? xml.errorString() : reader.problem());
    // The rest must be the closing tags of a well-formed document.
    while (!xml.atEnd()) {
        xml.readNext();
        // Any further start element, such as a second param, makes the whole response unreadable.
        if (xml.isStartElement())
            return Unreadable(QStringLiteral("more than one value"));
    }
    if (xml.hasError())
        return Unreadable(xml.errorString());

    if (!fault) {
        response.kind = Response::Kind::Value;
        return response;
    }
    // toMap() on a non-struct gives an empty map; the type test that follows rejects that case
    // anyway.
    const QVariantMap members = response.value.toMap();
    const QVariant code = members.value(QStringLiteral("faultCode"));
    const QVariant text = members.value(QStringLiteral("faultString"));
    // A fault must be a struct with an int faultCode and a string faultString; other members are
    // ignored.
    if (response.value.metaType().id() != QMetaType::QVariantMap ||
        code.metaType().id() != QMetaType::Int || text.metaType().id() != QMetaType::QString)
        return Unreadable(QStringLiteral("a fault without faultCode and faultString"));
    response.kind = Response::Kind::Fault;
    response.faultCode = code.toInt();
    response.faultString = text.toString();
    // The struct is cleared so that a fault carries only its code and text.
    response.value = QVariant();
    return response;
}

} // namespace kestivo::live::xmlrpc
