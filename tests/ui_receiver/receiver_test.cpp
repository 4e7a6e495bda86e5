// The Receiver window (offscreen) over a stand-in audio feed that plays
// generated CW through a real decoder: the spectrum rows, a click locking
// the decoder on the clicked tone and Auto unlocking it, the tone marker
// following a drifting signal, the speed field, and the window fitted onto
// the main window following sources with and without audio.
#include "sanitized.h"
#include "stand_in_feed.h"

#include "../ui/ui_test_support.h"

#include "kestivo/ui/fonts.h"
#include "kestivo/ui/receiver.h"
#include "kestivo/ui/receiver_window.h"
#include "kestivo/ui/waterfall_rows.h"
#include "kestivo/ui/waterfall_view.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <numbers>

using namespace kestivo::ui;
using kestivo::ui::test::StandInFeed;

namespace {

std::vector<float> Sine(double rate, double hz, double seconds, double amplitude) {
    std::vector<float> s(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return s;
}

// A window watching a feed of its own, shown at a known width.
struct Watched {
    StandInFeed feed;
    ReceiverWindow window;
    explicit Watched(double rate) : feed(rate) {
        window.SetFeed(&feed);
        window.resize(700, 420);
        window.show();
    }
    template <typename T> T* Get(const char* name) const {
        T* w = window.findChild<T*>(QString::fromLatin1(name));
        if (w == nullptr)
            qFatal("no control %s", name);
        return w;
    }
    QString Text(const char* name) const { return Get<QLabel>(name)->text(); }
    WaterfallView& View() const { return window.Waterfall(); }
    // The frequency at the middle of a pixel column, worked out from the
    // waterfall's width and band alone.
    double HzAt(int x) const {
        return WaterfallSpectrum::kLowHz +
               (x + 0.5) * (WaterfallSpectrum::kHighHz - WaterfallSpectrum::kLowHz) /
                   View().width();
    }
};

} // namespace

class ReceiverTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    // Each row's strongest bin is the tone's, at every rate the decoder
    // takes, at both ends of the band; bins stay narrow enough to click.
    void spectrumPeaksAtTheTone_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("hz");
        for (const double rate : {8000.0, 11025.0, 22050.0, 44100.0, 48000.0})
            for (const double hz : {230.0, 1013.0, 2960.0})
                QTest::addRow("%g Hz at %g", hz, rate) << rate << hz;
    }
    void spectrumPeaksAtTheTone() {
        QFETCH(double, rate);
        QFETCH(double, hz);
        WaterfallSpectrum spectrum(rate);
        QVERIFY(spectrum.BinHz() <= 8.0);
        QVERIFY(spectrum.FirstBinHz() <= WaterfallSpectrum::kLowHz);
        QVERIFY(spectrum.FirstBinHz() + spectrum.BinHz() * (spectrum.Bins() - 1) >=
                WaterfallSpectrum::kHighHz);
        const std::vector<float> tone = Sine(rate, hz, 1.0, 0.5);
        int rows = 0;
        double peakHz = 0;
        float peakDb = -1000;
        // Fed in odd pieces: rows do not depend on how the audio comes.
        std::span<const float> rest(tone);
        while (!rest.empty()) {
            const std::size_t n = std::min<std::size_t>(777, rest.size());
            spectrum.Feed(rest.first(n), [&](std::span<const float> db) {
                ++rows;
                const auto best = std::max_element(db.begin(), db.end());
                peakHz = spectrum.FirstBinHz() +
                         spectrum.BinHz() * static_cast<double>(best - db.begin());
                peakDb = *best;
            });
            rest = rest.subspan(n);
        }
        QCOMPARE(rows, static_cast<int>(tone.size()) / static_cast<int>(std::lround(rate * 0.1)));
        QVERIFY2(std::abs(peakHz - hz) <= spectrum.BinHz(), qPrintable(QString::number(peakHz)));
        // A sine of amplitude 0.5 reads about -6 dB.
        QVERIFY2(peakDb > -9 && peakDb < -5, qPrintable(QString::number(peakDb)));
    }

    // The newest row of the waterfall is brightest at the tone's column.
    void waterfallDrawsTheToneWhereItIs_data() {
        QTest::addColumn<double>("hz");
        QTest::newRow("low") << 450.0;
        QTest::newRow("middle") << 1600.0;
        QTest::newRow("high") << 2750.0;
    }
    void waterfallDrawsTheToneWhereItIs() {
        QFETCH(double, hz);
        Watched w(8000);
        w.feed.Play(Sine(8000, hz, 1.0, 0.3));
        const int column = w.View().BrightestColumn();
        QVERIFY2(std::abs(w.HzAt(column) - hz) <= 8.0, qPrintable(QString::number(w.HzAt(column))));
        // The meter shows the block's peak: 0.3 is about -10 dBFS (the
        // samples may miss the sine's crest by a little).
        const int level = w.Get<QProgressBar>("ReceiverLevel")->value();
        QVERIFY2(level >= -11 && level <= -10, qPrintable(QString::number(level)));
    }

    // A click locks the decoder on the clicked tone (clamped to what it
    // can lock), the window shows it locked and the decoder confirms it;
    // Auto lets it search again.
    void clickLocksAndAutoUnlocks_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("share"); // of the width, where the click lands
        QTest::addColumn<double>("lockedHz");
        for (const double rate : {8000.0, 48000.0}) {
            const QByteArray at = QByteArray::number(rate);
            QTest::newRow(at + " left of the lock range") << rate << 0.01 << 300.0;
            QTest::newRow(at + " on a tone") << rate << 0.25 << -1.0;
            QTest::newRow(at + " middle") << rate << 0.5 << -1.0;
            QTest::newRow(at + " right of the lock range") << rate << 0.97 << 2500.0;
        }
    }
    void clickLocksAndAutoUnlocks() {
        QFETCH(double, rate);
        QFETCH(double, share);
        QFETCH(double, lockedHz);
        Watched w(rate);
        const auto r = static_cast<int>(rate);
        // Keyed faster under the sanitizers, where each second of audio
        // costs many more to decode: the same texts, two thirds as long.
        const double wpm = kestivo::testing::kSanitized ? 30 : 20;
        w.feed.Play(test::KeyedAudio("RU2VEZ RU2VEZ = M2 1A2 3F4", r, 900, wpm));
        QVERIFY(w.View().MarkedHz() > 0);
        QVERIFY(!w.View().MarkLocked());
        QVERIFY(!w.Get<QPushButton>("ReceiverAuto")->isEnabled());

        const int x = static_cast<int>(share * w.View().width());
        QTest::mouseClick(&w.View(), Qt::LeftButton, {}, QPoint(x, 100));
        const double expected = lockedHz > 0 ? lockedHz : w.HzAt(x);
        QCOMPARE(w.feed.locked.size(), std::size_t{1});
        const double bin = WaterfallSpectrum(rate).BinHz();
        QVERIFY2(std::abs(w.feed.locked[0] - expected) <= bin,
                 qPrintable(QString::number(w.feed.locked[0])));
        QVERIFY(w.Text("ReceiverTone").contains(QStringLiteral("locked")));
        QVERIFY(w.View().MarkLocked());
        // The decoder's next reading says so too, at the locked tone.
        w.feed.Play(test::KeyedAudio("M4 12 34", r, 900, wpm));
        QVERIFY(w.feed.Status().toneLocked);
        QVERIFY(w.Text("ReceiverTone").contains(QStringLiteral("locked")));
        QVERIFY(std::abs(w.View().MarkedHz() - w.feed.locked[0]) < 1.0);
        QVERIFY(w.Get<QPushButton>("ReceiverAuto")->isEnabled());

        QTest::mouseClick(w.Get<QPushButton>("ReceiverAuto"), Qt::LeftButton);
        QCOMPARE(w.feed.autoTones, 1);
        QVERIFY(!w.View().MarkLocked());
        QVERIFY(!w.Text("ReceiverTone").contains(QStringLiteral("locked")));
        w.feed.Play(test::KeyedAudio("RU2VEZ RU2VEZ = M2 1A2 3F4 5B6 S1 7C8 9D0", r, 900, wpm));
        QVERIFY(!w.feed.Status().toneLocked);
        QVERIFY(!w.Text("ReceiverTone").contains(QStringLiteral("locked")));
        QVERIFY(!w.Get<QPushButton>("ReceiverAuto")->isEnabled());
        // Found again by itself: the keyed tone.
        QVERIFY2(std::abs(w.View().MarkedHz() - 900) < 20,
                 qPrintable(QString::number(w.View().MarkedHz())));
    }

    // The marker follows a tone drifting across the band (Doppler), in both
    // directions, and always marks the tone the decoder reads.
    void markerFollowsADriftingTone_data() {
        QTest::addColumn<double>("startHz");
        QTest::addColumn<double>("drift"); // Hz per second
        QTest::newRow("rising") << 700.0 << 4.0;
        QTest::newRow("falling") << 1500.0 << -4.0;
    }
    void markerFollowsADriftingTone() {
        QFETCH(double, startHz);
        QFETCH(double, drift);
        Watched w(8000);
        const std::string text =
            "RU2VEZ RU2VEZ = M2 1A2 3F4 5B6 S1 7C8 9D0 M4 AE1 BF2 RU2VEZ = M6 1234 5678 "
            "S2 9ABC DEF0 M2 1A2 3F4 5B6 RU2VEZ +";
        const std::vector<float> audio = test::KeyedAudio(text, 8000, startHz, 20, drift, 12);
        double early = 0;
        int marked = 0;
        w.feed.Play(audio, 0.05, [&](double seconds) {
            if (early == 0 && seconds >= 8)
                early = w.View().MarkedHz();
            if (w.View().MarkedHz() > 0) {
                ++marked;
                // The marker is the decoder's tone, whenever it has one.
                QCOMPARE(w.View().MarkedHz(), w.feed.Status().toneHz);
            }
        });
        const double seconds = static_cast<double>(audio.size()) / 8000;
        const double endHz = startHz + drift * seconds;
        const double last = w.View().MarkedHz();
        QVERIFY2(std::abs(last - endHz) < 15,
                 qPrintable(QStringLiteral("%1 Hz marked, %2 Hz sent").arg(last).arg(endHz)));
        // It moved with the tone, not just sat where it was first found.
        QVERIFY2(std::abs(last - early) > std::abs(drift) * (seconds - 8) * 0.6,
                 qPrintable(QStringLiteral("%1 Hz at 8 s, %2 at the end").arg(early).arg(last)));
        QVERIFY(marked > 0);
    }

    // The speed field: a speed fixes it, Auto estimates again.
    void speedFieldFixesOrFrees() {
        Watched w(8000);
        QSpinBox* field = w.Get<QSpinBox>("ReceiverWpmField");
        QCOMPARE(field->text(), QStringLiteral("Auto"));
        field->setValue(25);
        field->setValue(18);
        field->setValue(field->minimum());
        QCOMPARE(w.feed.fixedWpm, (std::vector<double>{25, 18}));
        QCOMPARE(w.feed.autoWpms, 1);
        w.feed.FixWpm(30);
        w.feed.Play(test::KeyedAudio("M2 1A2", 8000, 800, 30));
        QVERIFY(w.Text("ReceiverWpm").contains(QStringLiteral("fixed")));
    }

    // Fitted onto the main window: File > Receiver... opens it; it listens
    // to whichever followed source has audio, says when none does, picks up
    // a feed that starts while it is open, and closing it stops nothing.
    void followsTheFollowedSource() {
        test::Window main;
        Receiver* receiver = Receiver::Install(main.form->Face());
        auto* menu = main.Get<QMenu>(QStringLiteral("MnuFile"));
        QAction* item = main.Get<QAction>(QStringLiteral("MenuFileReceiver"));
        QVERIFY(menu->actions().contains(item));
        QCOMPARE(item->text(), QStringLiteral("&Receiver..."));

        auto audio = std::make_unique<test::AudioStandInSource>(8000);
        receiver->SourceChanged(audio.get()); // listening before the window opens
        item->trigger();
        ReceiverWindow* window = receiver->Window();
        QVERIFY(window != nullptr);
        QCOMPARE(window->windowTitle(), QStringLiteral("Kestivo Receiver"));
        auto state = [&] { return window->findChild<QLabel*>("ReceiverState")->text(); };
        QVERIFY(state().startsWith(QStringLiteral("Listening")));
        QCOMPARE(window->Feed(), audio->audioFeed());

        // A source without audio, then none: not listening.
        struct TextOnly : kestivo::live::TextSource {
            void startReading() override {}
            void stopReading() override {}
            QString kind() const override { return QStringLiteral("text"); }
        } textOnly;
        receiver->SourceChanged(&textOnly);
        QCOMPARE(state(), QStringLiteral("Not listening"));
        QVERIFY(!window->Waterfall().isEnabled());
        receiver->SourceChanged(nullptr);
        QCOMPARE(state(), QStringLiteral("Not listening"));

        // A feed that begins while the window is open is picked up, and the
        // window keeps no hold on one that is gone.
        receiver->SourceChanged(audio.get());
        audio->Feed().Play(test::KeyedAudio("RU2VEZ", 8000, 800));
        QVERIFY(window->Waterfall().BrightestColumn() >= 0);
        audio.reset();
        QCOMPARE(window->Feed(), nullptr);
        receiver->SourceChanged(nullptr);

        // Closing the window stops nothing; the menu opens a new one.
        auto again = std::make_unique<test::AudioStandInSource>(8000);
        receiver->SourceChanged(again.get());
        window->close();
        QTRY_VERIFY(receiver->Window() == nullptr);
        QCOMPARE(again->Feed().autoTones + again->Feed().autoWpms, 0);
        QVERIFY(again->Feed().locked.empty());
        item->trigger();
        QVERIFY(receiver->Window() != nullptr);
        QCOMPARE(receiver->Window()->Feed(), again->audioFeed());
    }
};

QTEST_MAIN(ReceiverTest)
#include "receiver_test.moc"
