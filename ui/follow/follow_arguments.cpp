#include "kestivo/ui/follow_arguments.h"

namespace kestivo::ui {

FollowRequest ParseFollowArguments(const QStringList& arguments) {
    FollowRequest request;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            request.others << arguments.mid(i);
            break;
        }
        const bool file = argument == QLatin1String("--follow");
        const bool fldigi = argument == QLatin1String("--follow-fldigi");
        if (!file && !fldigi) {
            request.others << argument;
            continue;
        }
        if (request.kind != FollowRequest::Kind::None) {
            request.error = QStringLiteral("only one of --follow and --follow-fldigi can be given");
            return request;
        }
        const bool hasValue = i + 1 < arguments.size() && !arguments[i + 1].startsWith(u'-');
        if (file && !hasValue) {
            request.error = QStringLiteral("--follow needs a FILE");
            return request;
        }
        request.kind = file ? FollowRequest::Kind::File : FollowRequest::Kind::Fldigi;
        if (hasValue)
            request.target = arguments[++i];
    }
    return request;
}

} // namespace kestivo::ui
