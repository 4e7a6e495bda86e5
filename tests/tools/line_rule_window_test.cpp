// The line-rule table through the window and through kestivo-decode: the
// same text gives the same records in both. The window path is the input box
// Text8 itself (as typed or pasted) and the hand-over of a raw text that the
// editor never saw; the command path is the program over standard input.
#include "command.h"
#include "input_text.h"
#include "kestivo/ui/form1.h"
#include "line_rule_cases.h"

#include "kestivo/decoder.h"
#include "kestivo/value_writers.h"

#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>
#include <sstream>
#include <unistd.h>

using kestivo::decode::test::kCsvHeader;
using kestivo::decode::test::LineRuleCase;
using kestivo::decode::test::LineRuleCases;

namespace {

QString Csv(const kestivo::TelemetryState& state) {
    return QString::fromStdString(kestivo::FormatCsv(state));
}

// kestivo-decode --csv with the bytes on standard input.
QString CommandCsv(const std::string& bytes) {
    std::FILE* input = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), input);
    std::fflush(input);
    ::lseek(::fileno(input), 0, SEEK_SET);
    std::ostringstream out, err;
    const std::string_view arguments[] = {"--csv"};
    const int status = kestivo::decode::Run(arguments, ::fileno(input), out, err);
    std::fclose(input);
    if (status != 0)
        return QString::fromStdString("status " + std::to_string(status) + ": " + err.str());
    return QString::fromStdString(out.str());
}

} // namespace

class LineRuleWindowTest : public QObject {
    Q_OBJECT
private slots:
    void sameRecordsInBoth_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < static_cast<int>(LineRuleCases().size()); ++i)
            QTest::newRow(LineRuleCases()[static_cast<std::size_t>(i)].name) << i;
    }

    void sameRecordsInBoth() {
        QFETCH(int, row);
        const LineRuleCase& c = LineRuleCases()[static_cast<std::size_t>(row)];
        const QString expected = QString::fromStdString(kCsvHeader + c.csvRows);
        const QString text =
            QString::fromUtf8(c.bytes.data(), static_cast<qsizetype>(c.bytes.size()));

        kestivo::TelemetryState typed;
        kestivo::ui::Form1 form(typed);
        auto* box = form.findChild<QPlainTextEdit*>(QStringLiteral("Text8"));
        QVERIFY(box != nullptr);
        box->setPlainText(text);
        QCOMPARE(Csv(typed), expected);

        // Pasted at the cursor into a box that holds text already.
        box->setPlainText(QStringLiteral("XX"));
        box->moveCursor(QTextCursor::Start);
        box->insertPlainText(text + QChar(u'\n'));
        QCOMPARE(Csv(typed), expected);

        std::u16string handedOver;
        kestivo::ui::ToCrLfText(text, handedOver);
        kestivo::TelemetryState raw;
        kestivo::DecodeTelemetryText(raw, handedOver);
        QCOMPARE(Csv(raw), expected);

        QCOMPARE(CommandCsv(c.bytes), expected);
    }
};

QTEST_MAIN(LineRuleWindowTest)
#include "line_rule_window_test.moc"
