// File > "Listen to Audio Input..." in the window (offscreen) against a
// throwaway PulseAudio server with two inputs, "Rig" and "Second": the
// dialog lists them, the system's default marked and the last choice
// selected; the input chosen is kept in conf.ini as AUDIO_INPUT and listened
// to; a cancelled dialog changes nothing; the checked item stops listening.
#include "../ui/ui_test_support.h"

#include "sound_server.h"

#include "kestivo/audio_inputs.h"
#include "kestivo/settings_file.h"
#include "kestivo/ui/follow_controller.h"
#include "kestivo/ui/fonts.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace kestivo::ui;
using kestivo::live::test::SoundServer;

namespace {

constexpr int kWaitMs = 20000;

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The main window with following fitted, its conf.ini in a folder of its own.
struct ListeningWindow {
    QTemporaryDir dir;
    QString conf;
    std::unique_ptr<test::Window> window;
    FollowController* following = nullptr;

    explicit ListeningWindow(const QByteArray& confText) {
        conf = dir.filePath(QStringLiteral("conf.ini"));
        WriteFile(conf, confText);
        window = std::make_unique<test::Window>(kestivo::settings::ReadSettingsFile(conf));
        following = FollowController::Install(window->form->Face());
        following->SetSettingsFile(conf);
        window->form->show();
    }
    ~ListeningWindow() { following->Stop(); }

    QAction* Listen() const { return window->Get<QAction>(QStringLiteral("MenuFileListen")); }
    QAction* FollowFile() const {
        return window->Get<QAction>(QStringLiteral("MenuFileFollowFile"));
    }
    QString Status() const { return window->Get<QLineEdit>(QStringLiteral("Text7"))->text(); }
    QByteArray Conf() const {
        QFile file(conf);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Waits until the status line says `text` (events run meanwhile).
    bool StatusBecomes(const QString& text) const {
        const QDeadlineTimer deadline(kWaitMs);
        while (Status() != text && !deadline.hasExpired())
            QTest::qWait(20);
        return Status() == text;
    }
};

// Chooses the Listen item with `handle` run on the dialog it opens; false
// when no dialog came up.
bool ChooseWithDialog(QAction* item, const std::function<void(QDialog&)>& handle) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != QStringLiteral("AudioInputDialog"))
            return;
        poll.stop();
        seen = true;
        handle(*dialog);
    });
    // A dialog that never comes leaves the poll running: it ends here.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &poll, &QTimer::stop);
    poll.start();
    giveUp.start(kWaitMs);
    item->trigger();
    return seen;
}

QListWidget& List(QDialog& dialog) {
    return *dialog.findChild<QListWidget*>(QStringLiteral("AudioInputList"));
}

QStringList Rows(QListWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    rows.sort();
    return rows;
}

} // namespace

class AudioInputDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        if (const std::optional<QString> missing = SoundServer::Missing()) {
            // CI has the packages: a missing one there is a fault.
            if (qgetenv("CI") == "true")
                QFAIL(qPrintable(*missing));
            QSKIP(qPrintable(*missing));
        }
        // Before anything in the process asks Qt for audio devices.
        server_ = std::make_unique<SoundServer>();
        QCOMPARE(server_->Start(), QString());
        QVERIFY(server_->AddInput(QStringLiteral("Rig"), QStringLiteral("rigin")) >= 0);
        QVERIFY(server_->AddInput(QStringLiteral("Second"), QStringLiteral("secondin")) >= 0);
        // Which of the two Qt takes for the system's default is its own
        // business; the dialog marks that one.
        for (const kestivo::live::AudioInput& input : kestivo::live::AudioInputs())
            inputs_[input.isDefault ? QStringLiteral("default") : QStringLiteral("other")] = {
                input.id, input.description};
        QCOMPARE(inputs_.size(), 2);
        QStringList names{inputs_[QStringLiteral("default")].description,
                          inputs_[QStringLiteral("other")].description};
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("Rig"), QStringLiteral("Second")}));
    }
    void cleanupTestCase() { server_.reset(); }

    // The inputs listed, the system's default marked, the one chosen before
    // (by id or description; the default without one) selected; the one
    // chosen is written to conf.ini by its id, its other lines kept, and is
    // listened to. Inputs by role: "default" or "other".
    void choiceIsKeptAndListenedTo_data() {
        QTest::addColumn<QString>("beforeBy"); // AUDIO_INPUT by "id", "description" or none
        QTest::addColumn<QString>("before");   // of the input of this role
        QTest::addColumn<QString>("selected"); // the role selected when it opens
        QTest::addColumn<QString>("choose");   // the role chosen (OK)
        QTest::newRow("none before: the default") << ""
                                                  << ""
                                                  << "default"
                                                  << "other";
        QTest::newRow("a description before") << "description"
                                              << "other"
                                              << "other"
                                              << "default";
        QTest::newRow("an id before, chosen again") << "id"
                                                    << "other"
                                                    << "other"
                                                    << "other";
    }
    void choiceIsKeptAndListenedTo() {
        QFETCH(QString, beforeBy);
        QFETCH(QString, before);
        QFETCH(QString, selected);
        QFETCH(QString, choose);
        QByteArray conf = "# the shack\nAUDIO_RECORDINGS = none\n";
        if (!beforeBy.isEmpty())
            conf += "AUDIO_INPUT = " +
                    (beforeBy == "id" ? inputs_[before].id : inputs_[before].description).toUtf8() +
                    "\n";
        ListeningWindow w(conf);
        QStringList rows;
        QString current;
        QVERIFY(ChooseWithDialog(w.Listen(), [&](QDialog& dialog) {
            QListWidget& list = List(dialog);
            rows = Rows(list);
            current = list.currentItem() != nullptr ? list.currentItem()->text() : QString();
            for (int i = 0; i < list.count(); ++i)
                if (list.item(i)->text() == Row(choose))
                    list.setCurrentRow(i);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }));
        QStringList listed{Row(QStringLiteral("default")), Row(QStringLiteral("other"))};
        listed.sort();
        QCOMPARE(rows, listed);
        QCOMPARE(current, Row(selected));
        QVERIFY2(w.Conf().startsWith("# the shack\nAUDIO_RECORDINGS = none\n"), w.Conf());
        QCOMPARE(kestivo::settings::ReadSettingsFile(w.conf).audioInput,
                 std::optional<std::string>(inputs_[choose].id.toStdString()));
        QCOMPARE(w.Conf().count("AUDIO_INPUT"), 1);
        QVERIFY(w.following->Source() != nullptr);
        QCOMPARE(w.following->Source()->kind(), QStringLiteral("audio"));
        QVERIFY(w.Listen()->isChecked());
        QVERIFY2(
            w.StatusBecomes(
                QStringLiteral("listening on %1: no CW heard").arg(inputs_[choose].description)),
            qPrintable(w.Status()));
    }

    // Cancelling (the button, Escape, closing the window) changes nothing:
    // conf.ini, the source followed and the items' checks stay as they were.
    void cancelChangesNothing_data() {
        QTest::addColumn<int>("how"); // 0 Cancel, 1 Escape, 2 closed
        QTest::addColumn<bool>("followingFile");
        QTest::newRow("Cancel, nothing followed") << 0 << false;
        QTest::newRow("Escape, nothing followed") << 1 << false;
        QTest::newRow("closed, following a file") << 2 << true;
        QTest::newRow("Cancel, following a file") << 0 << true;
    }
    void cancelChangesNothing() {
        QFETCH(int, how);
        QFETCH(bool, followingFile);
        const QByteArray conf = "AUDIO_RECORDINGS = none\r\nAUDIO_INPUT = Rig\r\n";
        ListeningWindow w(conf);
        const QString file = w.dir.filePath(QStringLiteral("rx.txt"));
        WriteFile(file, "RU2VEZ\n");
        if (followingFile) {
            w.following->FollowFile(file);
            QTRY_VERIFY_WITH_TIMEOUT(w.Status().startsWith(QStringLiteral("following ")), kWaitMs);
        }
        kestivo::live::TextSource* before = w.following->Source();
        const QString status = w.Status();
        QVERIFY(ChooseWithDialog(w.Listen(), [&](QDialog& dialog) {
            // Another row selected first: it is not taken either.
            List(dialog).setCurrentRow(List(dialog).currentRow() == 0 ? 1 : 0);
            if (how == 0)
                dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            else if (how == 1)
                QTest::keyClick(&List(dialog), Qt::Key_Escape);
            else
                dialog.close();
        }));
        QCOMPARE(w.Conf(), conf);
        QCOMPARE(w.following->Source(), before);
        QVERIFY(!w.Listen()->isChecked());
        QCOMPARE(w.FollowFile()->isChecked(), followingFile);
        QCOMPARE(w.Status(), status);
    }

    // The checked item stops listening at once: no dialog, conf.ini as it was.
    void checkedItemStopsListening() {
        ListeningWindow w("AUDIO_RECORDINGS = none\n");
        QVERIFY(ChooseWithDialog(w.Listen(), [](QDialog& dialog) {
            for (int i = 0; i < List(dialog).count(); ++i)
                if (List(dialog).item(i)->text() == QStringLiteral("Rig"))
                    List(dialog).setCurrentRow(i);
            dialog.accept();
        }));
        QVERIFY(w.StatusBecomes(QStringLiteral("listening on Rig: no CW heard")));
        const QByteArray conf = w.Conf();
        QVERIFY(w.Listen()->isChecked());
        QVERIFY(!ChooseWithDialog(w.Listen(), [](QDialog& dialog) { dialog.reject(); }));
        QCOMPARE(w.following->Source(), nullptr);
        QVERIFY(!w.Listen()->isChecked());
        QCOMPARE(w.Status(), QString());
        QCOMPARE(w.Conf(), conf);
    }

private:
    // An input's row in the dialog.
    QString Row(const QString& role) const {
        const Input& input = inputs_[role];
        return role == QStringLiteral("default") ? input.description + QStringLiteral(" (default)")
                                                 : input.description;
    }

    struct Input {
        QString id;
        QString description;
    };
    std::unique_ptr<SoundServer> server_;
    mutable QMap<QString, Input> inputs_; // by role
};

QTEST_MAIN(AudioInputDialogTest)
#include "audio_input_dialog_test.moc"
