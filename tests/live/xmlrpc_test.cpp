/*
 * Checks the XML-RPC layer both ways: ParseResponse must turn an answer body into a Response whose
 * kind is Value, Fault or Unreadable, and MethodCall must write a request body. Good answers run
 * through the Answers table, each with the QVariant expected and its exact meta type. BadAnswers
 * holds bodies that must come back Unreadable with a reason in problem. The last test feeds each
 * parameter that MethodCall wrote back through ParseResponse, so the writer and the reader are
 * checked against each other and not only against fixed text.
 */
#include "kestivo/xmlrpc.h"

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace kestivo::live::xmlrpc {
namespace {

using Kind = Response::Kind;

// fldigi's answers as it sends them (XmlRpc++: <i4>, CR LF between the
// parts, base64 in lines of 72 characters, the fault string untyped).
const QByteArray kLength =
    "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param>\r\n"
    "\t<value><i4>148</i4></value>\r\n</param></params></methodResponse>\r\n";
// The base64 is broken by bare LF characters inside the element, so the parser must pass over line
// breaks in base64; the table expects exactly the bytes of kBanner from it.
const QByteArray kText =
    "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param>\r\n\t<value><base64>"
    "Cj09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PQpSZWFk\n"
    "IG1hY3JvcyBmcm9tOiAvdG1wL2ZsMy9jZmcvbWFjcm9zL21hY3Jvcy5tZGYKPT09PT09PT09\n"
    "PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09Cg==</base64></value>\r\n"
    "</param></params></methodResponse>\r\n";
// The faultString member's value has no type element, so the fault test also checks that an
// untyped value inside a struct member reads as text.
const QByteArray kFault =
    "<?xml version=\"1.0\"?>\r\n<methodResponse><fault>\r\n\t<value><struct><member><name>"
    "faultCode</name><value><i4>-1</i4></value></member><member><name>faultString</name>"
    "<value>bogus: unknown method name</value></member></struct></value>\r\n</fault>"
    "</methodResponse>\r\n";

// Wraps one value's inner XML in the smallest success envelope, without the CR LF and tab of the
// captured answers; Answer("<i4>1</i4>") is one param holding 1.
QByteArray Answer(const QByteArray& value) {
    return "<?xml version=\"1.0\"?><methodResponse><params><param><value>" + value +
           "</value></param></params></methodResponse>";
}

// One good answer: name becomes the test's suffix, body is what gets parsed, and value is compared
// by meta type and by equality.
struct AnswerCase {
    const char* name;
    QByteArray body;
    QVariant value;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, GiveTheirValue) {
    const Response r = ParseResponse(GetParam().body);
    ASSERT_EQ(r.kind, Kind::Value) << r.problem.toStdString();
    // Checked apart from equality because QVariant can compare different numeric types as equal;
    // this catches an int answer that comes back as another number type.
    EXPECT_EQ(r.value.metaType(), GetParam().value.metaType());
    EXPECT_EQ(r.value, GetParam().value);
}

// 48 '=' characters on each side of the text line; the value that kText's base64 must decode to.
const QByteArray kBanner = "\n" + QByteArray(48, '=') +
                           "\nRead macros from: /tmp/fl3/cfg/macros/macros.mdf\n" +
                           QByteArray(48, '=') + "\n";

// " -7 " must be trimmed inside <int>, while an untyped value keeps its outer spaces; 2147483647
// is the largest 32-bit int and is accepted, one more is refused among the bad answers.
INSTANTIATE_TEST_SUITE_P(
    Values, Answers,
    ::testing::Values(
        AnswerCase{"fldigi_length", kLength, QVariant(148)},
        AnswerCase{"fldigi_text_in_lines", kText, QVariant(kBanner)},
        AnswerCase{"empty_base64", Answer("<base64></base64>"), QVariant(QByteArray())},
        AnswerCase{"int", Answer("<int> -7 </int>"), QVariant(-7)},
        AnswerCase{"largest_int", Answer("<i4>2147483647</i4>"), QVariant(2147483647)},
        AnswerCase{"untyped_string_keeps_spaces", Answer("  RU2VEZ  "),
                   QVariant(QStringLiteral("  RU2VEZ  "))},
        AnswerCase{"string_with_entities", Answer("<string>&lt;AR&gt; &amp; =</string>"),
                   QVariant(QStringLiteral("<AR> & ="))},
        AnswerCase{"cdata", Answer("<string><![CDATA[<SK>]]></string>"),
                   QVariant(QStringLiteral("<SK>"))},
        AnswerCase{"whitespace_around_a_typed_value", Answer("\n  <boolean>1</boolean>\n"),
                   QVariant(true)},
        AnswerCase{"double", Answer("<double>14070.5</double>"), QVariant(14070.5)},
        AnswerCase{"array",
                   Answer("<array><data><value><i4>1</i4></value><value>CW</value>"
                          "</data></array>"),
                   QVariant(QVariantList{1, QStringLiteral("CW")})},
        AnswerCase{"struct",
                   Answer("<struct><member><name>major</name><value><i4>4</i4></value>"
                          "</member></struct>"),
                   QVariant(QVariantMap{{QStringLiteral("major"), 4}})}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// A fault is its own kind: faultCode comes from the <i4> member and faultString from the untyped
// member.
TEST(Faults, GiveCodeAndText) {
    const Response r = ParseResponse(kFault);
    ASSERT_EQ(r.kind, Kind::Fault) << r.problem.toStdString();
    EXPECT_EQ(r.faultCode, -1);
    EXPECT_EQ(r.faultString, "bogus: unknown method name");
}

struct BadCase {
    const char* name;
    QByteArray body;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadAnswers : public ::testing::TestWithParam<BadCase> {};

// Every bad body must give Unreadable and also a non-empty reason.
TEST_P(BadAnswers, AreUnreadable) {
    const Response r = ParseResponse(GetParam().body);
    EXPECT_EQ(r.kind, Kind::Unreadable);
    EXPECT_FALSE(r.problem.isEmpty());
}

// Wraps <i4>1</i4> in depth arrays, one <array><data><value> level each; Nested(2) is an array
// holding an array holding 1. Depth 100 must be refused.
QByteArray Nested(int depth) {
    QByteArray value = "<i4>1</i4>";
    for (int i = 0; i < depth; ++i)
        value = "<array><data><value>" + value + "</value></data></array>";
    return Answer(value);
}

// cut_short drops the last 40 bytes of kLength so the XML ends open; int_past_32_bits is
// 2147483647 + 1; a fault must be a struct that has a faultCode.
INSTANTIATE_TEST_SUITE_P(
    Bodies, BadAnswers,
    ::testing::Values(
        BadCase{"empty", ""}, BadCase{"html_page", "<html><body>It works!</body></html>"},
        BadCase{"not_xml", "HTTP/1.1 200 OK"},
        BadCase{"cut_short", kLength.left(kLength.size() - 40)},
        BadCase{"empty_response", "<?xml version=\"1.0\"?><methodResponse/>"},
        BadCase{"params_without_value",
                "<methodResponse><params><param></param></params></methodResponse>"},
        BadCase{"two_values", "<methodResponse><params><param><value>a</value></param><param>"
                              "<value>b</value></param></params></methodResponse>"},
        BadCase{"int_with_letters", Answer("<i4>12x</i4>")},
        BadCase{"int_past_32_bits", Answer("<i4>2147483648</i4>")},
        BadCase{"boolean_two", Answer("<boolean>2</boolean>")},
        BadCase{"base64_garbage", Answer("<base64>@@@@</base64>")},
        BadCase{"unknown_type", Answer("<bignum>1</bignum>")},
        BadCase{"text_beside_a_type", Answer("x<i4>1</i4>")},
        BadCase{"element_inside_a_string", Answer("<string>a<b/></string>")},
        BadCase{"fault_without_code",
                "<methodResponse><fault><value><struct><member><name>faultString</name>"
                "<value>x</value></member></struct></value></fault></methodResponse>"},
        BadCase{"fault_that_is_no_struct",
                "<methodResponse><fault><value>x</value></fault></methodResponse>"},
        BadCase{"nested_too_deep", Nested(100)}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Pins the exact request text: ints as <int>, no whitespace between elements, a final newline, and
// a call without parameters as an empty <params/>.
TEST(Calls, AreWhatFldigiReads) {
    EXPECT_EQ(MethodCall("text.get_rx", {0, 148}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><methodCall><methodName>text.get_rx"
              "</methodName><params><param><value><int>0</int></value></param><param><value>"
              "<int>148</int></value></param></params></methodCall>\n");
    EXPECT_EQ(MethodCall("text.get_rx_length"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><methodCall><methodName>"
              "text.get_rx_length</methodName><params/></methodCall>\n");
}

// Round-trips text with markup characters and a non-ASCII letter, a bool, a negative int, a
// double, and bytes holding a zero byte and 0xFF.
TEST(Calls, ValuesComeBackAsWritten) {
    const QVariantList params{QStringLiteral("RU2VEZ <AR> & \u00E9"), true, -3, 2.5,
                              QByteArray("\x00\xFF", 2)};
    const QByteArray call = MethodCall("text.add_tx", params);
    // The call's parameters, each read back as an answer's value.
    qsizetype at = 0;
    for (const QVariant& param : params) {
        // Each param's <value> is searched from where the previous one ended; this assumes scalar
        // params with no <value> nested inside.
        const qsizetype start = call.indexOf("<value>", at);
        // 8 is the length of "</value>", so end lands just past the closing tag.
        const qsizetype end = call.indexOf("</value>", start) + 8;
        // indexOf gives -1 when nothing is found, and a real match lies after the header, so it
        // must be above 0.
        ASSERT_GT(start, 0);
        // The cut-out value is wrapped without an XML declaration, which ParseResponse must
        // accept.
        const Response r =
            ParseResponse("<methodResponse><params><param>" + call.mid(start, end - start) +
                          "</param></params></methodResponse>");
        ASSERT_EQ(r.kind, Kind::Value) << r.problem.toStdString();
        EXPECT_EQ(r.value, param);
        at = end;
    }
}

} // namespace
} // namespace kestivo::live::xmlrpc
