#include "kestivo/archive/archive_end.h"

#include "kestivo/archive/archive_writer.h"
#include "kestivo/native_files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSqlDatabase>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kestivo::archive {

QString EndReport::Text() const {
    if (AllArchived())
        return {};
    // "1 pass", "2 passes": the count in the right number.
    const QString passes =
        unarchived == 1 ? QStringLiteral("1 pass") : QStringLiteral("%1 passes").arg(unarchived);
    if (lost.isEmpty())
        return QStringLiteral("%1 could not be archived; saved in %2").arg(passes, folder);
    return QStringLiteral("%1 could not be archived, %2 of them not even saved in %3: %4")
        .arg(passes)
        .arg(lost.size())
        .arg(folder, error);
}

EndReport KeepAside(const QString& folder, const QList<PassSnapshot>& passes) {
    EndReport report;
    report.folder = folder;
    report.unarchived = static_cast<int>(passes.size());
    if (passes.isEmpty())
        return report;
    const bool made = QDir().mkpath(folder);
    for (const PassSnapshot& pass : passes) {
        const QString name = QStringLiteral("%1/pass-%2-%3.txt")
                                 .arg(folder, UtcText(pass.receivedUtc).remove(QLatin1Char(':')))
                                 .arg(pass.key);
        QString error;
        if (made && files::WriteWholeFile(name, pass.text.toUtf8(), &error)) {
            ++report.saved;
            continue;
        }
        if (report.lost.isEmpty())
            report.error = made ? error : QStringLiteral("the folder cannot be made");
        report.lost << pass;
    }
    return report;
}

EndReport EndWriter(ArchiveWriter& writer, const QString& folder,
                    std::chrono::milliseconds budget) {
    // Most of the time for the archive; a little for the writer thread to
    // end once told, after which it is left behind.
    using std::chrono::milliseconds;
    const QDeadlineTimer deadline(budget);
    writer.Flush(budget * 4 / 5);
    writer.Stop(std::max(milliseconds(100), milliseconds(deadline.remainingTime())));
    return KeepAside(folder, writer.TakeUnwritten());
}

namespace {

std::function<void()>& AbruptExitStep() {
    static std::function<void()> step;
    return step;
}

extern "C" void RunAbruptExitStep() {
    // Once, and never again if it ends the program itself.
    if (std::function<void()> step = std::exchange(AbruptExitStep(), nullptr))
        step();
}

} // namespace

void OnAbruptExit(std::function<void()> keep) {
    static const bool registered = [] {
        // Qt SQL's globals are made first, so that they outlive the handler.
        QSqlDatabase::drivers();
        QSqlDatabase::connectionNames();
        return std::atexit(RunAbruptExitStep) == 0;
    }();
    if (registered)
        AbruptExitStep() = std::move(keep);
}

} // namespace kestivo::archive
