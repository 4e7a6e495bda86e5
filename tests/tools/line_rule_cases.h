// One table of texts with every kind of line break, and the records each must
// give. The command's tests and the window's tests feed the same table, so
// that both read lines alike.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kestivo::decode::test {

inline const std::string kCsvHeader = "tag,record,field0,field1,field2,field3\n";

struct LineRuleCase {
    const char* name;
    std::string bytes;   // the text as UTF-8
    std::string csvRows; // the records, as kestivo-decode --csv lists them
};

inline void PrintTo(const LineRuleCase& c, std::ostream* os) {
    *os << c.name;
}

inline const std::vector<LineRuleCase>& LineRuleCases() {
    static const std::string twoRows = "M2,1,418,1012,0,0\nS1,1,2.5,1.31072,3.93216,5.2224\n";
    static const std::vector<LineRuleCase> cases = {
        {"crlf", "M2 1A2 3F4\r\nS1 80 40 C0 FF\r\n", twoRows},
        {"unix_lf", "M2 1A2 3F4\nS1 80 40 C0 FF\n", twoRows},
        {"old_mac_cr", "M2 1A2 3F4\rS1 80 40 C0 FF\r", twoRows},
        {"no_final_break", "M2 1A2 3F4\nS1 80 40 C0 FF", twoRows},
        {"line_separator", "M2 1A2 3F4\u2028S1 80 40 C0 FF", twoRows},
        {"paragraph_separator", "M2 1A2 3F4\u2029S1 80 40 C0 FF\u2029", twoRows},
        {"mixed", "M2 1A2 3F4\rS1 80 40 C0 FF\nm2 001 002\r\ns1 01\u2028M2 003",
         "M2,1,418,1012,0,0\nM2,2,1,2,0,0\nM2,3,3,0,0,0\nS1,1,2.5,1.31072,3.93216,5.2224\n"
         "S1,2,0.01953125,0,0,0\n"},
        // CR CR LF is a lone CR and then a pair: an empty line between.
        {"blank_lines", "\r\r\nM2 1A2 3F4\n\n\r\rS1 80 40 C0 FF\r\r\n\u2029\u2028", twoRows},
        {"byte_order_mark", "\xEF\xBB\xBFM2 1A2 3F4\nS1 80 40 C0 FF\n", twoRows},
        // Only at the very start: later the mark is a character that spoils its line.
        {"byte_order_mark_inside", "M2 1A2 3F4\n\xEF\xBB\xBFS1 80 40 C0 FF\n",
         "M2,1,418,1012,0,0\n"},
        // A break inside a field ends the line: nothing runs on.
        {"break_splits_a_line", "M2 1A\n2 3F4\n", "M2,1,26,0,0,0\n"},
        {"separator_splits_a_line", "M2 1A\u20282 3F4\n", "M2,1,26,0,0,0\n"},
        // Call sign lines decide the label; it shows in no CSV row, but a
        // break that failed to end the line would turn "M2..." into no record.
        {"call_sign_then_record", "RU2VEZ\u2028M2 1A2 3F4", "M2,1,418,1012,0,0\n"},
    };
    return cases;
}

} // namespace kestivo::decode::test
