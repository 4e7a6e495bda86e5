/*
 * Shows the stored earlier texts of one pass in a window of its own: a list of versions, the
 * chosen version's text read-only below it, and a Restore button. The constructor builds the
 * widgets and calls Reload, which hands a loading job to the reader's Ask and fills the list in
 * the reply. Choosing a row runs Show. Restore only emits RestoreRequested with the pass and
 * version ids and leaves the restore itself to the listener.
 */
#include "kestivo/ui/pass_versions_window.h"

#include "count_text.h"

#include "kestivo/archive/archive_reader.h"
#include "kestivo/archive/archive_writer.h"
#include "kestivo/ui/art.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestivo::ui {

using namespace archive;

QString VersionLine(const PassVersion& version) {
    // Lines are counted as CRLF pairs plus one, so an empty text counts as 1 line, a text with two
    // CRLF pairs as 3, and one with bare LF breaks as 1.
    const qsizetype lines = version.text.count(QStringLiteral("\r\n")) + 1;
    // The 'T' between date and time becomes a space and the 'Z' is dropped, since UTC is written
    // out after the time.
    return QStringLiteral("%1 UTC, %2: %3 (%4)")
        .arg(QString(version.savedUtc)
                 .replace(QLatin1Char('T'), QLatin1Char(' '))
                 .remove(QLatin1Char('Z')),
             version.station, ReasonPhrase(version.reason),
             CountText(lines, QStringLiteral("line"), QStringLiteral("lines")));
}

PassVersionsWindow::PassVersionsWindow(ArchiveReader& reader, qint64 passId, const QString& title,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window), reader_(reader), passId_(passId) {
    setObjectName(QStringLiteral("PassVersionsWindow"));
    setWindowTitle(QStringLiteral("Kestivo Pass Versions: ") + title);
    setWindowIcon(KestivoIcon());
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(640, 420);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("VersionsList"));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("VersionsText"));
    text_->setReadOnly(true);
    restore_ = new QPushButton(QStringLiteral("Restore"), this);
    restore_->setObjectName(QStringLiteral("VersionsRestore"));
    restore_->setEnabled(false);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("VersionsStatus"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restore_);
    buttons->addWidget(status_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(text_, 2);
    layout->addLayout(buttons);
    connect(list_, &QListWidget::currentRowChanged, this, &PassVersionsWindow::Show);
    connect(restore_, &QPushButton::clicked, this, [this] {
        const int row = list_->currentRow();
        if (row >= 0 && row < versions_.size())
            emit RestoreRequested(passId_, versions_[row].id);
    });
    Reload();
}

void PassVersionsWindow::Reload() {
    struct Read {
        std::optional<QList<PassVersion>> versions;
        QString error;
    };
    reading_ = true;
    reader_.Ask<Read>(
        this,
        [id = passId_](ArchiveConnection& c) {
            Read read{LoadVersions(c, id), {}};
            // A null result means the load failed, and the connection's error text is taken here
            // while the connection is at hand.
            if (!read.versions)
                read.error = c.Error();
            return read;
        },
        [this](const Read& read) {
            reading_ = false;
            // On failure the earlier list and versions_ stay as they were, and only the status
            // line reports it.
            if (!read.versions) {
                Say(UnavailableText(read.error));
                return;
            }
            versions_ = *read.versions;
            list_->clear();
            for (const PassVersion& version : versions_)
                list_->addItem(VersionLine(version));
            if (versions_.isEmpty())
                Say(QStringLiteral("This pass keeps no earlier texts."));
            else
                list_->setCurrentRow(static_cast<int>(versions_.size()) - 1);
        });
}

void PassVersionsWindow::Show(int row) {
    // Row -1, reported when no item is current, clears the text and disables Restore. CRLF breaks
    // become LF for the editor.
    const bool valid = row >= 0 && row < versions_.size();
    text_->setPlainText(
        valid ? QString(versions_[row].text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
              : QString());
    restore_->setEnabled(valid);
}

void PassVersionsWindow::Say(const QString& text) {
    status_->setText(text);
}

} // namespace kestivo::ui
