/*
 * Splits command-line arguments into a follow request. An option found in the source-kind table
 * picks the kind and, where allowed, its value. Every other argument goes to others, and "--"
 * passes itself and the rest on unchanged.
 */
#include "kestivo/ui/follow_arguments.h"

#include "kestivo/source_kinds.h"

namespace kestivo::ui {
namespace {

// "only one of --follow and --follow-fldigi can be given"
QString OnlyOne() {
    QStringList options;
    for (const live::SourceKind& row : live::SourceKinds())
        if (!row.option.isEmpty())
            options << row.option;
    const QString last = options.takeLast();
    // Example: options A, B and C give "only one of A, B and C can be given".
    return QStringLiteral("only one of %1 and %2 can be given")
        .arg(options.join(QStringLiteral(", ")), last);
}

const live::SourceKind* KindOfOption(const QString& argument) {
    for (const live::SourceKind& row : live::SourceKinds())
        if (!row.option.isEmpty() && row.option == argument)
            return &row;
    return nullptr;
}

} // namespace

FollowRequest ParseFollowArguments(const QStringList& arguments) {
    FollowRequest request;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            // mid(i) keeps the "--" itself among others.
            request.others << arguments.mid(i);
            break;
        }
        const live::SourceKind* kind = KindOfOption(argument);
        if (kind == nullptr) {
            request.others << argument;
            continue;
        }
        // A second source option ends parsing with the error; the request returns what was
        // gathered so far.
        if (!request.kind.isEmpty()) {
            request.error = OnlyOne();
            return request;
        }
        // Example: "--follow log.txt" takes log.txt as target, but in "--follow -x" the "-x" is
        // not taken as a value.
        const bool hasValue = !kind->optionValue.isEmpty() && i + 1 < arguments.size() &&
                              !arguments[i + 1].startsWith(u'-');
        if (kind->valueRequired && !hasValue) {
            request.error = QStringLiteral("%1 needs a %2").arg(kind->option, kind->optionValue);
            return request;
        }
        request.kind = kind->name;
        // The pre-increment skips the value so the loop does not read it again as an argument.
        if (hasValue)
            request.target = arguments[++i];
    }
    return request;
}

} // namespace kestivo::ui
