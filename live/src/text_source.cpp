#include "kestivo/text_source.h"

namespace kestivo::live {

void TextSource::setStatus(State state, const QString& status) {
    if (state == state_ && status == status_)
        return;
    state_ = state;
    status_ = status;
    emit statusChanged(status_);
}

} // namespace kestivo::live
