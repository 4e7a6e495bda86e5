/*
 * Builds a modal dialog that lists the sound card inputs with one of them preselected, and returns
 * the id of the chosen input. When there are no inputs, it shows a message and returns nothing
 * without opening the dialog. The widgets are children of the dialog, which lives on the stack, so
 * they are freed when the function returns.
 */
#include "audio_input_dialog.h"

#include "kestivo/audio_inputs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

namespace kestivo::ui {

std::optional<QString> AskAudioInput(QWidget* parent, const QString& current) {
    const QList<live::AudioInput> inputs = live::AudioInputs();
    if (inputs.isEmpty()) {
        QMessageBox::information(parent, QStringLiteral("Listen to Audio Input"),
                                 QStringLiteral("There is no sound card input to listen to."));
        return std::nullopt;
    }
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("AudioInputDialog"));
    dialog.setWindowTitle(QStringLiteral("Listen to Audio Input"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("The input the radio's audio comes in on:")));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("AudioInputList"));
    layout->addWidget(list);
    int selected = -1;
    for (const live::AudioInput& input : inputs) {
        // The list shows descriptions but stores each id under Qt::UserRole, so the value returned
        // is always an id.
        auto* item = new QListWidgetItem(input.isDefault
                                             ? QStringLiteral("%1 (default)").arg(input.description)
                                             : input.description,
                                         list);
        item->setData(Qt::UserRole, input.id);
        item->setToolTip(input.id);
        // A match by id or description wins even over an earlier match, because it does not check
        // selected. The default input is taken only when current is empty, and only the first
        // default counts. Example: with current empty and the second input as default, row 1 is
        // selected.
        const bool wanted =
            !current.isEmpty() && (input.id == current || input.description == current);
        if (wanted || (selected < 0 && current.isEmpty() && input.isDefault))
            selected = list->row(item);
    }
    // When current names no listed input, row 0 is selected, so OK still yields an input.
    list->setCurrentRow(selected < 0 ? 0 : selected);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("AudioInputButtons"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // The dialog is cancelled, or no row is current.
    if (dialog.exec() != QDialog::Accepted || list->currentItem() == nullptr)
        return std::nullopt;
    return list->currentItem()->data(Qt::UserRole).toString();
}

} // namespace kestivo::ui
