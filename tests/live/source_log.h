// Records what a text source signals, in order, and waits for it.
#pragma once

#include "kestivo/text_source.h"

#include <QObject>
#include <QSignalSpy>
#include <QStringList>

#include <chrono>
#include <functional>

namespace kestivo::live::test {

class SourceLog : public QObject {
    Q_OBJECT
public:
    struct Event {
        enum class Kind { NewPass, Text, Status } kind;
        QString text;
    };

    explicit SourceLog(TextSource& source) {
        connect(&source, &TextSource::newPass, this, [this](const QString& text) {
            ++passes;
            passText = text;
            record({Event::Kind::NewPass, text});
        });
        connect(&source, &TextSource::textArrived, this, [this](const QString& text) {
            passText += text;
            record({Event::Kind::Text, text});
        });
        connect(&source, &TextSource::statusChanged, this, [this](const QString& status) {
            statuses.append(status);
            record({Event::Kind::Status, status});
        });
    }

    // Waits, on the signals of the source, until `condition` holds; false if
    // it still does not after `timeout`.
    bool waitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        QSignalSpy spy(this, &SourceLog::changed);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !spy.wait(static_cast<int>(left.count())))
                return condition();
        }
        return true;
    }
    bool waitForText(const QString& text) {
        return waitFor([&] { return passText == text; });
    }
    bool waitForStatus(const QString& status) {
        return waitFor([&] { return !statuses.isEmpty() && statuses.last() == status; });
    }
    bool contains(Event::Kind kind, const QString& text) const {
        for (const Event& e : events)
            if (e.kind == kind && e.text == text)
                return true;
        return false;
    }
    // The text of each pass, in order: its new pass and the text after it.
    QStringList passTexts() const {
        QStringList texts;
        for (const Event& e : events) {
            if (e.kind == Event::Kind::NewPass)
                texts.append(e.text);
            else if (e.kind == Event::Kind::Text && !texts.isEmpty())
                texts.last() += e.text;
        }
        return texts;
    }
    int count(Event::Kind kind) const {
        int n = 0;
        for (const Event& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    int passes = 0;
    QString passText; // the last new pass and all text that arrived after it
    QStringList statuses;
    QList<Event> events;

signals:
    void changed();

private:
    void record(Event event) {
        events.append(std::move(event));
        emit changed();
    }
};

} // namespace kestivo::live::test
